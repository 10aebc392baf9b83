// The panel's mode state and the host events that move it: the pointer (its
// leaving counts after 400 ms), focus, the show-or-hide toggle and the wheel.
import { useEffect, useReducer, useRef } from "../lib/react_hooks.js";
import { useNativeList } from "./native_list.js";
import { initialPanelState, panelReducer } from "./panel_state.js";
import { isFlag } from "./payloads.js";
import { useHostEvent, useLatest, useTimers } from "./use_host_event.js";

export const POINTER_LEFT_MS = 400;

export function usePanelMode(hasPins) {
  const [state, dispatch] = useReducer(panelReducer, hasPins, initialPanelState);
  const latest = useLatest(state);
  const timers = useTimers();
  const pointerLeft = useRef(null);

  // Applied during the render that sees the new pins, so that no render (and
  // no set_mode) shows the old mode with the new rows.
  if (state.hasPins !== hasPins) dispatch({ type: "pinsChanged", hasPins });

  useHostEvent(
    "pointer",
    (inside) => {
      timers.cancel(pointerLeft.current);
      pointerLeft.current = null;
      if (inside) dispatch({ type: "pointerEntered" });
      else pointerLeft.current = timers.after(POINTER_LEFT_MS, () => dispatch({ type: "pointerLeft" }));
    },
    isFlag,
  );
  useHostEvent("toggle-hidden", () => dispatch({ type: "toggleHidden" }));
  useHostEvent("wheel-shown", (shown) => dispatch({ type: shown ? "wheelOpened" : "wheelClosed" }), isFlag);
  // A select box's list taking the focus is no focus loss: it gives it back.
  const nativeList = useNativeList();
  const focusChanged = useRef((focused) => {
    if (focused) nativeList.closed();
    else if (nativeList.isOpen()) return;
    dispatch({ type: focused ? "focusGained" : "focusLost" });
  }).current;
  useHostEvent("panel-focus", focusChanged, isFlag);

  // The window's own focus changes: the second report of one change finds
  // nothing left to change.
  useEffect(() => {
    const onBlur = () => focusChanged(false);
    const onFocus = () => focusChanged(true);
    window.addEventListener("blur", onBlur);
    window.addEventListener("focus", onFocus);
    return () => {
      window.removeEventListener("blur", onBlur);
      window.removeEventListener("focus", onFocus);
    };
  }, [focusChanged]);

  return { state, dispatch, latest };
}
