// Tells the host the size the panel needs: `set_mode` after the first render
// and whenever one of its four values changes, never otherwise.
import { useEffect, useLayoutEffect, useRef, useState } from "../lib/react_hooks.js";
import { setMode, windowGrowsUp } from "../lib/commands.js";
import { isFlag } from "./payloads.js";
import { useHostEvent } from "./use_host_event.js";

// A change goes as the render is committed, before the engine paints it:
// the window usually has its new size by the time the new rows are drawn,
// so the host neither shows them at the old size nor reads the window's
// shape from that picture (each reading costs the web process a repaint of
// the whole page). The first report waits for the page's other effects: the
// host shows the window on it, and by then the page listens to the host's
// events (a "pointer" sent at once is not lost).
export function useModeReport(mode, rows, captions, compact) {
  const last = useRef(null);
  const report = () => {
    const sent = last.current;
    if (sent && sent.mode === mode && sent.rows === rows && sent.captions === captions && sent.compact === compact)
      return;
    last.current = { mode, rows, captions, compact };
    setMode(mode, rows, captions, compact).catch(() => {});
  };
  useLayoutEffect(() => {
    if (last.current !== null) report();
  });
  useEffect(() => {
    if (last.current === null) report();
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
