// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { installFakeBridge } from "../testing/fake_bridge.js";
import { renderHook as renderTestHook } from "../testing/render.jsx";
import { activeContextView, defaultSnapshot, snapshotFrom, useSnapshot } from "./snapshot.js";

// The snapshot hook with a bridge whose replies the test hands out one by one.
function scriptedBridge() {
  const bridge = installFakeBridge();
  return { ...bridge, answer: bridge.answerNext, fail: bridge.failNext };
}

function renderHook() {
  const { result, unmount } = renderTestHook(useSnapshot);
  return { seen: result, unmount };
}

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

describe("useSnapshot", () => {
  afterEach(() => {
    delete window.__TOVLANE__;
    vi.restoreAllMocks();
  });

  test("every read is the snapshot command with an empty argument object", async () => {
    const bridge = scriptedBridge();
    renderHook();
    expect(bridge.calls).toEqual([["snapshot", {}]]);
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

  test("a reply to an older read that arrives last does not replace a newer one", async () => {
    const bridge = scriptedBridge();
    const { seen } = renderHook();
    bridge.fire("items-changed");
    expect(bridge.pending).toHaveLength(2);
    const [older, newer] = bridge.pending.splice(0, 2);
    await act(async () => newer.resolve(reply({ items: [item("new")] })));
    await act(async () => older.resolve(reply({ items: [item("old")] })));
    expect(seen.current.snapshot.items.map((i) => i.id)).toEqual(["new"]);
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
