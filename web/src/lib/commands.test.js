import { afterEach, describe, expect, test } from "vitest";
import * as commands from "./commands.js";
import { emitItemCompleted, onItemCompleted } from "./events.js";
import { invoke, startDragging } from "./ipc.js";

// A bridge that records every call and answers as told.
function recordingBridge(answer = () => Promise.resolve("reply")) {
  const calls = [];
  const listeners = [];
  globalThis.window = {
    __TOVLANE__: {
      invoke: (name, args) => {
        calls.push([name, args]);
        return answer(name, args);
      },
      emit: (name, payload) => {
        calls.push([name, payload]);
        return Promise.resolve();
      },
      listen: (name, handler) => {
        listeners.push([name, handler]);
        return Promise.resolve(() => {});
      },
    },
  };
  return { calls, listeners };
}

const ID = "4f8a3c1e-2b7d-4e55-9a10-0c6b8d2e7f31";
const ACTION = "0d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6";
const CONTEXT = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";
const schedule = [{ days: ["mon"], start: "09:00", end: "17:00" }];
const newItems = { placement: "top", pinned: true };

// One hour ahead of UTC in January; set before the table below makes its dates.
process.env.TZ = "Europe/Paris";

afterEach(() => {
  delete globalThis.window;
});

describe("each wrapper sends its command with exactly its arguments", () => {
  test.each([
    ["snapshot", [], "snapshot", {}],
    ["addItem", ["Buy milk"], "add_item", { title: "Buy milk", description: null }],
    ["addItem", ["Buy milk", "two litres"], "add_item", { title: "Buy milk", description: "two litres" }],
    ["retitleItem", [ID, "New"], "retitle_item", { id: ID, title: "New" }],
    ["describeItem", [ID, null], "describe_item", { id: ID, description: null }],
    ["moveItem", [ID, 0], "move_item", { id: ID, index: 0 }],
    ["moveItemToContext", [ID, null], "move_item_to_context", { id: ID, contextId: null }],
    ["snoozeItem", [ID, new Date(2026, 0, 5, 9, 0)], "snooze_item", { id: ID, until: "2026-01-05T08:00:00.000Z" }],
    ["unsnoozeItem", [ID], "unsnooze_item", { id: ID }],
    ["addNote", [ID, "note"], "add_note", { id: ID, text: "note" }],
    ["addAction", [ID, "call"], "add_action", { id: ID, text: "call" }],
    ["addNextAction", [ID, "call"], "add_next_action", { id: ID, text: "call" }],
    ["makeNextAction", [ID, ACTION], "make_next_action", { id: ID, actionId: ACTION }],
    ["openWheel", [ID, 12, 34.5], "open_wheel", { id: ID, x: 12, y: 34.5 }],
    ["closeWheel", [true], "close_wheel", { refocus: true }],
    ["renameAction", [ID, ACTION, "ring"], "rename_action", { id: ID, actionId: ACTION, text: "ring" }],
    ["setActionDone", [ID, ACTION, false], "set_action_done", { id: ID, actionId: ACTION, done: false }],
    ["moveAction", [ID, ACTION, 2], "move_action", { id: ID, actionId: ACTION, index: 2 }],
    ["removeAction", [ID, ACTION], "remove_action", { id: ID, actionId: ACTION }],
    ["pinItem", [ID, true], "pin_item", { id: ID, pinned: true }],
    ["completeItem", [ID], "complete_item", { id: ID }],
    ["reopenItem", [ID], "reopen_item", { id: ID }],
    ["completedItems", [], "completed_items", {}],
    ["removeItem", [ID], "remove_item", { id: ID }],
    ["switchContext", [null], "switch_context", { contextId: null }],
    ["createContext", ["Work"], "create_context", { name: "Work" }],
    ["renameContext", [CONTEXT, "Home"], "rename_context", { contextId: CONTEXT, name: "Home" }],
    ["recolourContext", [CONTEXT, "sky"], "recolour_context", { contextId: CONTEXT, colour: "sky" }],
    ["scheduleContext", [CONTEXT, schedule], "schedule_context", { contextId: CONTEXT, schedule }],
    ["setContextNudge", [CONTEXT, null], "set_context_nudge", { contextId: CONTEXT, nudgeMinutes: null }],
    ["removeContext", [CONTEXT], "remove_context", { contextId: CONTEXT }],
    ["setNudgeInterval", [30], "set_nudge_interval", { nudgeMinutes: 30 }],
    ["setNudgeSound", [false], "set_nudge_sound", { sound: false }],
    ["setNewItems", [newItems], "set_new_items", { settings: newItems }],
    ["openSettings", [], "open_settings", {}],
    ["nudge", [], "nudge", {}],
    ["setMode", ["glance", 3, 1, false], "set_mode", { mode: "glance", rows: 3, captions: 1, compact: false }],
    ["windowGrowsUp", [], "window_grows_up", {}],
    ["followSchedule", [], "follow_schedule", {}],
  ])("%s %j", async (wrapper, args, name, sent) => {
    const { calls } = recordingBridge();
    await expect(commands[wrapper](...args)).resolves.toBe("reply");
    expect(calls).toHaveLength(1);
    expect(calls[0][0]).toBe(name);
    // toStrictEqual: an omitted description must arrive as null, not be absent.
    expect(calls[0][1]).toStrictEqual(sent);
  });

  test("there are 38 wrappers", () => {
    expect(Object.keys(commands)).toHaveLength(38);
  });
});

describe("replies and rejections pass through unchanged", () => {
  test("a rejection reaches the caller as the host's text", async () => {
    recordingBridge(() => Promise.reject("The title must not be empty."));
    await expect(commands.retitleItem(ID, "")).rejects.toBe("The title must not be empty.");
  });

  test("without a bridge every call rejects and none throws", async () => {
    delete globalThis.window;
    const calls = [() => invoke("snapshot"), () => commands.addItem("x"), () => startDragging()];
    for (const call of calls) {
      let pending;
      expect(() => {
        pending = call();
      }).not.toThrow();
      await expect(pending).rejects.toEqual(expect.any(String));
    }
  });

  test("a bridge that throws becomes a rejection", async () => {
    recordingBridge(() => {
      throw "broken";
    });
    await expect(commands.nudge()).rejects.toBe("broken");
  });

  test("an invalid snooze time rejects without calling the host", async () => {
    const { calls } = recordingBridge();
    await expect(commands.snoozeItem(ID, new Date(Number.NaN))).rejects.toEqual(expect.any(String));
    expect(calls).toHaveLength(0);
  });

  test("window dragging rejects while the bridge lacks it, and is called once it has it", async () => {
    recordingBridge();
    await expect(startDragging()).rejects.toBe("Window dragging is not available.");
    let dragged = 0;
    window.__TOVLANE__.startDragging = () => {
      dragged++;
      return Promise.resolve();
    };
    await startDragging();
    expect(dragged).toBe(1);
  });

  test("text sent to the host is made well-formed", async () => {
    const { calls } = recordingBridge();
    await commands.addItem("half \ud83d", "\ude00");
    expect(calls[0][1]).toStrictEqual({ title: "half \ufffd", description: "\ufffd" });
  });
});

describe("the item-completed event", () => {
  test("is emitted with its payload and handed to handlers as the payload alone", async () => {
    const { calls, listeners } = recordingBridge();
    await emitItemCompleted({ id: ID, title: "Done" });
    expect(calls).toEqual([["item-completed", { id: ID, title: "Done" }]]);

    const seen = [];
    await expect(onItemCompleted((payload) => seen.push(payload))).resolves.toEqual(expect.any(Function));
    const [[name, handler]] = listeners;
    expect(name).toBe("item-completed");
    handler({ event: "item-completed", id: 1, payload: { id: ID, title: "Done" } });
    expect(seen).toEqual([{ id: ID, title: "Done" }]);
  });
});
