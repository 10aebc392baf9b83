// An item's next actions inside its editor: reorder, tick, rename, remove
// and add. Each change is sent as it is made.
import { DndContext } from "@dnd-kit/core";
import { SortableContext, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { useCallback, useEffect, useRef, useState } from "../lib/react_hooks.js";
import { GripIcon } from "../lib/icons.jsx";
import { limits } from "../lib/text.js";
import { limitedField } from "../lib/limited_field.js";
import { useSavedText } from "../lib/saved_text.js";
import { CheckButton, FIELD_RING, FOCUS_RING } from "./controls.jsx";
import { collisionDetection, dragStyle, useDragSensors } from "./sortable.js";

const isEnter = (event) => event.key === "Enter" && !event.nativeEvent.isComposing;

// Enter and Escape leave an action's field for the add field below the list:
// a control that shows the focus, from which Tab goes on through the editor.
function ActionRow({ itemId, action, ops, onLeave }) {
  const { setNodeRef, setActivatorNodeRef, listeners, attributes, transform, transition, isDragging } = useSortable({
    id: action.id,
  });
  const { text, setText, saved, saving } = useSavedText(action.text);

  const onBlur = () => {
    if (text.trim() !== "" && text.trim() !== saved) {
      saving(text, ops.renameAction(itemId, action.id, text));
    } else {
      setText(saved);
    }
  };
  const onKeyDown = (event) => {
    if (isEnter(event)) {
      event.preventDefault();
      onLeave();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      setText(saved);
      requestAnimationFrame(onLeave);
    }
  };
  const textLook = action.done ? "text-zinc-500 line-through" : "text-zinc-200";
  const look = isDragging ? "relative z-10 bg-zinc-800 shadow-lg" : "";
  return (
    <li ref={setNodeRef} style={dragStyle(transform, transition)} className={`group flex items-center gap-1 rounded ${look}`}>
      <button
        type="button"
        ref={setActivatorNodeRef}
        {...attributes}
        {...listeners}
        aria-label={`Drag ${action.text}`}
        className={`flex h-6 w-3 shrink-0 cursor-grab items-center justify-center text-zinc-600 opacity-0 group-hover:opacity-100 focus-visible:opacity-100 ${FOCUS_RING}`}
      >
        <GripIcon className="h-3.5 w-3.5" />
      </button>
      <CheckButton action={action} onToggle={() => ops.actionDone(itemId, action.id, !action.done)} />
      <input
        type="text"
        aria-label="Next action"
        value={text}
        {...limitedField(limits.nextAction, text, setText)}
        onBlur={onBlur}
        onKeyDown={onKeyDown}
        className={`min-w-0 flex-1 rounded bg-transparent px-1 py-0.5 text-xs focus:bg-black/20 ${FIELD_RING} ${textLook}`}
      />
      <button
        type="button"
        title="Remove"
        aria-label={`Remove ${action.text}`}
        onClick={() => ops.removeAction(itemId, action.id)}
        className={`h-6 w-5 shrink-0 rounded text-[13px] text-zinc-500 opacity-0 group-hover:opacity-100 hover:bg-white/10 hover:text-zinc-200 focus-visible:opacity-100 ${FOCUS_RING}`}
      >
        ×
      </button>
    </li>
  );
}

// `text` belongs to the item editor's draft: typing here is typing the
// editor keeps. `onAdded(sent)` leaves what was typed after `sent`.
function AddActionField({ itemId, text, setText, onAdded, inputRef, ops }) {
  const onKeyDown = (event) => {
    if (!isEnter(event)) return;
    event.preventDefault();
    if (text.trim() === "") return;
    const sent = text;
    ops.addAction(itemId, sent).then(
      () => onAdded(sent),
      () => {},
    );
  };
  return (
    <input
      ref={inputRef}
      type="text"
      aria-label="Add a next action"
      placeholder="Add a next action…"
      value={text}
      {...limitedField(limits.nextAction, text, setText)}
      onKeyDown={onKeyDown}
      className={`ml-9 rounded bg-black/20 px-1 py-0.5 text-xs text-zinc-200 placeholder:text-zinc-500 ${FIELD_RING}`}
    />
  );
}

export function NextActionEditor({ item, newAction, onNewAction, onActionAdded, ops }) {
  const [actions, setActions] = useState(item.actions);
  const addField = useRef(null);
  const leaveField = useCallback(() => addField.current?.focus(), []);
  useEffect(() => setActions(item.actions), [item.actions]);
  const sensors = useDragSensors(actions, (drop) => {
    setActions(drop.order);
    ops.moveAction(item.id, drop.id, drop.index);
  });
  return (
    <div className="flex flex-col gap-0.5">
      <DndContext sensors={sensors} collisionDetection={collisionDetection}>
        <SortableContext items={actions.map((action) => action.id)} strategy={verticalListSortingStrategy}>
          <ul className="flex flex-col gap-0.5">
            {actions.map((action) => (
              <ActionRow key={action.id} itemId={item.id} action={action} ops={ops} onLeave={leaveField} />
            ))}
          </ul>
        </SortableContext>
      </DndContext>
      <AddActionField
        itemId={item.id}
        text={newAction}
        setText={onNewAction}
        onAdded={onActionAdded}
        inputRef={addField}
        ops={ops}
      />
    </div>
  );
}
