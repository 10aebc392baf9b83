// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { render } from "../testing/render.jsx";
import { typeInto } from "../testing/typing.js";
import { NextActionEditor } from "./NextActionEditor.jsx";

const itemWith = (text) => ({ id: "item", title: "Draft report", actions: [{ id: "call", text, done: false }] });

let page;
afterEach(() => page?.unmount());

// The editor over an item whose only action reads `text`; `list(text)` plays
// the list's update arriving with the action's new text. `taken: false`
// plays a host that refuses every rename.
function editor(text, { taken = true } = {}) {
  const ops = {
    renameAction: vi.fn(async () => taken),
    moveAction: vi.fn(),
    actionDone: vi.fn(),
    removeAction: vi.fn(),
    addAction: vi.fn(),
  };
  const draw = (shown) => (
    <NextActionEditor item={itemWith(shown)} newAction="" onNewAction={() => {}} onActionAdded={() => {}} ops={ops} />
  );
  page = render(draw(text));
  const field = page.container.querySelector('input[aria-label="Next action"]');
  const addField = page.container.querySelector('input[aria-label="Add a next action"]');
  // Async acts: a rename's answer (a promise) is taken inside them.
  const press = (key) =>
    act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true })));
  const nextFrame = () => act(() => new Promise((resolve) => requestAnimationFrame(resolve)));
  return {
    field,
    press,
    nextFrame,
    focus: () => act(async () => field.focus()),
    leave: () => act(async () => addField.focus()),
    list: (shown) => page.rerender(draw(shown)),
    renames: () => ops.renameAction.mock.calls.map((call) => call[2]),
  };
}

// Types " back" after "Call Anna" and leaves with Enter: the rename is sent,
// the list's update for it not yet arrived.
async function savedBeforeTheListKnows(options) {
  const view = editor("Call Anna", options);
  await view.focus();
  typeInto(view.field, "Call Anna back");
  await view.press("Enter");
  expect(view.renames()).toEqual(["Call Anna back"]);
  return view;
}

describe("a next action's field", () => {
  test("Escape right after a save keeps the saved text, whenever the list's update arrives", async () => {
    for (const updateBeforeLeaving of [false, true]) {
      const view = await savedBeforeTheListKnows();
      await view.focus();
      await view.press("Escape");
      if (updateBeforeLeaving) await view.list("Call Anna back");
      await view.nextFrame();
      expect(view.field.value).toBe("Call Anna back");
      if (!updateBeforeLeaving) await view.list("Call Anna back");
      expect(view.field.value).toBe("Call Anna back");
      expect(view.renames(), "nothing saved over the new text").toEqual(["Call Anna back"]);
      page.unmount();
      page = null;
    }
  });

  test("typing during a save's round trip is kept when the list's update arrives, and saved on leaving", async () => {
    const view = await savedBeforeTheListKnows();
    await view.focus();
    typeInto(view.field, "Call Anna back today");
    await view.list("Call Anna back");
    expect(view.field.value).toBe("Call Anna back today");
    await view.leave();
    expect(view.renames()).toEqual(["Call Anna back", "Call Anna back today"]);
  });

  test("a rename made elsewhere shows in a field holding nothing unsaved; an emptied field goes back to it", async () => {
    const view = editor("Call Anna");
    await view.list("Ring Anna");
    expect(view.field.value).toBe("Ring Anna");
    await view.focus();
    typeInto(view.field, "  ");
    await view.leave();
    expect(view.field.value).toBe("Ring Anna");
    expect(view.renames()).toEqual([]);
  });

  test("a refused rename keeps the typed text to save again, and Escape goes back to the list's", async () => {
    const view = await savedBeforeTheListKnows({ taken: false });
    await view.focus();
    await view.leave();
    expect(view.renames(), "sent again on leaving").toEqual(["Call Anna back", "Call Anna back"]);
    await view.focus();
    await view.press("Escape");
    await view.nextFrame();
    expect(view.field.value).toBe("Call Anna");
  });
});
