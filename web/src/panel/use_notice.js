// The short "Added as #N" line after an add; a later one replaces it.
import { useRef, useState } from "../lib/react_hooks.js";
import { useTimers } from "./use_host_event.js";

export const NOTICE_MS = 1800;

export function useNotice() {
  const [notice, setNotice] = useState(null);
  const timers = useTimers();
  const timer = useRef(null);
  const show = (text) => {
    timers.cancel(timer.current);
    setNotice(text);
    timer.current = timers.after(NOTICE_MS, () => setNotice(null));
  };
  return { notice, show };
}
