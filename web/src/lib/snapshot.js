// Each page's copy of the list: the snapshot it holds before the host first
// answers, the hook that keeps it current, and the active context.
import { useEffect, useState } from "react";
import { snapshot as readSnapshot } from "./commands.js";
import { ITEMS_CHANGED, listen } from "./events.js";

export const defaultSnapshot = Object.freeze({
  items: [],
  snoozed: [],
  completedCount: 0,
  contexts: [],
  activeContextId: null,
  switchedByHand: false,
  defaultNudgeMinutes: 15,
  nudgeSound: true,
  newItems: Object.freeze({ placement: "bottom", pinned: false }),
});

const isObject = (value) => value !== null && typeof value === "object" && !Array.isArray(value);
const listOrEmpty = (value) => (value === undefined || value === null ? [] : value);

// An item with `notes` and `actions` as lists (absent reads as empty), or
// null when the entry cannot be an item.
function itemFrom(entry) {
  if (!isObject(entry)) return null;
  const notes = listOrEmpty(entry.notes);
  const actions = listOrEmpty(entry.actions);
  if (!Array.isArray(notes) || !Array.isArray(actions)) return null;
  return { ...entry, notes, actions };
}

function itemsFrom(list) {
  if (!Array.isArray(list)) return null;
  const items = list.map(itemFrom);
  return items.includes(null) ? null : items;
}

// The snapshot a reply carries, or null when the reply is not one: an object
// with the lists `items`, `snoozed` and `contexts` and the object `newItems`.
export function snapshotFrom(reply) {
  if (!isObject(reply) || !Array.isArray(reply.contexts) || !isObject(reply.newItems)) return null;
  const items = itemsFrom(reply.items);
  const snoozed = itemsFrom(reply.snoozed);
  if (items === null || snoozed === null) return null;
  return { ...defaultSnapshot, ...reply, items, snoozed };
}

// {snapshot, setSnapshot}: the page's current snapshot, read at mount and
// again on every "items-changed". A failed or malformed read keeps the state
// as it was; the next "items-changed" reads again.
export function useSnapshot() {
  const [snapshot, setSnapshot] = useState(defaultSnapshot);
  useEffect(() => {
    let mounted = true;
    // Replies can arrive out of order (the host answers on several threads):
    // a reply to an older read never replaces what a newer one showed.
    let sent = 0;
    let shown = 0;
    const read = () => {
      const mine = ++sent;
      readSnapshot().then(
        (reply) => {
          const next = snapshotFrom(reply);
          if (!mounted || next === null || mine < shown) return;
          shown = mine;
          setSnapshot(next);
        },
        () => {},
      );
    };
    const subscription = listen(ITEMS_CHANGED, read);
    subscription.catch(() => {});
    read();
    return () => {
      mounted = false;
      subscription.then((unsubscribe) => unsubscribe(), () => {});
    };
  }, []);
  return { snapshot, setSnapshot };
}

// The active context's entry (the default context's has the id null), or
// undefined when the snapshot lists none.
export function activeContextView(snapshot) {
  return snapshot.contexts.find((context) => context.id === snapshot.activeContextId);
}
