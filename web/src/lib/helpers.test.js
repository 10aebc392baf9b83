import { describe, expect, test } from "vitest";
import { actionProgress, nextAction } from "./actions.js";
import { colourClass, colourClasses, colourNames } from "./colours.js";

const action = (text, done) => ({ id: text, text, rank: text, done });

describe("nextAction and actionProgress", () => {
  test.each([
    ["no actions", [], undefined, { position: 1, total: 0 }],
    ["first open action in list order", [action("a", true), action("b", false), action("c", false)], "b", { position: 2, total: 3 }],
    ["every action done", [action("a", true), action("b", true)], undefined, { position: 3, total: 2 }],
  ])("%s", (_, actions, next, progress) => {
    expect(nextAction({ actions })?.text).toBe(next);
    expect(actionProgress(actions)).toEqual(progress);
  });
});

describe("colours", () => {
  test("the palette order and each swatch class", () => {
    expect(colourNames).toEqual(["orange", "sky", "emerald", "violet", "rose", "amber", "slate"]);
    for (const name of colourNames) expect(colourClass(name)).toBe(`bg-${name}-400`);
  });

  test.each([[null], [undefined], ["purple"], ["Orange"], ["constructor"], ["toString"]])(
    "%j falls back to orange",
    (name) => {
      expect(colourClass(name)).toBe(colourClasses.orange.swatch);
    },
  );
});
