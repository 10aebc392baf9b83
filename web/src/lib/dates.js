// Date and time labels for the panel and wheel pages: British English
// (24-hour HH:MM, short weekday and month names) whatever the system locale.
// Moments are Dates in the page's local time; "now" is always passed in.

const DAY_MS = 86_400_000;
const SIX_DAYS_MS = 6 * DAY_MS;
const LATER_MS = 3 * 60 * 60 * 1000;

// A formatter is made for each label, so a change of the time zone (a trip,
// a test) is followed at once.
const format = (options, moment) => new Intl.DateTimeFormat("en-GB", options).format(moment);

// "09:05": the local hours and minutes.
export const timeOfDay = (moment) => format({ hour: "2-digit", minute: "2-digit", hourCycle: "h23" }, moment);

const weekdayName = (moment) => format({ weekday: "short" }, moment);
const dayAndMonth = (moment) => `${moment.getDate()} ${format({ month: "short" }, moment)}`;

const sameLocalDate = (a, b) =>
  a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

const localMidnight = (moment) => new Date(moment.getFullYear(), moment.getMonth(), moment.getDate());

// `days` calendar days after `moment`, at 09:00:00.000 local time (still
// 09:00 across a change of daylight-saving time).
export function daysAheadAtNine(moment, days) {
  const result = new Date(moment.getTime());
  result.setDate(result.getDate() + days);
  result.setHours(9, 0, 0, 0);
  return result;
}

// The three snooze presets, in order: three hours from now, tomorrow at nine,
// the coming Monday at nine (a week ahead on a Monday).
export function snoozePresets(now) {
  const later = new Date(now.getTime() + LATER_MS);
  const untilMonday = (1 - now.getDay() + 7) % 7 || 7;
  return [
    { label: `Later ${timeOfDay(later)}`, until: later },
    { label: "Tomorrow 09:00", until: daysAheadAtNine(now, 1) },
    { label: "Mon 09:00", until: daysAheadAtNine(now, untilMonday) },
  ];
}

// When a snoozed item wakes: the time alone today, the weekday within six
// days (or when already past), else weekday, day and month.
export function snoozeUntilLabel(wake, now) {
  if (sameLocalDate(wake, now)) return timeOfDay(wake);
  const ahead = wake.getTime() - now.getTime();
  if (ahead < SIX_DAYS_MS) return `${weekdayName(wake)} ${timeOfDay(wake)}`;
  return `${weekdayName(wake)} ${dayAndMonth(wake)} ${timeOfDay(wake)}`;
}

// Whole calendar days from `first` to `second`; a 23- or 25-hour day at a
// clock change counts as one.
export function daysBetween(first, second) {
  return Math.round((localMidnight(second).getTime() - localMidnight(first).getTime()) / DAY_MS);
}

// When a note was written, as its list shows it.
export function noteDateLabel(moment, now) {
  const days = daysBetween(moment, now);
  if (days <= 0) return timeOfDay(moment);
  if (days === 1) return "Yesterday";
  if (days <= 6) return weekdayName(moment);
  return dayAndMonth(moment);
}

const twoDigits = (value) => String(value).padStart(2, "0");

// The value of a date-and-time input field: "2026-01-05T07:03".
export function toLocalInputText(moment) {
  const date = `${moment.getFullYear()}-${twoDigits(moment.getMonth() + 1)}-${twoDigits(moment.getDate())}`;
  return `${date}T${twoDigits(moment.getHours())}:${twoDigits(moment.getMinutes())}`;
}
