// The moment typed or picked in the snooze sub-panel's date-and-time field.

// "YYYY-MM-DDTHH:MM", as the field's value holds it, with optional seconds.
const LOCAL_TEXT = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?$/;

// The field's text read as a local date and time, or null when it cannot be
// read (empty, partly typed, or a date the calendar lacks such as 30 Feb).
export function readLocalMoment(text) {
  const parts = LOCAL_TEXT.exec(text.trim());
  if (!parts) return null;
  const [year, month, day, hours, minutes, seconds] = parts.slice(1, 7).map((part) => Number(part ?? 0));
  const milliseconds = Number((parts[7] ?? "0").padEnd(3, "0"));
  if (month < 1 || month > 12 || hours > 23 || minutes > 59 || seconds > 59) return null;
  const moment = new Date(year, month - 1, day, hours, minutes, seconds, milliseconds);
  moment.setFullYear(year); // years before 100 would otherwise read as 19xx
  if (moment.getDate() !== day || moment.getMonth() !== month - 1) return null;
  return moment;
}

// The picked moment when it can be read and lies later than `now`, else null.
export function pickedMoment(text, now) {
  const moment = readLocalMoment(text);
  return moment !== null && moment.getTime() > now.getTime() ? moment : null;
}
