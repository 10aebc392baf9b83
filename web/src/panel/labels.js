// Labels of the panel's completed list, British English whatever the locale.
import { daysBetween, timeOfDay } from "../lib/dates.js";

const format = (options, moment) => new Intl.DateTimeFormat("en-GB", options).format(moment);

// When an item was completed: the time today, "Yesterday", the day and month
// earlier this year, the date with its year before that.
export function completedDateLabel(completed, now) {
  const days = daysBetween(completed, now);
  if (days <= 0) return timeOfDay(completed);
  if (days === 1) return "Yesterday";
  if (completed.getFullYear() === now.getFullYear()) return format({ day: "numeric", month: "short" }, completed);
  return format({ day: "numeric", month: "short", year: "numeric" }, completed);
}

// The moment an RFC 3339 text names, or null when it names none.
export function momentFrom(text) {
  if (typeof text !== "string") return null;
  const moment = new Date(text);
  return Number.isNaN(moment.getTime()) ? null : moment;
}
