import { describe, expect, test } from "vitest";
import { afterAdded, cutToUnits, wellFormed, wellFormedValue } from "./text.js";

const emoji = "\u{1F600}"; // two UTF-16 units
const a = (n) => "a".repeat(n);

describe("cutToUnits", () => {
  test.each([
    ["emoji across the cut at 200", a(199) + emoji, 200, a(199)],
    ["emoji ending exactly at 200", a(198) + emoji + "b", 200, a(198) + emoji],
    ["emoji across the cut at 199", a(198) + emoji, 199, a(198)],
    ["emoji ending exactly at 199", a(197) + emoji + "b", 199, a(197) + emoji],
    ["short text stays", a(10) + emoji, 200, a(10) + emoji],
    ["a cut inside the first pair", emoji + emoji, 1, ""],
    ["a lone high surrogate at the cut is a unit of its own", a(3) + "\ud83d" + "b", 4, a(3) + "\ud83d"],
  ])("%s", (_, text, units, expected) => {
    const cut = cutToUnits(text, units);
    expect(cut).toBe(expected);
    expect(cut.length).toBeLessThanOrEqual(units);
  });
});

describe("wellFormed", () => {
  test.each([
    ["pairs stay", `x${emoji}y`, `x${emoji}y`],
    ["a lone high surrogate", "a\ud83db", "a\ufffdb"],
    ["a lone low surrogate", "a\ude00b", "a\ufffdb"],
    ["a high surrogate at the end", "ab\ud83d", "ab\ufffd"],
    ["two high surrogates then a low one", "\ud83d\ud83d\ude00", `\ufffd${emoji}`],
    ["swapped halves", "\ude00\ud83d", "\ufffd\ufffd"],
  ])("%s", (_, text, expected) => {
    expect(wellFormed(text)).toBe(expected);
  });

  test("reaches every string of an argument object, keys included", () => {
    const value = { title: "a\ud83d", nested: [{ text: "\ude00" }, 3, null, true], ["k\ud83d"]: 1 };
    expect(wellFormedValue(value)).toEqual({
      title: "a\ufffd",
      nested: [{ text: "\ufffd" }, 3, null, true],
      ["k\ufffd"]: 1,
    });
  });
});

describe("afterAdded", () => {
  test.each([
    ["nothing typed since", "Buy milk", "Buy milk", ""],
    ["the next title typed on", "Buy milkCall Anna", "Buy milk", "Call Anna"],
    ["the text changed otherwise", "Buy oat milk", "Buy milk", "Buy oat milk"],
    ["the field emptied", "", "Buy milk", ""],
  ])("%s", (_, current, sent, kept) => {
    expect(afterAdded(current, sent)).toBe(kept);
  });
});
