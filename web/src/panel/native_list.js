// A select box's list, which the engine may show as a window of its own: on
// X11 that window takes the keyboard from the panel while it shows, and the
// panel hears a focus loss. That loss is part of choosing, not the user
// leaving: the list gives the focus back when it closes.
import { useEffect, useRef } from "../lib/react_hooks.js";

// Keys that open a focused select box's list.
const opensList = (event) =>
  event.key === " " || event.key === "F4" || (event.altKey && (event.key === "ArrowDown" || event.key === "ArrowUp"));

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
    window.addEventListener("mousedown", onMouseDown, true);
    window.addEventListener("keydown", onKeyDown, true);
    return () => {
      window.removeEventListener("mousedown", onMouseDown, true);
      window.removeEventListener("keydown", onKeyDown, true);
    };
  }, []);
  return useRef({
    isOpen: () => open.current,
    closed: () => {
      open.current = false;
    },
  }).current;
}
