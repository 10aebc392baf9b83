// The snoozed and completed sections of the top-ten list.
import { useEffect, useState } from "react";
import { completedItems } from "../lib/commands.js";
import { snoozeUntilLabel } from "../lib/dates.js";
import { ITEMS_CHANGED } from "../lib/events.js";
import { FOCUS_RING } from "./controls.jsx";
import { completedDateLabel, momentFrom } from "./labels.js";
import { useHostEvent } from "./use_host_event.js";

function Entry({ title, when, action, onAction }) {
  return (
    <li className="flex items-center gap-2 rounded-md p-1 text-[13px]">
      <span title={title} className="min-w-0 flex-1 truncate text-zinc-400">
        {title}
      </span>
      {when && <span className="shrink-0 text-xs tabular-nums text-zinc-500">{when}</span>}
      <button
        type="button"
        onClick={onAction}
        className={`shrink-0 rounded px-1.5 text-xs text-zinc-300 hover:bg-white/10 ${FOCUS_RING}`}
      >
        {action}
      </button>
    </li>
  );
}

const EntryList = ({ children }) => <ul className="mt-1 flex flex-col gap-0.5 px-1">{children}</ul>;

export function SnoozedList({ items, onWake }) {
  const now = new Date();
  return (
    <EntryList>
      {items.map((item) => {
        const wake = momentFrom(item.snoozedUntil);
        return (
          <Entry
            key={item.id}
            title={item.title}
            when={wake && snoozeUntilLabel(wake, now)}
            action="Wake"
            onAction={() => onWake(item.id)}
          />
        );
      })}
    </EntryList>
  );
}

// Reads the completed items while it is drawn, and again on every list
// change; a reply that arrives after it closed is dropped.
export function CompletedList({ onReopen }) {
  const [items, setItems] = useState(null);
  const [reads, setReads] = useState(0);
  useHostEvent(ITEMS_CHANGED, () => setReads((count) => count + 1));
  useEffect(() => {
    let open = true;
    completedItems().then(
      (reply) => open && Array.isArray(reply) && setItems(reply),
      () => {},
    );
    return () => {
      open = false;
    };
  }, [reads]);
  if (!items || items.length === 0) return null;
  const now = new Date();
  return (
    <EntryList>
      {items.map((item) => {
        const completed = momentFrom(item.completedAt);
        return (
          <Entry
            key={item.id}
            title={item.title}
            when={completed && completedDateLabel(completed, now)}
            action="Reopen"
            onAction={() => onReopen(item.id)}
          />
        );
      })}
    </EntryList>
  );
}
