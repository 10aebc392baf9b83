import { beforeAll, describe, expect, test } from "vitest";
import { snoozeUntilLabel } from "../lib/dates.js";
import { completedDateLabel } from "./labels.js";

// Each test file runs in a process of its own, so the zone stays here.
beforeAll(() => {
  process.env.TZ = "America/New_York";
});

const now = () => new Date("2026-03-10T15:00:00Z"); // 11:00 in New York, a Tuesday

describe("completedDateLabel", () => {
  test.each([
    ["today: the local time", "2026-03-10T04:30:00Z", "00:30"],
    ["yesterday by the local calendar, though under a day ago", "2026-03-10T03:30:00Z", "Yesterday"],
    ["earlier this year: day and month", "2026-01-02T17:00:00Z", "2 Jan"],
    ["an earlier year: the date with its year", "2025-12-31T17:00:00Z", "31 Dec 2025"],
  ])("%s", (_, completed, label) => {
    expect(completedDateLabel(new Date(completed), now())).toBe(label);
  });
});

describe("snoozed wake label", () => {
  test.each([
    ["later today", "2026-03-10T22:00:00Z", "18:00"],
    ["within six days", "2026-03-13T14:00:00Z", "Fri 10:00"],
    ["further ahead", "2026-03-30T13:00:00Z", "Mon 30 Mar 09:00"],
  ])("%s", (_, wake, label) => {
    expect(snoozeUntilLabel(new Date(wake), now())).toBe(label);
  });
});
