// Tells the host the size the panel needs: `set_mode` after the first render
// and whenever one of its four values changes, never otherwise.
import { useEffect, useRef, useState } from "../lib/react_hooks.js";
import { setMode, windowGrowsUp } from "../lib/commands.js";
import { isFlag } from "./payloads.js";
import { useHostEvent } from "./use_host_event.js";

export function useModeReport(mode, rows, captions, compact) {
  const last = useRef(null);
  useEffect(() => {
    const sent = last.current;
    if (sent && sent.mode === mode && sent.rows === rows && sent.captions === captions && sent.compact === compact)
      return;
    last.current = { mode, rows, captions, compact };
    setMode(mode, rows, captions, compact).catch(() => {});
  });
}

// Whether the panel grows upward: asked once, then followed on "grows-up".
export function useGrowsUp() {
  const [growsUp, setGrowsUp] = useState(false);
  useEffect(() => {
    let mounted = true;
    windowGrowsUp().then(
      (reply) => mounted && isFlag(reply) && setGrowsUp(reply),
      () => {},
    );
    return () => {
      mounted = false;
    };
  }, []);
  useHostEvent("grows-up", setGrowsUp, isFlag);
  return growsUp;
}
