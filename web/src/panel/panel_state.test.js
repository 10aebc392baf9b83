import { describe, expect, test } from "vitest";
import {
  captionCount,
  glanceRows,
  initialPanelState,
  mayNudge,
  panelReducer,
  settle,
  showsAddField,
} from "./panel_state.js";

const state = (overrides = {}) => ({ ...initialPanelState(false), ...overrides });
const run = (from, ...types) =>
  types.reduce((current, type) => panelReducer(current, typeof type === "string" ? { type } : type), from);

describe("settle", () => {
  test.each([
    ["minimal with pins opens the glance, even with the pointer inside", { mode: "minimal", hasPins: true, pointerInside: true }, "glance"],
    ["the pointer holds a pinless glance", { mode: "glance", pointerInside: true }, "glance"],
    ["editing holds it", { mode: "glance", editing: true }, "glance"],
    ["a nudge holds it", { mode: "glance", nudging: true }, "glance"],
    ["the wheel holds it", { mode: "topTen", hasPins: true, wheelOpen: true }, "topTen"],
    ["a pinless glance falls back to the dot", { mode: "glance" }, "minimal"],
    ["top ten with pins falls back to the glance", { mode: "topTen", hasPins: true }, "glance"],
    ["top ten without pins stays", { mode: "topTen" }, "topTen"],
    ["the dot stays the dot", { mode: "minimal" }, "minimal"],
    ["a glance with pins stays", { mode: "glance", hasPins: true }, "glance"],
  ])("%s", (_, from, mode) => {
    expect(settle(state(from)).mode).toBe(mode);
  });
});

describe("panelReducer", () => {
  test.each([
    ["pointer entering opens the dot", state(), ["pointerEntered"], { mode: "glance", pointerInside: true }],
    ["pointer leaving a pinless glance gives the dot", state({ mode: "glance", pointerInside: true }), ["pointerLeft"], { mode: "minimal", pointerInside: false }],
    ["pointer leaving keeps a pinned glance", state({ mode: "glance", hasPins: true, pointerInside: true }), ["pointerLeft"], { mode: "glance" }],
    ["show more from the glance", state({ mode: "glance" }), ["showMore"], { mode: "topTen" }],
    ["show more from the dot does nothing", state(), ["showMore"], { mode: "minimal" }],
    ["pointer leaving top ten with pins", state({ mode: "topTen", hasPins: true, pointerInside: true }), ["pointerLeft"], { mode: "glance" }],
    ["pointer leaving top ten without pins keeps it", state({ mode: "topTen", pointerInside: true }), ["pointerLeft"], { mode: "topTen" }],
    ["focus lost in top ten rests at once, pointer or not", state({ mode: "topTen", pointerInside: true, editing: true }), ["focusLost"], { mode: "minimal", editing: false, pointerInside: true }],
    ["focus lost in the glance settles", state({ mode: "glance", editing: true }), ["focusLost"], { mode: "minimal", editing: false }],
    ["focus lost while the wheel shows changes nothing", state({ mode: "topTen", wheelOpen: true, editing: true }), ["focusLost"], { mode: "topTen", editing: true }],
    ["show less is refused while the wheel shows", state({ mode: "topTen", wheelOpen: true }), ["showLess"], { mode: "topTen" }],
    ["show less ends editing", state({ mode: "topTen", editing: true }), ["showLess"], { mode: "glance", editing: false }],
    ["the wheel closing settles", state({ mode: "glance", wheelOpen: true }), ["wheelClosed"], { mode: "minimal", wheelOpen: false }],
    ["editing ending settles", state({ mode: "glance", editing: true }), ["editingEnded"], { mode: "minimal" }],
    ["unsaved typing holds the top ten when the focus leaves the fields", state({ mode: "topTen", hasPins: true, editing: true, unsaved: true }), ["editingEnded", "pointerLeft"], { mode: "topTen", unsaved: true }],
    ["the typing saved, the top ten settles", state({ mode: "topTen", hasPins: true, unsaved: true }), [{ type: "unsavedChanged", unsaved: false }], { mode: "glance", unsaved: false }],
    ["a focus loss takes down a top ten that holds unsaved typing", state({ mode: "topTen", hasPins: true, unsaved: true }), ["focusLost"], { mode: "glance", unsaved: false }],
    ["show less drops the hold of unsaved typing", state({ mode: "topTen", unsaved: true }), ["showLess"], { mode: "glance", unsaved: false }],
    ["a nudge opens the dot and its end settles", state(), ["nudgeStarted"], { mode: "glance", nudging: true }],
    ["after the nudge the dot returns", state(), ["nudgeStarted", "nudgeEnded"], { mode: "minimal", nudging: false }],
    ["a pin arriving opens the dot at once", state(), [{ type: "pinsChanged", hasPins: true }], { mode: "glance", hasPins: true }],
    ["the last pin going keeps a glance the pointer holds", state({ mode: "glance", hasPins: true, pointerInside: true }), [{ type: "pinsChanged", hasPins: false }], { mode: "glance" }],
    ["the last pin going drops an idle glance", state({ mode: "glance", hasPins: true }), [{ type: "pinsChanged", hasPins: false }], { mode: "minimal" }],
    ["hiding clears editing and nudging, keeps the wheel", state({ mode: "glance", editing: true, nudging: true, wheelOpen: true, pointerInside: true }), ["toggleHidden"], { mode: "hidden", editing: false, nudging: false, wheelOpen: true, pointerInside: true }],
    ["showing again rests with clean flags", state({ mode: "hidden", hasPins: true, pointerInside: true, wheelOpen: true }), ["toggleHidden"], { mode: "glance", pointerInside: false, editing: false, nudging: false, wheelOpen: true }],
    ["pins change while hidden is only recorded", state({ mode: "hidden" }), [{ type: "pinsChanged", hasPins: true }], { mode: "hidden", hasPins: true }],
    ["the wheel shown while hidden is recorded, the mode stays", state({ mode: "hidden" }), ["wheelOpened"], { mode: "hidden", wheelOpen: true }],
    ["the wheel closing while hidden is recorded", state({ mode: "hidden", wheelOpen: true }), ["wheelClosed"], { mode: "hidden", wheelOpen: false }],
    ["a loss held while the wheel showed takes the top ten down when it closes", state({ mode: "topTen", wheelOpen: true, pointerInside: true, editing: true }), ["focusLost", "wheelClosed"], { mode: "minimal", wheelOpen: false, editing: false, lossHeld: false }],
    ["a held loss settles a glance when the wheel closes", state({ mode: "glance", wheelOpen: true, editing: true }), ["focusLost", "wheelClosed"], { mode: "minimal", editing: false }],
    ["the focus back before the wheel closes cancels the held loss", state({ mode: "topTen", wheelOpen: true }), ["focusLost", "focusGained", "wheelClosed"], { mode: "topTen", lossHeld: false }],
    ["hiding drops a held loss", state({ mode: "topTen", wheelOpen: true }), ["focusLost", "toggleHidden", "toggleHidden", "wheelClosed"], { mode: "minimal", lossHeld: false }],
  ])("%s", (_, from, transitions, expected) => {
    expect(run(from, ...transitions)).toMatchObject(expected);
  });

  test.each(["pointerEntered", "pointerLeft", "focusLost", "focusGained", "showMore", "editingStarted", "nudgeStarted"])(
    "hidden ignores %s",
    (type) => {
      const hidden = state({ mode: "hidden" });
      expect(panelReducer(hidden, { type })).toBe(hidden);
    },
  );

  // The pointer crossing the panel's edge sends "pointer" many times a
  // second: a transition that changes nothing must not draw the page again.
  test.each([
    ["the pointer entering again", state({ mode: "glance", pointerInside: true }), "pointerEntered"],
    ["the pointer leaving again", state({ mode: "glance", hasPins: true }), "pointerLeft"],
    ["editing starting again", state({ mode: "glance", editing: true }), "editingStarted"],
    ["editing ending again", state({ mode: "glance", hasPins: true }), "editingEnded"],
    ["the wheel opening again", state({ mode: "glance", wheelOpen: true }), "wheelOpened"],
    ["a nudge ending again", state({ mode: "minimal" }), "nudgeEnded"],
  ])("%s keeps the same state", (_, from, type) => {
    expect(panelReducer(from, { type })).toBe(from);
  });

  test("every transition gives a new state object, the old one untouched", () => {
    const before = state({ mode: "glance", pointerInside: true });
    const copy = { ...before };
    run(before, "pointerLeft");
    expect(before).toEqual(copy);
  });
});

describe("derived values", () => {
  test.each([
    [{ mode: "hidden" }, true, false],
    [{ mode: "minimal" }, false, true],
    [{ mode: "glance", pointerInside: true }, false, false],
    [{ mode: "glance", editing: true }, false, false],
    [{ mode: "glance", editing: true }, true, true],
  ])("mayNudge(%o, forced %s) is %s", (from, forced, expected) => {
    expect(mayNudge(state(from), forced)).toBe(expected);
  });

  test("the add field shows while the pointer is inside or a field is in use", () => {
    expect(showsAddField(state())).toBe(false);
    expect(showsAddField(state({ pointerInside: true }))).toBe(true);
    expect(showsAddField(state({ editing: true }))).toBe(true);
  });

  const open = (id, pinned = false) => ({ id, title: id, pinned, actions: [{ id: `${id}-a`, text: "do", done: false }] });
  const bare = (id, pinned = false) => ({ id, title: id, pinned, actions: [] });

  test("glance rows: the pinned items in order, else the first, else none", () => {
    expect(glanceRows([bare("a"), bare("b", true), bare("c"), bare("d", true)]).map((item) => item.id)).toEqual(["b", "d"]);
    expect(glanceRows([bare("a"), bare("b")]).map((item) => item.id)).toEqual(["a"]);
    expect(glanceRows([])).toEqual([]);
  });

  test("captions count open next actions; row 0 gives way to a banner", () => {
    const rows = [open("a", true), bare("b", true), open("c", true)];
    expect(captionCount(rows, false)).toBe(2);
    expect(captionCount(rows, true)).toBe(1);
    const done = { ...open("d"), actions: [{ id: "x", text: "done", done: true }] };
    expect(captionCount([done], false)).toBe(0);
  });
});
