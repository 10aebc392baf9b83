// Checks on event payloads: an event whose payload is not of its form is
// ignored rather than acted on.
const isObject = (value) => value !== null && typeof value === "object" && !Array.isArray(value);

export const isFlag = (value) => value === true || value === false;

// null, or [x, y] with two finite numbers.
export const isPointOrNone = (value) =>
  value === null || (Array.isArray(value) && value.length === 2 && value.every(Number.isFinite));

export const isNudgeDue = (value) => isObject(value) && isFlag(value.forced);

// {id, title}, both text: an item completed in another window.
export const isCompletedItem = (value) =>
  isObject(value) && typeof value.id === "string" && typeof value.title === "string";
