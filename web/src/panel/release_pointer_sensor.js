// dnd-kit's pointer sensor that also reports where a drag was let go.
// dnd-kit hands its drag end the target of the last render, and a pointer
// move only asks for one: a busy page that takes the last moves and the
// let-go in one go would drop on a row from before, or on none. The report
// carries what the drop needs to be decided from the let-go itself.
import { getClientRect, PointerSensor } from "@dnd-kit/core";

const layoutRect = (element) => getClientRect(element, { ignoreTransform: true });

export class ReleasePointerSensor extends PointerSensor {
  constructor(props) {
    super(props);
    const row = props.activeNode?.node.current;
    this.pressedRect = row ? layoutRect(row) : null;
  }

  // `options.onRelease({activeId, pressedRect, delta, rows})` runs before
  // dnd-kit ends the drag, for a drag that started: `pressedRect` is the
  // dragged row's place when pressed, `delta` how far the pointer went since,
  // `rows` the enabled rows as [{id, rect}] where they lie now, all without
  // the drag's transforms.
  handleEnd(event) {
    const { onRelease } = this.props.options;
    if (this.activated && this.pressedRect && onRelease) {
      onRelease({
        activeId: this.props.active,
        pressedRect: this.pressedRect,
        delta: { x: event.clientX - this.initialCoordinates.x, y: event.clientY - this.initialCoordinates.y },
        rows: this.enabledRows(),
      });
    }
    super.handleEnd(event);
  }

  enabledRows() {
    return this.props.context.current.droppableContainers
      .getEnabled()
      .filter((container) => container.node.current)
      .map((container) => ({ id: container.id, rect: layoutRect(container.node.current) }));
  }
}
