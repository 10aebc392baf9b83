// The short "Added as #N" line after an add; a later one replaces it.
import { useCallback, useRef, useState } from "../lib/react_hooks.js";
import { useTimers } from "./use_host_event.js";

export const NOTICE_MS = 1800;

export function useNotice() {
  const [notice, setNotice] = useState(null);
  const timers = useTimers();
  const timer = useRef(null);
  // One function for the page's life, so what depends on it stays the same.
  const show = useCallback(
    (text) => {
      timers.cancel(timer.current);
      setNotice(text);
      timer.current = timers.after(NOTICE_MS, () => setNotice(null));
    },
    [timers],
  );
  return { notice, show };
}
