// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, test, vi } from "vitest";
import { activeContextView, defaultSnapshot, snapshotFrom, useSnapshot } from "./snapshot.js";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const item = (id, extra = {}) => ({ id, title: id, description: null, snoozedUntil: null, pinned: false, ...extra });
const reply = (extra = {}) => ({ ...defaultSnapshot, items: [item("a")], contexts: [{ id: null, name: "Default" }], ...extra });

describe("snapshotFrom keeps malformed replies out", () => {
  test.each([
    ["null", null],
    ["a text", "snapshot"],
    ["a list", []],
    ["items missing", { ...reply(), items: undefined }],
    ["items not a list", reply({ items: { 0: item("a") } })],
    ["snoozed missing", { ...reply(), snoozed: undefined }],
    ["contexts null", reply({ contexts: null })],
    ["newItems missing", { ...reply(), newItems: undefined }],
    ["newItems a list", reply({ newItems: [] })],
    ["an item that is not an object", reply({ items: [item("a"), "b"] })],
    ["an item whose actions are not a list", reply({ items: [item("a", { actions: "x" })] })],
  ])("%s", (_, value) => {
    expect(snapshotFrom(value)).toBeNull();
  });

  test("missing notes and actions read as empty", () => {
    const snapshot = snapshotFrom(reply({ snoozed: [item("s", { notes: null })] }));
    expect(snapshot.items[0]).toMatchObject({ notes: [], actions: [] });
    expect(snapshot.snoozed[0]).toMatchObject({ notes: [], actions: [] });
  });
});

// A bridge whose snapshot replies the test hands out one by one.
function scriptedBridge() {
  const pending = [];
  const handlers = new Map();
  const unsubscribed = [];
  window.__TOVLANE__ = {
    invoke: (name) => {
      expect(name).toBe("snapshot");
      return new Promise((resolve, reject) => pending.push({ resolve, reject }));
    },
    listen: (name, handler) => {
      handlers.set(name, handler);
      return Promise.resolve(() => unsubscribed.push(name));
    },
    emit: () => Promise.resolve(),
  };
  return {
    pending,
    unsubscribed,
    fire: (name) => act(() => handlers.get(name)({ event: name, id: 1, payload: null })),
    answer: (value) => act(async () => pending.shift().resolve(value)),
    fail: (text) => act(async () => pending.shift().reject(text)),
  };
}

function renderHook() {
  const seen = { current: undefined };
  function Probe() {
    seen.current = useSnapshot();
    return null;
  }
  const container = document.createElement("div");
  const root = createRoot(container);
  act(() => root.render(<Probe />));
  return { seen, unmount: () => act(() => root.unmount()) };
}

describe("useSnapshot", () => {
  afterEach(() => {
    delete window.__TOVLANE__;
    vi.restoreAllMocks();
  });

  test("holds the default snapshot, reads at mount and again on each items-changed", async () => {
    const bridge = scriptedBridge();
    const { seen, unmount } = renderHook();
    expect(seen.current.snapshot).toBe(defaultSnapshot);
    expect(bridge.pending).toHaveLength(1);

    await bridge.answer(reply());
    expect(seen.current.snapshot.items.map((i) => i.id)).toEqual(["a"]);

    bridge.fire("items-changed");
    bridge.fire("items-changed");
    expect(bridge.pending).toHaveLength(2);
    await bridge.answer(reply({ items: [item("b")] }));
    await bridge.answer(reply({ items: [item("c")] }));
    expect(seen.current.snapshot.items.map((i) => i.id)).toEqual(["c"]);

    unmount();
    await act(async () => {});
    expect(bridge.unsubscribed).toEqual(["items-changed"]);
  });

  test("a failed or malformed read keeps the state and leaves no unhandled rejection", async () => {
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    try {
      const bridge = scriptedBridge();
      const { seen } = renderHook();
      await bridge.fail("The list could not be read.");
      expect(seen.current.snapshot).toBe(defaultSnapshot);

      bridge.fire("items-changed");
      await bridge.answer(reply());
      const good = seen.current.snapshot;

      for (const bad of [{ items: "x" }, null, { ...reply(), newItems: null }]) {
        bridge.fire("items-changed");
        await bridge.answer(bad);
        expect(seen.current.snapshot).toBe(good);
      }
      bridge.fire("items-changed");
      await bridge.fail("poisoned lock: another task failed inside");
      expect(seen.current.snapshot).toBe(good);
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(unhandled).not.toHaveBeenCalled();
    } finally {
      process.off("unhandledRejection", unhandled);
    }
  });

  test("setSnapshot replaces the copy until the next read", async () => {
    const bridge = scriptedBridge();
    const { seen } = renderHook();
    await bridge.answer(reply());
    act(() => seen.current.setSnapshot(reply({ items: [item("moved")] })));
    expect(seen.current.snapshot.items[0].id).toBe("moved");
    bridge.fire("items-changed");
    await bridge.answer(reply({ items: [item("host")] }));
    expect(seen.current.snapshot.items[0].id).toBe("host");
  });

  test("without a bridge the page keeps the default snapshot", async () => {
    const { seen } = renderHook();
    await act(async () => {});
    expect(seen.current.snapshot).toBe(defaultSnapshot);
  });
});

describe("activeContextView", () => {
  const contexts = [
    { id: null, name: "Default" },
    { id: "w", name: "Work" },
  ];
  test.each([
    ["the default snapshot has none", defaultSnapshot, undefined],
    ["null finds the default context", { ...defaultSnapshot, contexts, activeContextId: null }, "Default"],
    ["an id finds its context", { ...defaultSnapshot, contexts, activeContextId: "w" }, "Work"],
    ["an unknown id finds none", { ...defaultSnapshot, contexts, activeContextId: "x" }, undefined],
  ])("%s", (_, snapshot, name) => {
    expect(activeContextView(snapshot)?.name).toBe(name);
  });
});
