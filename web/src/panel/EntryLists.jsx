// The snoozed and completed sections of the top-ten list.
import { useEffect, useState } from "../lib/react_hooks.js";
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

// One entry per item: its title, when (`when(item, now)`, or nothing) and a button.
function Entries({ items, when, action, onAction }) {
  const now = new Date();
  return (
    <ul className="mt-1 flex flex-col gap-0.5 px-1">
      {items.map((item) => (
        <Entry
          key={item.id}
          title={item.title}
          when={when(item, now)}
          action={action}
          onAction={() => onAction(item.id)}
        />
      ))}
    </ul>
  );
}

const wakeLabel = (item, now) => {
  const wake = momentFrom(item.snoozedUntil);
  return wake && snoozeUntilLabel(wake, now);
};

const completedLabel = (item, now) => {
  const completed = momentFrom(item.completedAt);
  return completed && completedDateLabel(completed, now);
};

export const SnoozedList = ({ items, onWake }) => (
  <Entries items={items} when={wakeLabel} action="Wake" onAction={onWake} />
);

const isEntryList = (reply) =>
  Array.isArray(reply) && reply.every((entry) => typeof entry?.id === "string" && typeof entry.title === "string");

// Reads the completed items while it is drawn, and again on every list
// change; a reply that arrives after it closed is dropped.
export function CompletedList({ onReopen }) {
  const [items, setItems] = useState(null);
  const [reads, setReads] = useState(0);
  useHostEvent(ITEMS_CHANGED, () => setReads((count) => count + 1));
  useEffect(() => {
    let open = true;
    completedItems().then(
      (reply) => open && isEntryList(reply) && setItems(reply),
      () => {},
    );
    return () => {
      open = false;
    };
  }, [reads]);
  if (!items || items.length === 0) return null;
  return <Entries items={items} when={completedLabel} action="Reopen" onAction={onReopen} />;
}
