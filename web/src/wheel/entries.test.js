import { describe, expect, test } from "vitest";
import { ENTRIES, isAvailable } from "./entries.js";

const action = (id, done = false) => ({ id, text: id, done, rank: id });
const item = (actions) => ({ id: "i", title: "Item", notes: [], actions });

describe("availability by open actions", () => {
  test.each([
    ["no actions", [], false, false],
    ["every action done", [action("a", true), action("b", true)], false, false],
    ["one open action", [action("a")], false, true],
    ["one open among done ones", [action("a", true), action("b"), action("c", true)], false, true],
    ["two open actions", [action("a"), action("b")], true, true],
  ])("%s", (_, actions, choose, done) => {
    const available = ENTRIES.map((__, position) => isAvailable(position, item(actions)));
    expect(available).toEqual([true, true, true, true, choose, done, true]);
  });
});

test("the entries stand in position order with their labels", () => {
  expect(ENTRIES.map((entry) => entry.label)).toEqual([
    "Add a note",
    "Snooze",
    "Add an action",
    "New next action",
    "Choose the next action",
    "Next action done",
    "Complete",
  ]);
});
