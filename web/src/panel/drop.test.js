import { describe, expect, test } from "vitest";
import { clampTitle, parseDrop } from "./drop.js";

const emoji = "\u{1F600}"; // two UTF-16 units
const line250 = "x".repeat(250);
const cutTitle = `${"x".repeat(199)}\u2026`;

describe("parseDrop", () => {
  test.each([
    [
      "a browser link: the page title, the URL as description",
      { "text/x-moz-url": "https://example.org/a\r\nExample page\n" },
      [],
      { title: "Example page", description: "https://example.org/a" },
    ],
    [
      "a link without a title uses its URL",
      { "text/x-moz-url": "https://example.org/a\n   " },
      [],
      { title: "https://example.org/a", description: "https://example.org/a" },
    ],
    [
      "a URI list: comments skipped, the plain text's first line as title",
      { "text/uri-list": "# a comment\n\n https://a.test/1 \nhttps://a.test/2", "text/plain": " Page one \nmore" },
      [],
      { title: "Page one", description: "https://a.test/1" },
    ],
    [
      "a URI list whose plain text is the URI itself",
      { "text/uri-list": "https://a.test/1", "text/plain": "https://a.test/1" },
      [],
      { title: "https://a.test/1", description: "https://a.test/1" },
    ],
    [
      "a comment-only URI list falls to the plain text, cut as a title, kept whole as description",
      { "text/uri-list": "# only\n#comments", "text/plain": line250 },
      [],
      { title: cutTitle, description: line250 },
    ],
    [
      "plain text: first line the title, the rest the description",
      { "text/plain": "  Buy milk  \r\n\r\n two litres \n" },
      [],
      { title: "Buy milk", description: "two litres" },
    ],
    ["a short single line has no description", { "text/plain": "Call Ann" }, [], { title: "Call Ann", description: null }],
    ["two files: the first name, the other as description", {}, ["a.pdf", "b.pdf"], { title: "a.pdf", description: "b.pdf" }],
    ["one file has no description", {}, ["a.pdf"], { title: "a.pdf", description: null }],
    ["nothing usable adds nothing", { "text/plain": "  \n ", "text/uri-list": "#x" }, [], null],
  ])("%s", (_, texts, files, expected) => {
    expect(parseDrop(texts, files)).toEqual(expected);
  });

  test("an emoji that would straddle unit 199 is left out whole", () => {
    const text = "x".repeat(198) + emoji + "tail".repeat(10);
    const { title } = parseDrop({ "text/plain": text });
    expect(title).toBe(`${"x".repeat(198)}\u2026`);
    expect(title.isWellFormed()).toBe(true);
  });

  test("a lone surrogate becomes U+FFFD, so the host never refuses the text", () => {
    const { title, description } = parseDrop({ "text/plain": "a\ud800b\nnote \udc00" });
    expect(title).toBe("a\ufffdb");
    expect(description).toBe("note \ufffd");
  });

  test("a description over the host's limit is cut to 19,999 units and an ellipsis", () => {
    const body = `${"y".repeat(19998)}${emoji}${"z".repeat(5000)}`; // 25,000 units
    const { title, description } = parseDrop({ "text/plain": `Long note\n${body}` });
    expect(title).toBe("Long note");
    expect(description.length).toBe(19999);
    expect(description.endsWith(`${"y".repeat(10)}\u2026`)).toBe(true);
    expect(description.isWellFormed()).toBe(true);
  });
});

describe("clampTitle", () => {
  test.each([
    ["x".repeat(200), "x".repeat(200)],
    ["x".repeat(201), cutTitle],
    [emoji.repeat(150), `${emoji.repeat(99)}\u2026`],
  ])("clamps %#", (text, expected) => {
    expect(clampTitle(text)).toBe(expected);
  });
});
