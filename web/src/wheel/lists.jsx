// The two lists a sub-panel shows: the item's notes and its open actions.
import { useLayoutEffect, useRef, useState } from "../lib/react_hooks.js";
import { noteDateLabel } from "../lib/dates.js";

function dateLabel(addedAt, now) {
  const moment = new Date(addedAt);
  return Number.isNaN(moment.getTime()) ? "" : noteDateLabel(moment, now);
}

// Every note in the item's order, scrolled to the newest whenever a note
// comes or goes. Dates are told against the moment the list first drew.
export function NotesList({ notes }) {
  const [drawnAt] = useState(() => new Date());
  const list = useRef(null);
  useLayoutEffect(() => {
    if (list.current) list.current.scrollTop = list.current.scrollHeight;
  }, [notes.length]);
  if (notes.length === 0) return null;
  return (
    <ul ref={list} aria-label="Notes" className="m-0 mb-1.5 max-h-[120px] list-none overflow-y-auto p-0">
      {notes.map((note) => (
        <li key={note.id} className="flex items-start gap-2 py-0.5">
          <span className="min-w-0 flex-1 text-xs whitespace-pre-wrap break-words text-zinc-200">{note.text}</span>
          <span className="shrink-0 pt-px text-[10px] text-zinc-500 tabular-nums">{dateLabel(note.addedAt, drawnAt)}</span>
        </li>
      ))}
    </ul>
  );
}

// The open actions in order; the current next action has the orange dot.
// With `onChoose`, every action but the next one is a button.
export function OpenActionsList({ actions, next, onChoose }) {
  if (actions.length === 0) return null;
  return (
    <ul aria-label="Open actions" className="m-0 max-h-[132px] list-none overflow-y-auto p-0">
      {actions.map((action) => {
        const isNext = action.id === next?.id;
        const content = (
          <>
            <span className={`size-1.5 shrink-0 rounded-full ${isNext ? "bg-orange-400" : "bg-zinc-500"}`} />
            <span className={`truncate ${isNext ? "font-medium text-zinc-100" : "text-zinc-400"}`}>{action.text}</span>
          </>
        );
        return (
          <li key={action.id} className="h-6">
            {onChoose && !isNext ? (
              <button
                type="button"
                onClick={() => onChoose(action)}
                className="flex h-6 w-full items-center gap-2 rounded-md px-1.5 text-left text-xs outline-none hover:bg-white/10 focus-visible:ring-2 focus-visible:ring-orange-400"
              >
                {content}
              </button>
            ) : (
              <div className="flex h-6 items-center gap-2 px-1.5 text-xs">{content}</div>
            )}
          </li>
        );
      })}
    </ul>
  );
}
