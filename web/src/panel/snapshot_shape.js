// What the panel's views need of a snapshot's entries. A snapshot that does
// not fit is passed over and the last one that did stays on screen.
const isObject = (value) => value !== null && typeof value === "object" && !Array.isArray(value);
const isText = (value) => typeof value === "string";

const isAction = (action) =>
  isObject(action) && isText(action.id) && isText(action.text) && typeof action.done === "boolean";

const isEntry = (item) => isObject(item) && isText(item.id) && isText(item.title);

const isShownItem = (item) => isEntry(item) && item.actions.every(isAction);

const isContext = (context) =>
  isObject(context) && (context.id === null || isText(context.id)) && isText(context.name);

export const fitsPanel = (snapshot) =>
  snapshot.items.every(isShownItem) && snapshot.snoozed.every(isEntry) && snapshot.contexts.every(isContext);
