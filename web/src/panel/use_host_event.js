// Subscribes once to a host event for the life of the component; the latest
// handler is called, so handlers may read current state without resubscribing.
import { useEffect, useRef } from "../lib/react_hooks.js";
import { listen } from "../lib/events.js";

export function useHostEvent(name, handler, accepts = () => true) {
  const latest = useRef({ handler, accepts });
  latest.current = { handler, accepts };
  useEffect(() => {
    const subscription = listen(name, ({ payload }) => {
      if (latest.current.accepts(payload)) latest.current.handler(payload);
    });
    subscription.catch(() => {});
    return () => {
      subscription.then((unsubscribe) => unsubscribe(), () => {});
    };
  }, [name]);
}

// A ref that always holds the latest value of a render.
export function useLatest(value) {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

// Timers that run until the component is torn down, then are all cleared.
export function useTimers() {
  const timers = useRef(null);
  timers.current ??= new Set();
  useEffect(
    () => () => {
      for (const timer of timers.current) clearTimeout(timer);
      timers.current.clear();
    },
    [],
  );
  return useRef({
    after(ms, run) {
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        run();
      }, ms);
      timers.current.add(timer);
      return timer;
    },
    cancel(timer) {
      if (timer === null || timer === undefined) return;
      clearTimeout(timer);
      timers.current.delete(timer);
    },
  }).current;
}
