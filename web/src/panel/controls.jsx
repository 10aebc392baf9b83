// The small controls that the glance and top-ten views share.
import { useRef, useState } from "../lib/react_hooks.js";
import { actionProgress } from "../lib/actions.js";
import { CheckIcon, ChevronIcon, WheelIcon } from "../lib/icons.jsx";
import { limitedField } from "../lib/limited_field.js";
import { afterAdded, limits } from "../lib/text.js";
import { openWheelAt, WHEEL_SPOT } from "./use_wheel_hover.js";

// The orange ring that every control shows when the keyboard reaches it.
export const FOCUS_RING = "outline-none focus-visible:ring-1 focus-visible:ring-orange-400/60";
export const FIELD_RING = "outline-none focus:ring-1 focus:ring-orange-400/60";

export function IconButton({ label, onClick, active = false, children, className = "" }) {
  const colour = active ? "text-orange-400" : "text-zinc-400 hover:text-zinc-100";
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      aria-pressed={active}
      onClick={onClick}
      className={`flex h-7 w-7 shrink-0 items-center justify-center rounded-md hover:bg-white/10 ${colour} ${FOCUS_RING} ${className}`}
    >
      {children}
    </button>
  );
}

// Marks an area where the focus stays part of the editing, whatever it lands
// on (the item editor, with its buttons between its fields).
export const EDITING_AREA = "data-editing-area";

// Whether the focus, moving to `element`, stays in the page's editing: an
// input field, or anything in an editing area.
export const keepsEditing = (element) =>
  element instanceof Element && (element.matches("input, textarea, select") || element.closest(`[${EDITING_AREA}]`) !== null);

// Reports focus and blur to the mode state, so that the panel stays open
// while typing. A move from one field to the next is no end of the editing:
// the blur comes first and must not let the panel fall back under the user.
export const editingHandlers = (onEditing) => ({
  onFocus: () => onEditing(true),
  onBlur: (event) => keepsEditing(event.relatedTarget) || onEditing(false),
});

export function AddField({ onAdd, onEditing, inputRef }) {
  const [text, setText] = useState("");
  const onKeyDown = (event) => {
    if (event.key === "Escape") {
      setText("");
      event.currentTarget.blur();
    } else if (event.key === "Enter" && !event.nativeEvent.isComposing && text.trim() !== "") {
      event.preventDefault();
      const sent = text;
      onAdd(sent, null).then(
        () => setText((current) => afterAdded(current, sent)),
        () => {},
      );
    }
  };
  return (
    <input
      ref={inputRef}
      type="text"
      value={text}
      placeholder="Add an item…"
      aria-label="Add an item"
      {...limitedField(limits.title, text, setText)}
      onKeyDown={onKeyDown}
      {...editingHandlers(onEditing)}
      className={`w-full rounded-md bg-white/5 px-2.5 py-1.5 text-[13px] text-zinc-100 placeholder:text-zinc-500 focus:bg-white/10 ${FIELD_RING}`}
    />
  );
}

export function WheelSpot({ id }) {
  const spot = useRef(null);
  return (
    <span ref={spot} {...{ [WHEEL_SPOT]: id }} className="shrink-0">
      <IconButton label="Actions" onClick={() => openWheelAt(id, spot.current)}>
        <WheelIcon className="h-4 w-4" />
      </IconButton>
    </span>
  );
}

export function CheckButton({ action, onToggle }) {
  const word = action.done ? "Not done" : "Done";
  const look = action.done
    ? "text-zinc-900 [&>span]:border-zinc-900 [&>span]:bg-zinc-600"
    : "text-zinc-500 hover:text-orange-400 [&_svg]:opacity-0 hover:[&_svg]:opacity-100";
  return (
    <button
      type="button"
      title={word}
      aria-label={`${word}: ${action.text}`}
      aria-pressed={action.done}
      onClick={onToggle}
      className={`group flex h-4 w-4 shrink-0 items-center justify-center rounded-full ${look} ${FOCUS_RING}`}
    >
      <span className="flex h-3 w-3 items-center justify-center rounded-full border border-current">
        <CheckIcon className="h-2.5 w-2.5" />
      </span>
    </button>
  );
}

export function ProgressIndicator({ actions, next }) {
  if (actions.length < 2) return null;
  const { position, total } = actionProgress(actions);
  const label = `Action ${position} of ${total}`;
  if (total > 5) {
    return (
      <span title={label} aria-label={label} className="shrink-0 pr-1 text-[11px] tabular-nums text-zinc-500">
        {position}/{total}
      </span>
    );
  }
  const colour = (action) => (action === next ? "bg-orange-400" : action.done ? "bg-zinc-700" : "bg-zinc-500");
  return (
    <span role="img" title={label} aria-label={label} className="flex shrink-0 gap-[3px] pr-1">
      {actions.map((action) => (
        <span key={action.id} className={`h-1 w-1 rounded-full ${colour(action)}`} />
      ))}
    </span>
  );
}

// The next action with its check, text and progress; its text rises into
// place whenever the next action differs from the one first shown.
export function NextActionLine({ actions, next, onDone, onOpen, large = false }) {
  const first = useRef(next.id);
  const rises = next.id !== first.current;
  const size = large ? "text-sm font-medium text-zinc-50" : "text-[13px] text-zinc-100";
  const textClass = `min-w-0 truncate text-left ${size} ${rises ? "action-rise" : ""}`;
  return (
    <div className="flex min-w-0 items-center gap-1">
      <CheckButton action={next} onToggle={onDone} />
      {onOpen ? (
        <button
          key={next.id}
          type="button"
          title={next.text}
          onClick={onOpen}
          className={`${textClass} hover:text-white ${FOCUS_RING}`}
        >
          {next.text}
        </button>
      ) : (
        <span key={next.id} title={next.text} className={textClass}>
          {next.text}
        </span>
      )}
      <ProgressIndicator actions={actions} next={next} />
    </div>
  );
}

export function UndoLine({ title, onUndo }) {
  return (
    <span className="flex min-w-0 items-center gap-1.5">
      <span title={title} className="min-w-0 truncate text-zinc-500 line-through">
        {title}
      </span>
      <button
        type="button"
        title="Ctrl+Z"
        aria-keyshortcuts="Control+Z"
        onClick={onUndo}
        className={`shrink-0 rounded px-1.5 text-xs font-medium text-zinc-200 hover:bg-white/10 hover:text-zinc-50 ${FOCUS_RING}`}
      >
        Undo
      </button>
    </span>
  );
}

export function SectionToggle({ label, open, onToggle, children }) {
  return (
    <div className="flex items-center gap-1 px-1 py-1.5">
      <button
        type="button"
        aria-expanded={open}
        onClick={onToggle}
        className={`flex items-center gap-1 rounded px-1 py-0.5 text-xs text-zinc-500 hover:bg-white/5 hover:text-zinc-300 ${FOCUS_RING}`}
      >
        <ChevronIcon up={open} className="h-3.5 w-3.5" />
        {label}
      </button>
      {children}
    </div>
  );
}

// The dot of a context's colour.
export const ContextDot = ({ swatch, title }) => (
  <span title={title} className={`inline-block h-2 w-2 shrink-0 rounded-full ${swatch}`} />
);
