// The drag rules that the panel's reorderable lists share: the primary
// button of a pointer, 4 px of movement before a drag starts, the row whose
// centre is closest as the target, and the drop decided where the pointer
// was let go.
import { closestCenter, useSensor, useSensors } from "@dnd-kit/core";
import { useMemo, useRef } from "../lib/react_hooks.js";
import { sameValue } from "../lib/same_value.js";
import { ReleasePointerSensor } from "./release_pointer_sensor.js";
import { useLatest } from "./use_host_event.js";

export const DRAG_DISTANCE_PX = 4;
export const collisionDetection = closestCenter;

// Sensors for the rows of `list` that hand `onDrop` the dropResult of a drag
// that changes the order, decided where the pointer was let go (see
// releasedOver). The list's DndContext takes no onDragEnd: its target is the
// last render's. One options object for the list's life: new options would
// make new sensors, and every sortable row would draw again on each render.
export function useDragSensors(list, onDrop) {
  const latest = useLatest({ list, onDrop });
  const options = useMemo(
    () => ({
      activationConstraint: { distance: DRAG_DISTANCE_PX },
      onRelease: (release) => {
        const result = dropResult(latest.current.list, release.activeId, releasedOver(release));
        if (result) latest.current.onDrop(result);
      },
    }),
    [latest],
  );
  return useSensors(useSensor(ReleasePointerSensor, options));
}

// The id of the row a drag let go ends over (see ReleasePointerSensor's
// report): by the rule the drag follows while it is drawn, the row whose
// centre is closest to the dragged row's centre, the dragged row taken where
// the pointer left it. Null when there is no row.
export function releasedOver({ pressedRect, delta, rows }) {
  const collisionRect = {
    ...pressedRect,
    top: pressedRect.top + delta.y,
    bottom: pressedRect.bottom + delta.y,
    left: pressedRect.left + delta.x,
    right: pressedRect.right + delta.x,
  };
  const droppableRects = new Map(rows.map((row) => [row.id, row.rect]));
  const [closest] = collisionDetection({ collisionRect, droppableRects, droppableContainers: rows });
  return closest?.id ?? null;
}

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

// {order, id, index} for a drag of the row `activeId` that ended over
// another row `overId` of `list`, or null when it changes nothing.
export function dropResult(list, activeId, overId) {
  if (overId === null || overId === activeId) return null;
  const from = list.findIndex((entry) => entry.id === activeId);
  const to = list.findIndex((entry) => entry.id === overId);
  if (from < 0 || to < 0) return null;
  return { order: moved(list, from, to), id: activeId, index: to };
}

// The style that moves a row with the drag.
export function dragStyle(transform, transition) {
  if (!transform) return { transition };
  return { transform: `translate3d(${Math.round(transform.x)}px, ${Math.round(transform.y)}px, 0)`, transition };
}
