import { describe, expect, test } from "vitest";
import { cutToGraphemes, fitChange, fitInsertion } from "./limited_text.js";

const flag = "\u{1F1EB}\u{1F1F7}"; // 4 units
const coder = "\u{1F469}\u200D\u{1F4BB}"; // a joined emoji, 5 units
const accented = "e\u0301"; // e and a combining acute, 2 units
const smile = "\u{1F600}"; // 2 units

describe("cutToGraphemes", () => {
  test.each([
    ["text that fits", "abc", 3, "abc"],
    ["plain letters", "abcdef", 4, "abcd"],
    ["nothing", "abc", 0, ""],
    ["a flag that does not fit whole", `ab${flag}`, 5, "ab"],
    ["a flag that fits", `ab${flag}c`, 6, `ab${flag}`],
    ["a joined emoji, never a part of it", `x${coder}`, 5, "x"],
    ["a letter with its accent", `ab${accented}`, 3, "ab"],
    ["a surrogate pair", `a${smile}`, 2, "a"],
  ])("%s", (_, text, units, kept) => {
    expect(cutToGraphemes(text, units)).toBe(kept);
  });
});

// A field of 10 units.
describe("fitInsertion", () => {
  test.each([
    ["into a full field", "abcdefghij", 4, 4, "X", ""],
    ["with room for two", "abcdefgh", 2, 2, "XYZ", "XY"],
    ["over a selection, the room it frees", "abcdefghij", 1, 4, "WXYZ", "WXY"],
    ["that fits", "abcdefgh", 8, 8, "XY", "XY"],
    ["a flag with room for three", "abcdefg", 7, 7, flag, ""],
    ["a joined emoji after a letter, room for five", "abcde", 5, 5, `x${coder}`, "x"],
  ])("%s", (_, value, start, end, inserted, kept) => {
    expect(fitInsertion(value, start, end, inserted, 10)).toBe(kept);
  });
});

// An edit the field was not told of beforehand, in a field of 10 units.
describe("fitChange", () => {
  test.each([
    ["a letter in the middle of a full field", "abcdefghij", "abcdXefghij", "abcdefghij", 4],
    ["a paste in the middle that fits in part", "abcdefgh", "abXYZcdefgh", "abXYcdefgh", 4],
    ["a paste over a selection", "abcdefghij", "aXYZWefghij", "aXYZefghij", 4],
    ["a pair that does not fit whole", "abcdefghi", `abc${smile}defghi`, "abcdefghi", 3],
    ["a joined emoji at the end", "abcdefgh", `abcdefgh${coder}`, "abcdefgh", 8],
    ["a text set from elsewhere", "", "0123456789ABC", "0123456789", 10],
  ])("%s", (_, before, after, text, caret) => {
    expect(fitChange(before, after, 10)).toEqual({ text, caret });
  });

  test("a change that fits is kept as it is", () => {
    expect(fitChange("abc", "abXc", 10).text).toBe("abXc");
  });
});
