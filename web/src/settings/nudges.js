// Nudge intervals in minutes, as the drop-downs offer and name them.

export const nudgeChoices = Object.freeze([0, 15, 30, 60]);

export function nudgeLabel(minutes) {
  if (minutes === 0) return "Off";
  if (minutes === 60) return "About every hour";
  return `About every ${minutes} minutes`;
}

// The inherit option's label for a context: the default interval in lower case.
export const inheritLabel = (defaultMinutes) => `Same as default (${nudgeLabel(defaultMinutes).toLowerCase()})`;

// The options of a nudge drop-down as {value, label}: the inherit option
// first (value null) when `inherit` labels one, then the choices in ascending
// order with `current` among them when it is a number outside them.
export function nudgeOptions(current, inherit) {
  const minutes = [...nudgeChoices];
  if (typeof current === "number" && !minutes.includes(current)) minutes.push(current);
  minutes.sort((a, b) => a - b);
  const options = minutes.map((value) => ({ value, label: nudgeLabel(value) }));
  return inherit === undefined ? options : [{ value: null, label: inherit }, ...options];
}
