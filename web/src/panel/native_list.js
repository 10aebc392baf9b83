// A select box's list, which the engine may show as a window of its own: on
// X11 that window takes the keyboard from the panel while it shows, and the
// panel hears a focus loss. That loss is part of choosing, not the user
// leaving: the list gives the focus back when it closes.
import { useEffect, useRef } from "../lib/react_hooks.js";

// Keys with which WebKitGTK, the engine the panel runs in, shows a focused
// select box's list: plain Enter and Space. F4 and Alt+arrows only step
// through the options there: taken as opening, they would hide the user's
// leaving the panel behind a list that never showed. A key whose default the
// page prevented (Ctrl+Enter saves the editor) shows no list either.
const opensList = (event) =>
  (event.key === "Enter" || event.key === " ") &&
  !event.ctrlKey &&
  !event.altKey &&
  !event.metaKey &&
  !event.isComposing &&
  !event.defaultPrevented;

const isSelectBox = (target) => target instanceof HTMLSelectElement && !target.disabled;

// Whether a select box's list may be open: from the press or key that opens
// it until the focus comes back (`closed`) or the page has input again.
export function useNativeList() {
  const open = useRef(false);
  useEffect(() => {
    const onMouseDown = (event) => {
      open.current = event.button === 0 && isSelectBox(event.target);
    };
    const onKeyDown = (event) => {
      open.current = isSelectBox(event.target) && opensList(event);
    };
    // Keys are read once the page's own handlers have had them, so that a
    // prevented default is known.
    window.addEventListener("mousedown", onMouseDown, true);
    window.addEventListener("keydown", onKeyDown);
    return () => {
      window.removeEventListener("mousedown", onMouseDown, true);
      window.removeEventListener("keydown", onKeyDown);
    };
  }, []);
  return useRef({
    isOpen: () => open.current,
    closed: () => {
      open.current = false;
    },
  }).current;
}
