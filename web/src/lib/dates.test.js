import { afterEach, describe, expect, test } from "vitest";
import {
  daysAheadAtNine,
  daysBetween,
  noteDateLabel,
  snoozePresets,
  snoozeUntilLabel,
  timeOfDay,
  toLocalInputText,
} from "./dates.js";

// Each case runs in the named zone; the forks pool keeps the zone inside this file.
function inZone(zone) {
  process.env.TZ = zone;
}
afterEach(() => {
  delete process.env.TZ;
});

// A local moment: (2026, 1, 5, 9, 0) is 5 January 2026, 09:00 local time.
const at = (year, month, day, hours = 0, minutes = 0) => new Date(year, month - 1, day, hours, minutes);

describe("snoozePresets", () => {
  test.each([
    // now, then the three moments as local text
    ["a Wednesday afternoon", [2026, 1, 7, 14, 20], ["Later 17:20", "2026-01-07T17:20", "2026-01-08T09:00", "2026-01-12T09:00"]],
    ["a Sunday: tomorrow is the Monday", [2026, 1, 11, 10, 0], ["Later 13:00", "2026-01-11T13:00", "2026-01-12T09:00", "2026-01-12T09:00"]],
    ["a Monday: a full week ahead", [2026, 1, 12, 8, 0], ["Later 11:00", "2026-01-12T11:00", "2026-01-13T09:00", "2026-01-19T09:00"]],
    ["22:30: later is on the next day", [2026, 1, 7, 22, 30], ["Later 01:30", "2026-01-08T01:30", "2026-01-08T09:00", "2026-01-12T09:00"]],
    ["a Saturday before the clocks go forward", [2026, 3, 28, 12, 0], ["Later 15:00", "2026-03-28T15:00", "2026-03-29T09:00", "2026-03-30T09:00"]],
  ])("%s", (_, now, [laterLabel, later, tomorrow, monday]) => {
    inZone("Europe/London");
    const presets = snoozePresets(at(...now));
    expect(presets.map((preset) => preset.label)).toEqual([laterLabel, "Tomorrow 09:00", "Mon 09:00"]);
    expect(presets.map((preset) => toLocalInputText(preset.until))).toEqual([later, tomorrow, monday]);
  });

  test("later is exactly three hours, not rounded to the minute", () => {
    inZone("Europe/London");
    const now = new Date(Date.UTC(2026, 0, 7, 10, 15, 42, 123));
    expect(snoozePresets(now)[0].until.getTime() - now.getTime()).toBe(10_800_000);
  });

  test("later counts real hours across the clock change", () => {
    inZone("Europe/London");
    // 00:30 on the night the clocks go from 01:00 to 02:00: three hours on is 04:30.
    expect(snoozePresets(at(2026, 3, 29, 0, 30))[0].label).toBe("Later 04:30");
  });
});

describe("daysAheadAtNine", () => {
  test.each([
    ["Europe/London", [2026, 3, 28, 23, 0], 1, "2026-03-29T09:00", "2026-03-29T08:00:00.000Z"],
    ["Europe/London", [2026, 10, 24, 12, 0], 1, "2026-10-25T09:00", "2026-10-25T09:00:00.000Z"],
    ["Australia/Sydney", [2026, 4, 4, 12, 0], 1, "2026-04-05T09:00", "2026-04-04T23:00:00.000Z"],
    ["Europe/London", [2026, 12, 31, 18, 0], 1, "2027-01-01T09:00", "2027-01-01T09:00:00.000Z"],
  ])("%s %j + %i day", (zone, now, days, local, utc) => {
    inZone(zone);
    const moment = daysAheadAtNine(at(...now), days);
    expect(toLocalInputText(moment)).toBe(local);
    expect(moment.toISOString()).toBe(utc);
  });
});

describe("snoozeUntilLabel", () => {
  const now = [2026, 1, 5, 10, 0]; // Monday 5 January
  test.each([
    ["later the same day: the time", [2026, 1, 5, 18, 45], "18:45"],
    ["earlier the same day: the time", [2026, 1, 5, 7, 5], "07:05"],
    ["tomorrow: weekday and time", [2026, 1, 6, 9, 0], "Tue 09:00"],
    ["just under six days ahead: weekday", [2026, 1, 11, 9, 59], "Sun 09:59"],
    ["exactly six days ahead: the long form", [2026, 1, 11, 10, 0], "Sun 11 Jan 10:00"],
    ["a week ahead: the long form", [2026, 1, 12, 9, 0], "Mon 12 Jan 09:00"],
    ["already past on an earlier day: weekday", [2026, 1, 1, 9, 0], "Thu 09:00"],
  ])("%s", (_, wake, expected) => {
    inZone("Europe/London");
    expect(snoozeUntilLabel(at(...wake), at(...now))).toBe(expected);
  });

  test("British names whatever the process locale", () => {
    inZone("Europe/London");
    const saved = process.env.LANG;
    process.env.LANG = "de_DE.UTF-8";
    try {
      expect(snoozeUntilLabel(at(2026, 9, 14, 9, 0), at(2026, 9, 1, 9, 0))).toMatch(/^Mon 14 Sept? 09:00$/);
    } finally {
      process.env.LANG = saved;
    }
  });
});

describe("daysBetween over weeks with a clock change", () => {
  test.each([
    ["Europe/London", [2026, 3, 25, 12, 0], [2026, 4, 1, 12, 0], 7],
    ["Europe/London", [2026, 3, 29, 0, 30], [2026, 3, 30, 0, 30], 1],
    ["Europe/London", [2026, 10, 22, 23, 0], [2026, 10, 29, 1, 0], 7],
    ["Europe/London", [2026, 10, 25, 0, 0], [2026, 10, 26, 0, 0], 1],
    ["Australia/Sydney", [2026, 4, 1, 9, 0], [2026, 4, 8, 9, 0], 7],
    ["Australia/Sydney", [2026, 10, 1, 9, 0], [2026, 10, 8, 9, 0], 7],
    ["Australia/Sydney", [2026, 10, 4, 23, 59], [2026, 10, 4, 0, 0], 0],
    ["Europe/London", [2026, 4, 1, 12, 0], [2026, 3, 25, 12, 0], -7],
  ])("%s %j to %j", (zone, first, second, expected) => {
    inZone(zone);
    expect(daysBetween(at(...first), at(...second))).toBe(expected);
  });
});

describe("noteDateLabel", () => {
  test.each([
    ["the same day: the time", [2026, 1, 9, 8, 5], [2026, 1, 9, 20, 0], "08:05"],
    ["23:50 read at 00:10: Yesterday", [2026, 1, 8, 23, 50], [2026, 1, 9, 0, 10], "Yesterday"],
    ["two days: the weekday", [2026, 1, 7, 12, 0], [2026, 1, 9, 12, 0], "Wed"],
    ["six days: the weekday", [2026, 1, 3, 12, 0], [2026, 1, 9, 12, 0], "Sat"],
    ["seven days: day and month", [2026, 1, 2, 12, 0], [2026, 1, 9, 12, 0], "2 Jan"],
    ["a year back: no year", [2025, 1, 5, 12, 0], [2026, 1, 9, 12, 0], "5 Jan"],
    ["a note from a later clock: the time", [2026, 1, 10, 7, 0], [2026, 1, 9, 12, 0], "07:00"],
  ])("%s", (_, note, now, expected) => {
    inZone("Europe/London");
    expect(noteDateLabel(at(...note), at(...now))).toBe(expected);
  });

  test("Yesterday across the night the clocks go back in Sydney", () => {
    inZone("Australia/Sydney");
    expect(noteDateLabel(at(2026, 4, 4, 23, 50), at(2026, 4, 5, 4, 0))).toBe("Yesterday");
  });
});

describe("local texts", () => {
  test.each([
    [[2026, 1, 5, 7, 3], "2026-01-05T07:03", "07:03"],
    [[2026, 12, 31, 23, 59], "2026-12-31T23:59", "23:59"],
    [[2026, 6, 1, 0, 0], "2026-06-01T00:00", "00:00"],
  ])("%j", (moment, input, time) => {
    inZone("Europe/London");
    expect(toLocalInputText(at(...moment))).toBe(input);
    expect(timeOfDay(at(...moment))).toBe(time);
  });
});
