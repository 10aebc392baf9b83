// The drag rules that the panel's reorderable lists share: the primary
// button of a pointer, 4 px of movement before a drag starts, the row whose
// centre is closest as the target.
import { closestCenter, PointerSensor, useSensor, useSensors } from "@dnd-kit/core";
import { useRef } from "../lib/react_hooks.js";
import { sameValue } from "../lib/same_value.js";

export const DRAG_DISTANCE_PX = 4;
export const collisionDetection = closestCenter;

// One options object for the page's life: new options would make new
// sensors, and every sortable row would draw again on each render.
const POINTER_OPTIONS = { activationConstraint: { distance: DRAG_DISTANCE_PX } };

export const useDragSensors = () => useSensors(useSensor(PointerSensor, POINTER_OPTIONS));

// The ids of `list` for a sortable context: the same array for as long as
// they stay the same, since a new one makes every row of the context draw again.
export function useSortableIds(list) {
  const ids = useRef([]);
  const next = list.map((entry) => entry.id);
  if (!sameValue(next, ids.current)) ids.current = next;
  return ids.current;
}

// The new order when the row at `from` is dropped on the row at `to`.
export function moved(list, from, to) {
  const order = list.slice();
  const [row] = order.splice(from, 1);
  order.splice(to, 0, row);
  return order;
}

// {order, id, index} for a drag that ended over another row of `list`, or
// null when it changes nothing.
export function dropResult(list, { active, over }) {
  if (!over || over.id === active.id) return null;
  const from = list.findIndex((entry) => entry.id === active.id);
  const to = list.findIndex((entry) => entry.id === over.id);
  if (from < 0 || to < 0) return null;
  return { order: moved(list, from, to), id: active.id, index: to };
}

// The style that moves a row with the drag.
export function dragStyle(transform, transition) {
  if (!transform) return { transition };
  return { transform: `translate3d(${Math.round(transform.x)}px, ${Math.round(transform.y)}px, 0)`, transition };
}
