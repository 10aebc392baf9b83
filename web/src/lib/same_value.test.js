import { describe, expect, test } from "vitest";
import { keepUnchanged, sameValue } from "./same_value.js";

describe("sameValue", () => {
  test.each([
    ["equal nested data", { a: [1, { b: "x" }], c: null }, { a: [1, { b: "x" }], c: null }, true],
    ["a nested value differs", { a: [1, { b: "x" }] }, { a: [1, { b: "y" }] }, false],
    ["a key missing on one side", { a: 1, b: undefined }, { a: 1, c: undefined }, false],
    ["an extra key", { a: 1 }, { a: 1, b: 2 }, false],
    ["array against object", [1], { 0: 1 }, false],
    ["arrays of other lengths", [1, 2], [1], false],
    ["null against object", null, {}, false],
  ])("%s", (_, a, b, same) => {
    expect(sameValue(a, b)).toBe(same);
    expect(sameValue(b, a)).toBe(same);
  });
});

describe("keepUnchanged", () => {
  test("keeps the old object only where the data is the same", () => {
    const kept = { id: "a", title: "A", actions: [{ id: "x", done: false }] };
    const changed = { id: "b", title: "B" };
    const next = [
      { id: "c", title: "C" },
      { id: "b", title: "B, renamed" },
      { id: "a", title: "A", actions: [{ id: "x", done: false }] },
    ];
    const result = keepUnchanged([kept, changed], next);
    expect(result[0]).toBe(next[0]);
    expect(result[1]).toBe(next[1]);
    expect(result[2]).toBe(kept);
  });
});
