import { afterEach, describe, expect, test } from "vitest";
import { pickedMoment, readLocalMoment } from "./picked.js";

// The forks pool keeps the zone inside this file.
afterEach(() => {
  delete process.env.TZ;
});

describe.each([
  ["Europe/London", "2026-01-08T09:00:00.000Z"],
  ["America/New_York", "2026-01-08T14:00:00.000Z"],
  ["Asia/Kolkata", "2026-01-08T03:30:00.000Z"],
])("in %s", (zone, tomorrowNineUtc) => {
  // Opened at 14:20:30 local on 7 January 2026.
  const opened = () => new Date(2026, 0, 7, 14, 20, 30);

  test.each([
    ["the minute it opened", "2026-01-07T14:20", false],
    ["a minute earlier", "2026-01-07T14:19", false],
    ["the day before", "2026-01-06T18:00", false],
    ["the next minute", "2026-01-07T14:21", true],
    ["tomorrow at nine", "2026-01-08T09:00", true],
    ["empty", "", false],
    ["partly typed", "2026-01-08T09", false],
    ["a date the calendar lacks", "2026-02-30T09:00", false],
    ["month 13", "2026-13-01T09:00", false],
    ["hour 24", "2026-01-08T24:00", false],
    ["a word", "tomorrow", false],
  ])("%s: %s", (_, text, valid) => {
    process.env.TZ = zone;
    expect(pickedMoment(text, opened()) !== null).toBe(valid);
  });

  test("a picked moment is read in local time", () => {
    process.env.TZ = zone;
    expect(readLocalMoment("2026-01-08T09:00").toISOString()).toBe(tomorrowNineUtc);
    expect(readLocalMoment("2026-01-08T09:00:30").getSeconds()).toBe(30);
  });
});
