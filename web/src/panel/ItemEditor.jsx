// The editor that takes an item's row: title, next actions, notes, context,
// and Delete, Cancel and Save.
import { useEffect, useRef } from "../lib/react_hooks.js";
import { removeItem } from "../lib/commands.js";
import { afterAdded, limits } from "../lib/text.js";
import { limitedField } from "../lib/limited_field.js";
import { EDITING_AREA, FIELD_RING, FOCUS_RING, keepsEditing } from "./controls.jsx";
import { NextActionEditor } from "./NextActionEditor.jsx";

const isEnter = (event) => event.key === "Enter" && !event.nativeEvent.isComposing;
const FOOTER_BUTTON = `rounded px-2 py-1 ${FOCUS_RING}`;

// The editor is one editing area: the focus moving inside it, from field to
// button to field, never ends the editing. A focus removed with the editor
// reports no blur: the editing ends then, unless the focus is back in a
// field by the time the removal is done (the editor drawn anew elsewhere in
// the list takes it). `focusOnDraw` carries the field to focus from one
// drawing to the next.
function useEditingArea(onEditing, focusOnDraw) {
  const area = useRef(null);
  const focusInside = useRef(false);
  const lastField = useRef(null);
  const latest = useRef(onEditing);
  latest.current = onEditing;
  useEffect(() => {
    const label = focusOnDraw.current;
    focusOnDraw.current = null;
    if (label !== null) area.current?.querySelector(`[aria-label="${CSS.escape(label)}"]`)?.focus();
    return () => {
      if (!focusInside.current) return;
      focusOnDraw.current = lastField.current;
      queueMicrotask(() => keepsEditing(document.activeElement) || latest.current(false));
    };
  }, [focusOnDraw]);
  return {
    ref: area,
    [EDITING_AREA]: "",
    tabIndex: -1,
    onFocus: (event) => {
      focusInside.current = true;
      lastField.current = event.target.getAttribute("aria-label");
      onEditing(true);
    },
    onBlur: (event) => {
      if (event.currentTarget.contains(event.relatedTarget)) return;
      focusInside.current = false;
      if (!keepsEditing(event.relatedTarget)) onEditing(false);
    },
  };
}

// `draft` holds what the fields show and `onDraft(changes)` changes it
// (`changes` may be a function of the draft): the top ten keeps the typing
// (see item_draft.js).
export function ItemEditor({ item, draft, onDraft, contexts, onSave, onClose, onEditing, focusOnDraw, ops }) {
  const { title, description, chosen } = draft;
  const setTitle = (text) => onDraft({ title: text });
  const setNewAction = (text) => onDraft({ newAction: text });
  const actionAdded = (sent) => onDraft((current) => ({ newAction: afterAdded(current.newAction, sent) }));
  const saving = useRef(false);
  const editingArea = useEditingArea(onEditing, focusOnDraw);
  const save = () => {
    if (title.trim() === "" || saving.current) return;
    saving.current = true;
    onSave(title, description.trim() === "" ? null : description, chosen).then(
      () => onClose(),
      () => {
        saving.current = false;
      },
    );
  };
  const onKeyDown = (event) => {
    if (event.key === "Escape") {
      event.preventDefault();
      onClose();
    } else if (isEnter(event) && event.ctrlKey) {
      event.preventDefault();
      save();
    }
  };
  const onTitleKeyDown = (event) => {
    if (isEnter(event) && !event.ctrlKey) {
      event.preventDefault();
      save();
    }
  };
  const remove = () => {
    onClose();
    removeItem(item.id).catch(() => {});
  };
  const field = `rounded bg-black/20 ${FIELD_RING}`;
  return (
    <div
      {...editingArea}
      onKeyDown={onKeyDown}
      className="flex flex-col gap-2 rounded-md bg-white/5 p-2 outline-none"
    >
      <input
        type="text"
        aria-label="Title"
        value={title}
        {...limitedField(limits.title, title, setTitle)}
        onKeyDown={onTitleKeyDown}
        className={`${field} px-2 py-1 text-[13px] font-medium text-zinc-50`}
      />
      <NextActionEditor
        item={item}
        newAction={draft.newAction}
        onNewAction={setNewAction}
        onActionAdded={actionAdded}
        ops={ops}
      />
      <textarea
        aria-label="Notes"
        placeholder="Notes, in markdown"
        rows={6}
        value={description}
        onChange={(event) => onDraft({ description: event.target.value })}
        className={`${field} resize-none px-2 py-1 font-mono text-xs leading-relaxed text-zinc-200 placeholder:text-zinc-500`}
      />
      {contexts.length > 1 && (
        <select
          aria-label="Context"
          value={chosen ?? ""}
          onChange={(event) => onDraft({ chosen: event.target.value === "" ? null : event.target.value })}
          className={`${field} px-1.5 py-1 text-xs text-zinc-200 [color-scheme:dark]`}
        >
          {contexts.map((context) => (
            <option key={context.id ?? ""} value={context.id ?? ""}>
              {context.name}
            </option>
          ))}
        </select>
      )}
      <div className="flex items-center justify-between text-xs">
        <button type="button" onClick={remove} className={`${FOOTER_BUTTON} text-red-300 hover:bg-red-500/15`}>
          Delete
        </button>
        <div className="flex gap-1">
          <button type="button" onClick={onClose} className={`${FOOTER_BUTTON} text-zinc-400 hover:bg-white/10`}>
            Cancel
          </button>
          <button
            type="button"
            onClick={save}
            className={`${FOOTER_BUTTON} px-2.5 font-medium text-zinc-950 bg-orange-500/80 hover:bg-orange-400`}
          >
            Save
          </button>
        </div>
      </div>
    </div>
  );
}
