import { describe, expect, test } from "vitest";
import { isUnsaved, openDraft } from "./item_draft.js";

const item = { id: "a", title: "Draft report", description: "Figures", actions: [] };

describe("an item editor's draft", () => {
  test.each([
    ["as opened", {}, false],
    ["the title changed", { title: "Draft the report" }, true],
    ["the title typed back as it was", { title: "Draft report" }, false],
    ["the notes emptied", { description: "" }, true],
    ["another context chosen", { chosen: "work" }, true],
    ["a next action typed", { newAction: "Call Anna" }, true],
    ["only spaces typed as a next action", { newAction: "  " }, false],
  ])("%s: unsaved is %s", (_, changes, unsaved) => {
    expect(isUnsaved({ ...openDraft(item, null), ...changes })).toBe(unsaved);
  });

  test("opens with the title cut to its limit, no notes as empty text and the default context as null", () => {
    const draft = openDraft({ id: "b", title: "x".repeat(250), description: null }, undefined);
    expect([draft.title.length, draft.description, draft.chosen]).toEqual([200, "", null]);
    expect(isUnsaved(draft)).toBe(false);
    expect(isUnsaved(null)).toBe(false);
  });
});
