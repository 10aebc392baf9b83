// Opens an item's wheel when the pointer rests 250 ms on its wheel spot.
import { useRef } from "../lib/react_hooks.js";
import { openWheel } from "../lib/commands.js";
import { isPointOrNone } from "./payloads.js";
import { useHostEvent, useTimers } from "./use_host_event.js";

export const HOVER_MS = 250;
export const WHEEL_SPOT = "data-wheel-spot";

// The centre of an element's box in page coordinates.
export function centreOf(element) {
  const box = element.getBoundingClientRect();
  return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
}

export const openWheelAt = (id, element) => {
  const { x, y } = centreOf(element);
  openWheel(id, x, y).catch(() => {});
};

function spotAt(point) {
  if (point === null) return null;
  const element = document.elementFromPoint(point[0], point[1])?.closest(`[${WHEEL_SPOT}]`);
  return element ? { id: element.getAttribute(WHEEL_SPOT), element } : null;
}

// `wheelOpenRef` holds whether the wheel window is shown.
export function useWheelHover(wheelOpenRef) {
  const remembered = useRef(null);
  const pending = useRef(null);
  const timers = useTimers();
  useHostEvent(
    "pointer-at",
    (point) => {
      const spot = spotAt(point);
      const id = spot?.id ?? null;
      if (id === remembered.current) return;
      remembered.current = id;
      timers.cancel(pending.current);
      pending.current = null;
      if (spot === null || wheelOpenRef.current) return;
      pending.current = timers.after(HOVER_MS, () => {
        pending.current = null;
        openWheelAt(spot.id, spot.element);
      });
    },
    isPointOrNone,
  );
}
