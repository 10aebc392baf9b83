import { describe, expect, test } from "vitest";
import { accountViewFrom, otherListEmail, signedOutView, syncStatusText } from "./account.js";
import { inheritLabel, nudgeLabel, nudgeOptions } from "./nudges.js";
import { describeWindow, readEndTime, toggleDay, windowProblem } from "./schedule.js";
import { readShortcut, recorderStep, shortcutViewFrom } from "./shortcut.js";

// Times below are read in UTC.
process.env.TZ = "UTC";

const hours = (days, start, end) => ({ days, start, end });

describe("schedule windows", () => {
  test.each([
    ["no days comes first", hours([], "", "09:00"), "Pick at least one day."],
    ["an empty start", hours([1], "", "17:30"), "Give a start and an end time."],
    ["an empty end", hours([1], "09:00", ""), "Give a start and an end time."],
    ["an end that reads as no time", hours([1], "09:00", "25:00"), "Give the end as a time, such as 17:30."],
    ["an unreadable end before the days", hours([], "09:00", "noon"), "Give the end as a time, such as 17:30."],
    ["the same start and end", hours([1], "09:00", "09:00"), "The start and end times are the same."],
    ["a day's hours", hours([1, 2], "09:00", "17:30"), null],
    ["overnight", hours([5], "22:00", "06:00"), null],
    ["a stored end of the day", hours([7], "18:00", "24:00"), null],
  ])("windowProblem: %s", (_, window, problem) => {
    expect(windowProblem(window)).toBe(problem);
  });

  test.each([
    [hours([1], "09:00", "17:30"), "09:00 to 17:30"],
    [hours([1], "22:00", "06:00"), "22:00 to 06:00 the next day"],
    [hours([1], "00:00", "24:00"), "00:00 to 24:00"],
  ])("describeWindow %j", (window, text) => {
    expect(describeWindow(window)).toBe(text);
  });

  test.each([
    ["24:00", "24:00"],
    ["00:00", "00:00"],
    ["23:59", "23:59"],
    ["9:30", "09:30"],
    [" 07:05 ", "07:05"],
    ["5:30 PM", "17:30"],
    ["05:30 pm", "17:30"],
    ["5:30PM", "17:30"],
    ["5:30 p.m.", "17:30"],
    ["12:15 AM", "00:15"],
    ["12:00 PM", "12:00"],
    ["12:45 pm", "12:45"],
    ["11:59 PM", "23:59"],
    ["9:00 AM", "09:00"],
    [" 7:05 am ", "07:05"],
    ["24:01", null],
    ["25:00", null],
    ["12:60", null],
    ["09:5", null],
    ["7:5", null],
    ["0930", null],
    ["noon", null],
    ["", null],
    ["13:00 PM", null],
    ["0:30 AM", null],
    ["5:30 P", null],
    ["5:30 PMX", null],
    ["17:30 17:30", null],
  ])("readEndTime(%j)", (text, time) => {
    expect(readEndTime(text)).toBe(time);
  });

  test.each([
    ["adds and sorts", [5, 1], 3, [1, 3, 5]],
    ["removes", [1, 3, 5], 3, [1, 5]],
    ["removes the last day", [2], 2, []],
    ["adds Sunday after the weekdays", [1, 2, 3, 4, 5], 7, [1, 2, 3, 4, 5, 7]],
  ])("toggleDay %s", (_, days, day, result) => {
    const before = [...days];
    expect(toggleDay(days, day)).toEqual(result);
    expect(days).toEqual(before);
  });
});

describe("nudge intervals", () => {
  test.each([
    [0, "Off"],
    [15, "About every 15 minutes"],
    [45, "About every 45 minutes"],
    [60, "About every hour"],
  ])("nudgeLabel(%i)", (minutes, label) => {
    expect(nudgeLabel(minutes)).toBe(label);
  });

  test.each([
    ["the choices alone", 15, undefined, [0, 15, 30, 60]],
    ["45 between 30 and 60", 45, undefined, [0, 15, 30, 45, 60]],
    ["120 last", 120, undefined, [0, 15, 30, 60, 120]],
    ["null adds nothing but the inherit option", null, "Same as default (off)", [null, 0, 15, 30, 60]],
    ["inherit first, with an odd value", 5, "inherit", [null, 0, 5, 15, 30, 60]],
  ])("nudgeOptions: %s", (_, current, inherit, values) => {
    expect(nudgeOptions(current, inherit).map((option) => option.value)).toEqual(values);
  });

  test.each([
    [0, "Same as default (off)"],
    [15, "Same as default (about every 15 minutes)"],
    [60, "Same as default (about every hour)"],
  ])("inheritLabel(%i)", (minutes, label) => {
    expect(inheritLabel(minutes)).toBe(label);
    expect(nudgeOptions(null, inheritLabel(minutes))[0]).toEqual({ value: null, label });
  });
});

describe("the account", () => {
  test.each([
    ["empty", "", "list@example.org", null],
    ["blank", "   ", "list@example.org", null],
    ["no list account", "a@example.org", null, null],
    ["the same address in other letters", "  List@Example.ORG ", "list@example.org", null],
    ["the list's address in capitals", "list@example.org", "LIST@example.org", null],
    ["another address", "a@example.org", "List@example.org", "List@example.org"],
  ])("otherListEmail: %s", (_, typed, listEmail, warning) => {
    expect(otherListEmail(typed, listEmail)).toBe(warning);
  });

  const view = (extra) => ({ ...signedOutView, signedIn: true, email: "a@example.org", ...extra });
  const synced = "2026-01-05T14:05:00Z";

  test.each([
    ["syncing comes first", view({ syncing: true, problem: "The server refused.", lastSynced: synced }), "Syncing…"],
    ["then the problem", view({ problem: "The server refused.", lastSynced: synced }), "The server refused."],
    ["never synced", view(), "Not synced yet."],
  ])("syncStatusText: %s", (_, account, text) => {
    expect(syncStatusText(account, "en-GB")).toBe(text);
  });

  test.each([
    ["en-US", /^Synced at \d\d:05\sPM\.$/],
    ["en-GB", /^Synced at \d\d:05\.$/],
  ])("the last sync time in %s", (locale, text) => {
    expect(syncStatusText(view({ lastSynced: synced }), locale)).toMatch(text);
    expect(syncStatusText(view({ lastSynced: synced }), locale)).toContain(locale === "en-US" ? "02:05" : "14:05");
  });

  test.each([
    ["null", null],
    ["a list", []],
    ["signedIn missing", { ...signedOutView, signedIn: undefined }],
    ["signedIn a text", { ...signedOutView, signedIn: "true" }],
    ["syncing missing", { ...signedOutView, syncing: undefined }],
    ["an e-mail that is a number", { ...signedOutView, email: 3 }],
    ["listEmail missing", { ...signedOutView, listEmail: undefined }],
    ["a last sync that is no time", { ...signedOutView, lastSynced: "yesterday" }],
  ])("a reply that is no account view: %s", (_, reply) => {
    expect(accountViewFrom(reply)).toBeNull();
  });

  test("a whole reply is kept", () => {
    const reply = view({ lastSynced: synced, listEmail: "b@example.org" });
    expect(accountViewFrom(reply)).toEqual(reply);
  });
});

describe("the shortcut recorder", () => {
  const keys = (code, held = "") => ({
    code,
    shiftKey: held.includes("shift"),
    ctrlKey: held.includes("ctrl"),
    altKey: held.includes("alt"),
    metaKey: held.includes("super"),
  });

  test.each([
    [keys("KeyK", "super"), "record", "super+KeyK"],
    [keys("KeyK", "shift super"), "record", "shift+super+KeyK"],
    [keys("Space", "ctrl alt"), "record", "control+alt+Space"],
    [keys("Space", "shift alt super"), "record", "shift+alt+super+Space"],
    [keys("Escape", "super"), "record", "super+Escape"],
    [keys("F5", "ctrl shift alt super"), "record", "shift+control+alt+super+F5"],
    [keys("Escape"), "cancel", "Escape"],
    [keys("Escape", "shift"), "hint", "shift+Escape"],
    [keys("KeyK"), "hint", "KeyK"],
    [keys("KeyK", "shift"), "hint", "shift+KeyK"],
    [keys("ShiftLeft", "shift"), "ignore", "shift+ShiftLeft"],
    [keys("MetaLeft", "super"), "ignore", "super+MetaLeft"],
    [keys("ControlRight", "ctrl"), "ignore", "control+ControlRight"],
    [keys("CapsLock"), "ignore", "CapsLock"],
  ])("%j: %s", (press, step, text) => {
    expect(recorderStep(press)).toBe(step);
    expect(readShortcut(press)).toBe(text);
  });

  test.each([
    ["a view", { label: "Ctrl+Alt+K", isDefault: false }, { label: "Ctrl+Alt+K", isDefault: false }],
    ["null", null, null],
    ["a label alone", { label: "Ctrl+Alt+K" }, null],
    ["a text", "Ctrl+Alt+K", null],
    ["isDefault a text", { label: "x", isDefault: "yes" }, null],
  ])("shortcutViewFrom: %s", (_, reply, view) => {
    expect(shortcutViewFrom(reply)).toEqual(view);
  });
});
