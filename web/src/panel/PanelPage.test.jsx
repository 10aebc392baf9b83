// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { installFakeBridge } from "../testing/fake_bridge.js";
import { render } from "../testing/render.jsx";
import { typeInto } from "../testing/typing.js";
import { PanelPage } from "./PanelPage.jsx";
import { UndoOffer } from "./undo_offer.js";

// A glance that fails to draw while `failing.now` is set.
const failing = vi.hoisted(() => ({ now: false }));
vi.mock("./GlanceView.jsx", async (original) => {
  const { GlanceView } = await original();
  return {
    GlanceView: (props) => {
      if (failing.now) throw new Error("drawing failed");
      return GlanceView(props);
    },
  };
});

const base = {
  items: [],
  snoozed: [],
  completedCount: 0,
  contexts: [{ id: null, name: "Home", colour: "orange" }],
  activeContextId: null,
  switchedByHand: false,
  newItems: { placement: "bottom", pinned: false },
};
const item = (id, extra = {}) => ({ id, title: `Item ${id}`, pinned: true, actions: [], notes: [], ...extra });

let bridge;
let current;
let page;

function start(snapshot, answers = {}) {
  current = snapshot;
  bridge = installFakeBridge({
    answer: (name, args) => {
      if (name === "snapshot") return current;
      if (name in answers) return answers[name](args);
      return null;
    },
  });
  page = render(<PanelPage />);
}

const flush = () => act(async () => {});
const lastMode = () => bridge.argsOf("set_mode").at(-1);

beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
afterEach(() => {
  page?.unmount();
  bridge?.uninstall();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("the panel page", () => {
  test("a drawing that fails shows the dot, sized as the dot, and tries again with the next snapshot", async () => {
    failing.now = true;
    start({ ...base, items: [item("a")] });
    await flush();
    expect(page.container.querySelector("[data-items]")?.getAttribute("data-items")).toBe("1");
    expect(lastMode()).toMatchObject({ mode: "minimal" });

    failing.now = false;
    current = { ...base, items: [item("a"), item("b")] };
    await bridge.fire("items-changed");
    await flush();
    expect(page.container.textContent).toContain("Item a");
    expect(lastMode()).toMatchObject({ mode: "glance", rows: 2 });
  });

  // The host shows the window on the first report and may tell the pointer
  // over it at once: the page must be listening by then.
  test("the first mode report goes once the page listens to the host's events", async () => {
    let listening = null;
    start({ ...base, items: [item("a")] }, {
      set_mode: () => {
        listening ??= ["pointer", "pointer-at", "toggle-hidden", "panel-focus"].map((name) => bridge.listening(name));
        return null;
      },
    });
    await flush();
    expect(listening).toEqual([1, 1, 1, 1]);
  });

  test("a snapshot the views cannot draw is passed over; the last one stays", async () => {
    start({ ...base, items: [item("a")] });
    await flush();
    current = { ...base, items: [item("b", { actions: [null] })] };
    await bridge.fire("items-changed");
    await flush();
    expect(page.container.textContent).toContain("Item a");
    expect(lastMode()).toMatchObject({ mode: "glance", rows: 1 });
  });

  test("events whose payload is not of their form are ignored", async () => {
    start({ ...base, items: [item("a")] });
    await flush();
    const calls = bridge.calls.length;
    for (const [name, payload] of [
      ["item-completed", { id: 7, title: "x" }],
      ["item-completed", null],
      ["pointer", "yes"],
      ["wheel-shown", 1],
      ["nudge-due", {}],
      ["pointer-at", [1]],
      ["grows-up", "true"],
    ]) {
      await bridge.fire(name, payload);
    }
    await flush();
    expect(page.container.textContent).not.toContain("Undo");
    expect(bridge.calls.slice(calls)).toEqual([]);
  });

  test("a refused add keeps the typed text and shows no notice; a later one shows the position", async () => {
    let refuse = true;
    start({ ...base, items: [item("a"), item("b", { pinned: false })] }, {
      add_item: () => {
        if (refuse) throw "a title is at most 200 characters";
        return "new-id";
      },
    });
    await flush();
    await bridge.fire("pointer", true);
    const field = page.container.querySelector('input[aria-label="Add an item"]');
    const type = (text) =>
      act(() => {
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
        setter.call(field, text);
        field.dispatchEvent(new Event("input", { bubbles: true }));
      });
    const enter = () =>
      act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await type("Buy milk");
    await enter();
    expect(field.value).toBe("Buy milk");
    expect(page.container.textContent).not.toContain("Added as");

    refuse = false;
    await enter();
    expect(field.value).toBe("");
    expect(page.container.textContent).toContain("Added as #3");
  });

  test("a title typed on while the add before it is answered stays in the field, without the one added", async () => {
    let answerAdd;
    start({ ...base, items: [item("a")] }, { add_item: () => new Promise((resolve) => (answerAdd = resolve)) });
    await flush();
    await bridge.fire("pointer", true);
    const field = page.container.querySelector('input[aria-label="Add an item"]');
    typeInto(field, "Buy milk");
    await act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    typeInto(field, "Buy milkCall A");
    await act(async () => answerAdd("new-id"));
    expect(field.value).toBe("Call A");
    expect(bridge.argsOf("add_item").map((args) => args.title)).toEqual(["Buy milk"]);
  });
});

describe("UndoOffer", () => {
  test("an offer lasts six seconds; take reopens once; withdraw clears only its own item", () => {
    vi.useFakeTimers();
    const published = [];
    const reopened = [];
    const offer = new UndoOffer(
      (value) => published.push(value),
      (id) => {
        reopened.push(id);
        return Promise.resolve();
      },
    );
    offer.offer({ id: "a", title: "A" });
    vi.advanceTimersByTime(5999);
    offer.take();
    offer.take();
    expect(reopened).toEqual(["a"]);

    offer.offer({ id: "b", title: "B" });
    offer.withdraw("a");
    vi.advanceTimersByTime(6000);
    offer.take();
    expect(reopened).toEqual(["a"]);
    expect(published.at(-1)).toBe(null);

    offer.offer({ id: "c", title: "C" });
    offer.offer({ id: "d", title: "D" });
    vi.advanceTimersByTime(3000);
    offer.withdraw("c");
    offer.take();
    expect(reopened).toEqual(["a", "d"]);
    offer.dispose();
  });
});
