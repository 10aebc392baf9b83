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

// Why a window cannot be stored, or null when it can.
export function windowProblem(window) {
  if (window.days.length === 0) return "Pick at least one day.";
  if (!window.start || !window.end) return "Give a start and an end time.";
  if (window.start === window.end) return "The start and end times are the same.";
  return null;
}

// The end field's text as "HH:MM", 00:00 to 24:00 (the end of the day); an
// hour of one digit reads too. Null when the text is no such time.
export function readEndTime(text) {
  const match = /^(\d{1,2}):([0-5]\d)$/.exec(text.trim());
  if (!match) return null;
  const hour = Number(match[1]);
  if (hour > 24 || (hour === 24 && match[2] !== "00")) return null;
  return `${String(hour).padStart(2, "0")}:${match[2]}`;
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
