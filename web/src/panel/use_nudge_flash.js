// Shows a due nudge: opens the panel, asks the host to jiggle it after
// 60 ms, flashes the frame for 1.5 s and holds the panel open for 6 s.
import { useState } from "../lib/react_hooks.js";
import { nudge } from "../lib/commands.js";
import { mayNudge } from "./panel_state.js";
import { isNudgeDue } from "./payloads.js";
import { useHostEvent, useTimers } from "./use_host_event.js";

export const NUDGE_CALL_MS = 60;
export const FLASH_MS = 1500;
export const NUDGE_MS = 6000;

// `latest` holds the current PanelState, `hasItemsRef` whether the list has items.
export function useNudgeFlash(latest, hasItemsRef, dispatch) {
  const [flashing, setFlashing] = useState(false);
  const timers = useTimers();
  useHostEvent(
    "nudge-due",
    ({ forced }) => {
      if (!hasItemsRef.current || !mayNudge(latest.current, forced)) return;
      dispatch({ type: "nudgeStarted" });
      setFlashing(true);
      timers.after(NUDGE_CALL_MS, () => nudge().catch(() => {}));
      timers.after(FLASH_MS, () => setFlashing(false));
      timers.after(NUDGE_MS, () => dispatch({ type: "nudgeEnded" }));
    },
    isNudgeDue,
  );
  return flashing;
}
