// The wheel's seven entries in position order, and which of them an item
// offers. An entry either opens a sub-panel or runs its command at once.
import { nextAction } from "../lib/actions.js";

export const openActions = (item) => item.actions.filter((action) => !action.done);

const always = () => true;

export const ENTRIES = Object.freeze([
  { label: "Add a note", subPanel: "note", available: always },
  { label: "Snooze", subPanel: "snooze", available: always },
  { label: "Add an action", subPanel: "action", available: always },
  { label: "New next action", subPanel: "next", available: always },
  { label: "Choose the next action", subPanel: "choose", available: (item) => openActions(item).length > 1 },
  { label: "Next action done", command: "actionDone", available: (item) => nextAction(item) !== undefined },
  { label: "Complete", command: "complete", available: always },
]);

export const isAvailable = (position, item) => ENTRIES[position].available(item);
