// A context's weekly hours as the settings page edits them: a window is
// {days: [1..7], start: "HH:MM", end: "HH:MM"}, Monday being day 1.

// Day numbers 1 to 7 with the letter on each day button and the day's name.
export const weekDays = Object.freeze(
  ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"].map((name, index) =>
    Object.freeze({ day: index + 1, letter: name[0], name }),
  ),
);

// What "Add hours" appends: weekdays from nine to half past five.
export const defaultWindow = Object.freeze({ days: Object.freeze([1, 2, 3, 4, 5]), start: "09:00", end: "17:30" });

// The problem of an end whose text reads as no time.
export const unreadableEnd = "Give the end as a time, such as 17:30.";

// Whether the window's end holds text that reads as no time (the end field
// keeps such text as typed, so that it is never taken for another time).
export const endUnreadable = (window) => window.end !== "" && readEndTime(window.end) === null;

// Why a window cannot be stored, or null when it can.
export function windowProblem(window) {
  if (endUnreadable(window)) return unreadableEnd;
  if (window.days.length === 0) return "Pick at least one day.";
  if (!window.start || !window.end) return "Give a start and an end time.";
  if (window.start === window.end) return "The start and end times are the same.";
  return null;
}

const pad = (hour) => String(hour).padStart(2, "0");

// The end field's text, spaces trimmed, as "HH:MM", 00:00 to 24:00 (the end
// of the day): 24-hour text with an hour of one or two digits, or a 12-hour
// time with AM or PM (as "5:30 PM", "12:15 a.m."). Null when the whole text
// is no such time.
export function readEndTime(text) {
  const match = /^(\d{1,2}):([0-5]\d)(?:\s*([ap])\.?m\.?)?$/i.exec(text.trim());
  if (!match) return null;
  const [, hourText, minutes, half] = match;
  const hour = Number(hourText);
  if (half) {
    if (hour < 1 || hour > 12) return null;
    return `${pad((hour % 12) + (half.toLowerCase() === "p" ? 12 : 0))}:${minutes}`;
  }
  if (hour > 24 || (hour === 24 && minutes !== "00")) return null;
  return `${pad(hour)}:${minutes}`;
}

// "22:00 to 06:00 the next day" when the end comes before the start.
export function describeWindow({ start, end }) {
  return end < start ? `${start} to ${end} the next day` : `${start} to ${end}`;
}

// The days with `day` taken out when present, else added; ascending.
export function toggleDay(days, day) {
  const next = days.includes(day) ? days.filter((d) => d !== day) : [...days, day];
  return next.sort((a, b) => a - b);
}

// A copy that edits can change without touching the snapshot's windows.
export const copyWindows = (windows) => windows.map((w) => ({ days: [...w.days], start: w.start, end: w.end }));
