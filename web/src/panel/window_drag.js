// Moving the panel by dragging its background.
import { invoke, startDragging } from "../lib/ipc.js";

const NOT_A_DRAG_HANDLE = "button, input, textarea, select, a";

// A mouse-down handler: a primary press outside the controls tells the host
// that a user drag begins, then hands the move to the window manager.
export function startWindowDrag(event) {
  if (event.button !== 0) return;
  if (event.target instanceof Element && event.target.closest(NOT_A_DRAG_HANDLE)) return;
  event.preventDefault();
  invoke("begin_drag", {})
    .catch(() => {})
    .then(() => startDragging())
    .catch(() => {});
}
