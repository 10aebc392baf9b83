// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { defaultSnapshot } from "../lib/snapshot.js";
import { installFakeBridge } from "../testing/fake_bridge.js";
import { render } from "../testing/render.jsx";
import { typeInto } from "../testing/typing.js";
import { ENTRIES } from "./entries.js";
import { WheelPage, WheelRoot } from "./WheelPage.jsx";

const ID = "7d1c2a5e-0b4f-4a8e-9a57-3f1de8a0c001";
const OTHER = "7d1c2a5e-0b4f-4a8e-9a57-3f1de8a0c002";
const OPENED = { itemId: ID, x: 150, y: 24, up: false };

const action = (id, done = false) => ({ id, text: `Action ${id}`, done, rank: id });
const item = (id = ID, extra = {}) => ({ id, title: "Call the bank", notes: [], actions: [], ...extra });

// A host that answers at once: `snapshot` with the test's items, `fails`
// rejects the named commands with a text, every other command gives null.
function mount({ items = [item()], fails = {}, page = <WheelPage /> } = {}) {
  const host = { items, fails };
  const bridge = installFakeBridge({
    answer: (name) => {
      if (host.fails[name]) throw host.fails[name];
      return name === "snapshot" ? { ...defaultSnapshot, items: host.items } : null;
    },
  });
  const view = render(page);
  const settle = () => act(async () => {});
  const open = async (payload = OPENED) => {
    bridge.fire("wheel-open", payload);
    await settle();
  };
  // What the page draws: a closed wheel keeps its ring laid out, hidden.
  const shown = () => view.container.querySelector(":scope > div:not(.invisible)");
  const buttons = () => [...(shown()?.querySelectorAll("button[data-entry]") ?? [])];
  const button = (label) => view.container.querySelector(`[aria-label="${label}"]`);
  const clickAt = async (x, y, detail = 1) => {
    const surface = view.container.firstElementChild;
    act(() => surface.dispatchEvent(new MouseEvent("click", { bubbles: true, clientX: x, clientY: y, detail })));
    await settle();
  };
  return { host, bridge, view, settle, open, shown, buttons, button, clickAt };
}

// Enter in a field, as the keyboard sends it.
const pressEnter = (element) =>
  act(() => element.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));

afterEach(() => {
  delete window.__TOVLANE__;
  document.body.replaceChildren();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("opening", () => {
  test("a wheel-open draws the seven entries in position order, named by their labels", async () => {
    const wheel = mount();
    expect(wheel.view.container.innerHTML).toBe("");
    await wheel.open();
    expect(wheel.buttons().map((button) => button.getAttribute("aria-label"))).toEqual(ENTRIES.map((entry) => entry.label));
    // The pointer is taken to be at the centre: nothing is pointed at.
    expect(wheel.view.container.querySelector('[role="status"]')).toBeNull();
  });

  test.each([
    ["null", null],
    ["a list", [ID, 150, 24, false]],
    ["no itemId", { x: 150, y: 24, up: false }],
    ["itemId a number", { ...OPENED, itemId: 7 }],
    ["x a text", { ...OPENED, x: "150" }],
    ["y not finite", { ...OPENED, y: Number.NaN }],
    ["up missing", { itemId: ID, x: 150, y: 24 }],
    ["up a number", { ...OPENED, up: 1 }],
  ])("a wheel-open with %s is ignored", async (_, payload) => {
    const wheel = mount();
    await wheel.open(payload);
    expect(wheel.buttons()).toHaveLength(0);
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([]);
  });

  test.each([
    ["null", null],
    ["one number", [150]],
    ["three numbers", [150, 40, 1]],
    ["a text", ["150", 40]],
    ["an object", { x: 150, y: 40 }],
  ])("a wheel-pointer-at of %s counts as no pointer: the wheel closes with refocus", async (_, payload) => {
    const wheel = mount();
    await wheel.open();
    wheel.bridge.fire("wheel-pointer-at", payload);
    await wheel.settle();
    expect(wheel.buttons()).toHaveLength(0);
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([{ refocus: true }]);
  });

  test("a pointed entry is highlighted and labelled; an unavailable one only labelled", async () => {
    const wheel = mount({ items: [item(ID, { actions: [action("a")] })] });
    await wheel.open();
    wheel.bridge.fire("wheel-pointer-at", [150 + 60, 24 + 10]); // towards "Complete"
    expect(wheel.button("Complete").className).toMatch(/\bbg-orange-500\b/);
    expect(wheel.view.container.querySelector('[role="status"]').textContent).toBe("Complete");

    wheel.bridge.fire("wheel-pointer-at", [150 + 30, 24 + 52]); // 60°: "Choose the next action"
    const choose = wheel.button("Choose the next action");
    expect(choose.getAttribute("aria-disabled")).toBe("true");
    expect(choose.className).not.toMatch(/\bbg-orange-500\b/);
    expect(choose.className).toMatch(/\bopacity-40\b/);
    expect(wheel.view.container.querySelector('[role="status"]').textContent).toBe("Choose the next action");
  });
});

describe("an item that is no longer in the snapshot", () => {
  test("the snapshot read after opening lacks the item: closed with refocus", async () => {
    const wheel = mount({ items: [item(OTHER)] });
    await wheel.open();
    expect(wheel.bridge.argsOf("snapshot").length).toBe(2); // at mount, and on opening
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([{ refocus: true }]);
  });

  test("the item leaves on a later items-changed, with a sub-panel open", async () => {
    const wheel = mount();
    await wheel.open();
    await wheel.clickAt(150 - 60, 24 + 5); // "Add a note"
    expect(wheel.view.container.querySelector('[role="dialog"]')).not.toBeNull();
    wheel.host.items = [];
    wheel.bridge.fire("items-changed");
    await wheel.settle();
    expect(wheel.shown()).toBeNull();
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([{ refocus: true }]);
  });

  test("an item that arrives with the read on opening is drawn, not closed", async () => {
    const wheel = mount({ items: [] });
    await wheel.settle();
    wheel.host.items = [item()];
    await wheel.open();
    expect(wheel.buttons()).toHaveLength(7);
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([]);
  });
});

describe("clicks", () => {
  test("a click made by the keyboard activates the focused entry, not the sector of 0, 0", async () => {
    const wheel = mount();
    await wheel.open();
    const snooze = wheel.button("Snooze");
    snooze.focus();
    act(() => snooze.click()); // Enter or Space on a button: detail 0, at 0, 0
    await wheel.settle();
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([]);
    expect(wheel.view.container.querySelector('[role="dialog"]').getAttribute("aria-label")).toBe("Snooze");
  });

  test("a click beyond 120 px closes with refocus; a click in the dead zone does nothing", async () => {
    const wheel = mount();
    await wheel.open();
    await wheel.clickAt(150 + 5, 24 + 5);
    expect(wheel.buttons()).toHaveLength(7);
    await wheel.clickAt(150, 24 + 121);
    expect(wheel.buttons()).toHaveLength(0);
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([{ refocus: true }]);
  });

  test("Complete: item-completed with id and title after complete_item succeeds, then closed", async () => {
    const wheel = mount();
    await wheel.open();
    await wheel.clickAt(150 + 50, 24 + 3);
    expect(wheel.bridge.argsOf("complete_item")).toEqual([{ id: ID }]);
    expect(wheel.bridge.emitted).toEqual([["item-completed", { id: ID, title: "Call the bank" }]]);
    expect(wheel.bridge.calls.map(([name]) => name).slice(-2)).toEqual(["complete_item", "close_wheel"]);
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([{ refocus: true }]);
  });

  test("a failed complete_item emits nothing and the wheel stays", async () => {
    const wheel = mount({ fails: { complete_item: "The item was not found." } });
    await wheel.open();
    await wheel.clickAt(150 + 50, 24 + 3);
    expect(wheel.bridge.emitted).toEqual([]);
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([]);
    expect(wheel.buttons()).toHaveLength(7);
  });

  test("Next action done sends the item's next action, then closes", async () => {
    const wheel = mount({ items: [item(ID, { actions: [action("a", true), action("b"), action("c")] })] });
    await wheel.open();
    await wheel.clickAt(150 + 52, 24 + 30); // about 30°
    expect(wheel.bridge.argsOf("set_action_done")).toEqual([{ id: ID, actionId: "b", done: true }]);
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([{ refocus: true }]);
  });
});

describe("closing", () => {
  test("the drawing goes at once; close_wheel is sent without waiting for its reply", async () => {
    const wheel = mount();
    await wheel.open();
    window.__TOVLANE__.invoke = vi.fn(() => new Promise(() => {}));
    act(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(wheel.shown()).toBeNull();
    expect(window.__TOVLANE__.invoke).toHaveBeenCalledWith("close_wheel", { refocus: true });
  });

  test("wheel-focus false closes without refocus; true is ignored", async () => {
    const wheel = mount();
    await wheel.open();
    wheel.bridge.fire("wheel-focus", true);
    expect(wheel.buttons()).toHaveLength(7);
    wheel.bridge.fire("wheel-focus", false);
    expect(wheel.buttons()).toHaveLength(0);
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([{ refocus: false }]);
  });

  // WebKit keeps memory for every new set of buttons it lays out: the ring
  // must not be made anew for each opening.
  test("a closed wheel keeps its ring hidden, and the next opening shows the same buttons", async () => {
    const wheel = mount();
    await wheel.open();
    const first = wheel.buttons();
    wheel.bridge.fire("wheel-pointer-at", null);
    await wheel.settle();
    expect(wheel.shown()).toBeNull();
    expect(first.every((button) => button.isConnected && button.closest(".invisible") !== null)).toBe(true);
    expect(wheel.view.container.querySelector('[role="status"]')).toBeNull();
    await wheel.open({ ...OPENED, x: 170 });
    const again = wheel.buttons();
    expect(again).toHaveLength(7);
    expect(again.every((button, position) => button === first[position])).toBe(true);
  });

  // The page lives as long as the app: whatever an opening adds must go
  // with its closing.
  test("openings and closings leave one listener for each event, host and window alike", async () => {
    const windowListeners = new Map();
    const count = (type, step) => windowListeners.set(type, (windowListeners.get(type) ?? 0) + step);
    const add = window.addEventListener.bind(window);
    const remove = window.removeEventListener.bind(window);
    vi.spyOn(window, "addEventListener").mockImplementation((type, ...rest) => {
      count(type, 1);
      add(type, ...rest);
    });
    vi.spyOn(window, "removeEventListener").mockImplementation((type, ...rest) => {
      count(type, -1);
      remove(type, ...rest);
    });
    const wheel = mount();
    for (const closing of ["wheel-pointer-at", "wheel-focus", "wheel-pointer-at", "wheel-focus"]) {
      await wheel.open();
      expect(wheel.buttons()).toHaveLength(7);
      wheel.bridge.fire(closing, closing === "wheel-focus" ? false : null);
      await wheel.settle();
      expect(wheel.buttons()).toHaveLength(0);
    }
    for (const name of ["wheel-open", "wheel-pointer-at", "wheel-focus", "items-changed"])
      expect(wheel.bridge.listening(name), name).toBe(1);
    expect(Object.fromEntries(windowListeners)).toEqual({ keydown: 1, mousemove: 1 });
  });

  test("a failing drawing closes the wheel with refocus, and the next opening draws again", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const wheel = mount({ page: <WheelRoot /> });
    await wheel.open();
    wheel.host.items = [item(ID, { actions: [null] })]; // reading the actions throws
    wheel.bridge.fire("items-changed");
    await wheel.settle();
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([{ refocus: true }]);
    expect(wheel.buttons()).toHaveLength(0);

    wheel.host.items = [item()];
    wheel.bridge.fire("items-changed");
    await wheel.settle();
    await wheel.open();
    expect(wheel.buttons()).toHaveLength(7);
  });
});

describe("sub-panels", () => {
  async function openSubPanel(label, options) {
    const wheel = mount(options);
    await wheel.open();
    const entry = wheel.button(label);
    entry.focus();
    act(() => entry.click());
    await wheel.settle();
    return wheel;
  }

  test("note: Enter adds the note and empties the field; a refusal keeps the text", async () => {
    const wheel = await openSubPanel("Add a note");
    const field = document.activeElement;
    expect(field.getAttribute("placeholder")).toBe("Add a note…");

    typeInto(field, "   ");
    pressEnter(field);
    await wheel.settle();
    expect(wheel.bridge.argsOf("add_note")).toEqual([]);

    typeInto(field, " Ring before noon ");
    pressEnter(field);
    await wheel.settle();
    expect(wheel.bridge.argsOf("add_note")).toEqual([{ id: ID, text: " Ring before noon " }]);
    expect(field.value).toBe("");

    wheel.host.fails.add_note = "The note is too long.";
    typeInto(field, "Second");
    pressEnter(field);
    await wheel.settle();
    expect(field.value).toBe("Second");
    expect(wheel.view.container.querySelector('[role="dialog"]')).not.toBeNull();
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([]);
  });

  test.each([
    ["Add a note", 2000],
    ["Add an action", 200],
    ["New next action", 200],
  ])("%s: the field stops at %d UTF-16 units", async (label, limit) => {
    const wheel = await openSubPanel(label);
    const field = document.activeElement;
    typeInto(field, `${"x".repeat(limit - 1)}😀`);
    expect(field.value).toBe("x".repeat(limit - 1));
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([]);
  });

  test("next: the new next action closes the wheel once it succeeds", async () => {
    const wheel = await openSubPanel("New next action");
    typeInto(document.activeElement, "Find the form");
    pressEnter(document.activeElement);
    await wheel.settle();
    expect(wheel.bridge.argsOf("add_next_action")).toEqual([{ id: ID, text: "Find the form" }]);
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([{ refocus: true }]);
  });

  test("choose: every open action but the next one is a choice", async () => {
    const actions = [action("a", true), action("b"), action("c"), action("d")];
    const wheel = await openSubPanel("Choose the next action", { items: [item(ID, { actions })] });
    const dialog = wheel.view.container.querySelector('[role="dialog"]');
    expect([...dialog.querySelectorAll("li")].map((row) => row.textContent)).toEqual(["Action b", "Action c", "Action d"]);
    const choices = [...dialog.querySelectorAll("button")];
    expect(choices.map((choice) => choice.textContent)).toEqual(["Action c", "Action d"]);
    act(() => choices[1].click());
    await wheel.settle();
    expect(wheel.bridge.argsOf("make_next_action")).toEqual([{ id: ID, actionId: "d" }]);
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([{ refocus: true }]);
  });

  test("a pointer leaving the window keeps a sub-panel; a new wheel-open drops it", async () => {
    const wheel = await openSubPanel("Add an action", { items: [item(), item(OTHER)] });
    wheel.bridge.fire("wheel-pointer-at", null);
    await wheel.settle();
    expect(wheel.view.container.querySelector('[role="dialog"]')).not.toBeNull();

    await wheel.open({ ...OPENED, itemId: OTHER });
    expect(wheel.view.container.querySelector('[role="dialog"]')).toBeNull();
    expect(wheel.buttons()).toHaveLength(7);
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([]);
  });
});

describe("snooze", () => {
  async function openSnooze(now) {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(now);
    const wheel = mount();
    await wheel.open();
    act(() => wheel.button("Snooze").click());
    await wheel.settle();
    const dialog = () => wheel.view.container.querySelector('[role="dialog"]');
    const choice = (text) => [...dialog().querySelectorAll("button")].find((button) => button.textContent === text);
    return { ...wheel, dialog, choice };
  }

  test("the presets are those of the moment it opened, however long it stays open", async () => {
    const wheel = await openSnooze(new Date(2026, 0, 7, 14, 20, 30));
    vi.setSystemTime(new Date(2026, 0, 8, 10, 0));
    const labels = [...wheel.dialog().querySelectorAll("button")].map((button) => button.textContent);
    expect(labels).toEqual(["Later 17:20", "Tomorrow 09:00", "Mon 09:00", "Pick…"]);
    act(() => wheel.choice("Tomorrow 09:00").click());
    await wheel.settle();
    expect(wheel.bridge.argsOf("snooze_item")).toEqual([{ id: ID, until: new Date(2026, 0, 8, 9, 0).toISOString() }]);
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([{ refocus: true }]);
  });

  test("Pick…: starts at tomorrow 09:00; the minute it opened and earlier are refused", async () => {
    const wheel = await openSnooze(new Date(2026, 0, 7, 14, 20, 30));
    act(() => wheel.choice("Pick…").click());
    const field = wheel.dialog().querySelector('input[type="datetime-local"]');
    expect(field.value).toBe("2026-01-08T09:00");
    expect(field.getAttribute("min")).toBe("2026-01-07T14:20");
    expect(wheel.choice("Snooze").disabled).toBe(false);

    for (const refused of ["2026-01-07T14:20", "2026-01-07T09:00", ""]) {
      typeInto(field, refused);
      expect(wheel.choice("Snooze").disabled, refused).toBe(true);
      pressEnter(field);
      await wheel.settle();
    }
    expect(wheel.bridge.argsOf("snooze_item")).toEqual([]);

    typeInto(field, "2026-01-07T14:21");
    pressEnter(field);
    await wheel.settle();
    expect(wheel.bridge.argsOf("snooze_item")).toEqual([{ id: ID, until: new Date(2026, 0, 7, 14, 21).toISOString() }]);
  });

  test("a refused snooze leaves the sub-panel open", async () => {
    const wheel = await openSnooze(new Date(2026, 0, 7, 14, 20, 30));
    wheel.host.fails.snooze_item = "The item was not found.";
    act(() => wheel.choice("Mon 09:00").click());
    await wheel.settle();
    expect(wheel.dialog()).not.toBeNull();
    expect(wheel.bridge.argsOf("close_wheel")).toEqual([]);
  });
});
