// The panel page (index.html, window "main") in the rig, checked against
// the store through the test host.
import assert from "node:assert/strict";
import { test } from "node:test";
import { settled } from "./panel_steps.js";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);
const START = new Date("2026-01-05T09:00:00Z");

const ok = (command, args = {}) => rig.invokeOk(command, args);

const snapshot = () => ok("snapshot");

// The tests of this file share one store: each starts from an empty list
// with only the default context, active by its schedule.
async function emptyList() {
  await ok("follow_schedule");
  const { items, snoozed, contexts } = await snapshot();
  const completed = await ok("completed_items");
  for (const item of [...items, ...snoozed, ...completed]) await ok("remove_item", { id: item.id });
  for (const context of contexts) if (context.id !== null) await ok("remove_context", { contextId: context.id });
}
const addItems = async (...titles) => {
  const ids = [];
  for (const title of titles) ids.push(await ok("add_item", { title, description: null }));
  return ids;
};

// The set_mode calls the page made after the first `from` of them.
const modesSince = (from) => rig.callsOf("set_mode", "main").slice(from).map((call) => call.args);
const modeCount = () => rig.callsOf("set_mode", "main").length;
const waitForMode = (mode) =>
  rig.until(() => rig.callsOf("set_mode", "main").at(-1)?.args.mode === mode, `set_mode ${mode}`);

async function openPanel(options) {
  rig.calls.length = 0;
  const panel = await rig.open("index.html", { time: START, ...options });
  await rig.waitForCalls("window_grows_up", { window: "main" });
  return panel;
}

// Stops the page's clock; tests then move it by hand. `pauseAt` stops the
// clock before it moves it on: when the time asked for has passed by then
// (a loaded machine), it refuses, and the stopped clock's own time serves.
async function pauseClock(panel) {
  for (let tries = 0; ; tries++) {
    const now = await panel.evaluate(() => Date.now());
    try {
      await panel.clock.pauseAt(new Date(now + 1));
      return;
    } catch (error) {
      if (tries > 0 || !/past/.test(String(error))) throw error;
    }
  }
}

// Opens the top ten from the glance, with the pointer over the panel.
async function openTopTen(panel) {
  await rig.fakeEvent("pointer", true);
  await panel.getByRole("button", { name: "Show top 10" }).first().click();
  await waitForMode("topTen");
}

test("start: the dot first, the glance once pins arrive", async () => {
  await emptyList();
  const [first] = await addItems("Buy milk", "Call the bank");
  await ok("pin_item", { id: first, pinned: true });
  const panel = await openPanel();
  await rig.waitForCalls("set_mode", { window: "main", count: 2 });
  assert.deepEqual(modesSince(0), [
    { mode: "minimal", rows: 0, captions: 0, compact: true },
    { mode: "glance", rows: 1, captions: 0, compact: true },
  ]);
  await panel.getByText("Buy milk").waitFor();
  assert.equal(await panel.getByText("Call the bank").count(), 0);
});

test("pointer, focus, toggle and nudge paths size the panel through set_mode", async () => {
  await emptyList();
  const panel = await openPanel();
  await rig.waitForCalls("set_mode", { window: "main" });
  await pauseClock(panel);
  const glanceOpen = { mode: "glance", rows: 0, captions: 0, compact: false };
  const dot = { mode: "minimal", rows: 0, captions: 0, compact: true };

  // Entering opens at once; leaving counts only after 400 ms, and coming
  // back within them changes nothing.
  let from = modeCount();
  await rig.fakeEvent("pointer", true);
  await waitForMode("glance");
  await rig.fakeEvent("pointer", false);
  await panel.clock.runFor(399);
  await rig.fakeEvent("pointer", true);
  await panel.clock.runFor(1000);
  await rig.fakeEvent("pointer", false);
  await panel.clock.runFor(399);
  assert.deepEqual(modesSince(from), [glanceOpen]);
  await panel.clock.runFor(1);
  await waitForMode("minimal");
  assert.deepEqual(modesSince(from), [glanceOpen, dot]);

  // The top ten falls to the resting mode on a focus loss, pointer or not;
  // the window's own blur does the same.
  await openTopTen(panel);
  from = modeCount();
  await rig.fakeEvent("panel-focus", true);
  await rig.fakeEvent("panel-focus", false);
  await waitForMode("minimal");
  await rig.fakeEvent("pointer", true);
  await panel.getByRole("button", { name: "Show top 10" }).click();
  await waitForMode("topTen");
  await panel.evaluate(() => window.dispatchEvent(new Event("blur")));
  await waitForMode("minimal");
  assert.deepEqual(
    modesSince(from).map((args) => args.mode),
    ["minimal", "glance", "topTen", "minimal"],
  );

  // Hide and show.
  from = modeCount();
  await rig.fakeEvent("toggle-hidden");
  await waitForMode("hidden");
  await rig.fakeEvent("pointer", true); // ignored while hidden
  await rig.fakeEvent("toggle-hidden");
  await waitForMode("minimal");
  assert.deepEqual(modesSince(from), [{ mode: "hidden", rows: 0, captions: 0, compact: false }, dot]);

  // Nudges: not on an empty list; not with the pointer inside unless forced.
  await rig.fakeEvent("pointer", false);
  await panel.clock.runFor(400);
  from = modeCount();
  await rig.fakeEvent("nudge-due", { forced: true });
  await panel.clock.runFor(100);
  assert.deepEqual(modesSince(from), []);
  await addItems("Water the plants");
  await rig.until(() => rig.callsOf("set_mode", "main").at(-1).args.rows === 1, "the item on the page");
  from = modeCount();
  await rig.fakeEvent("nudge-due", { forced: "yes" }); // not of its form: ignored
  await rig.fakeEvent("pointer", true);
  await rig.fakeEvent("nudge-due", { forced: false }); // the pointer is inside
  await rig.fakeEvent("pointer", false);
  await panel.clock.runFor(400);
  await rig.until(() => modesSince(from).length >= 2, "the glance and the dot again");
  assert.deepEqual(modesSince(from).map((args) => args.mode), ["glance", "minimal"]);
  assert.equal(rig.callsOf("nudge").length, 0);

  await rig.fakeEvent("nudge-due", { forced: false });
  await waitForMode("glance");
  await panel.locator(".nudge-flash").waitFor();
  await panel.clock.runFor(59);
  assert.equal(rig.callsOf("nudge").length, 0);
  await panel.clock.runFor(1);
  await rig.waitForCalls("nudge", { window: "main" });
  await panel.clock.runFor(1440);
  await panel.locator(".nudge-flash").waitFor({ state: "detached" });
  await panel.clock.runFor(4499);
  assert.equal(rig.callsOf("set_mode", "main").at(-1).args.mode, "glance");
  await panel.clock.runFor(1);
  await waitForMode("minimal");
  assert.equal(rig.callsOf("nudge").length, 1);
});

test("hovering a wheel spot opens the wheel once; the frame drags the window, buttons do not", async () => {
  await emptyList();
  const [id] = await addItems("Plan the trip");
  await ok("pin_item", { id, pinned: true });
  const panel = await openPanel();
  await rig.fakeEvent("pointer", true);
  const spot = panel.locator(`[data-wheel-spot="${id}"]`);
  await spot.waitFor();
  // Measured once the open glance has its size: the spot moves as the window grows.
  const open = (call) => call?.args.mode === "glance" && !call.args.compact;
  await rig.until(() => open(rig.callsOf("set_mode", "main").at(-1)), "the open glance");
  await settled(panel);
  await pauseClock(panel);
  const box = await spot.boundingBox();
  const centre = [box.x + box.width / 2, box.y + box.height / 2];

  await rig.fakeEvent("pointer-at", [Math.round(centre[0]), Math.round(centre[1])]);
  await panel.clock.runFor(249);
  await rig.fakeEvent("pointer-at", [Math.round(centre[0]) + 1, Math.round(centre[1])]);
  await panel.clock.runFor(1);
  await rig.waitForCalls("open_wheel");
  await panel.clock.runFor(1000);
  assert.deepEqual(
    rig.callsOf("open_wheel").map((call) => call.args),
    [{ id, x: centre[0], y: centre[1] }],
  );

  // A press on the frame's background: begin_drag, then the window drag.
  await panel.mouse.move(4, 4);
  await panel.mouse.down();
  await rig.waitForCalls("startDragging");
  await panel.mouse.up();
  const dragCalls = rig.calls.filter((call) => ["begin_drag", "startDragging"].includes(call.command));
  assert.deepEqual(
    dragCalls.map((call) => call.command),
    ["begin_drag", "startDragging"],
  );
  const complete = await panel.getByRole("button", { name: "Complete" }).boundingBox();
  await panel.mouse.move(complete.x + 5, complete.y + 5);
  await panel.mouse.down();
  await panel.mouse.up();
  await rig.waitForCalls("complete_item");
  assert.equal(rig.callsOf("begin_drag").length, 1);
});

// Drags the handle `from` onto the handle `to` in small steps, in a list
// scrolled to its top. A slow machine lingers near the list's lower edge at the
// start, where the drag scrolls the list down; back near the top it scrolls up
// again, and the drop waits for that (one more move lets the drag measure
// where it is now), so the pointer ends over `to` as it stood.
async function dragHandle(panel, from, to) {
  const start = await from.boundingBox();
  const end = await to.boundingBox();
  const x = start.x + start.width / 2;
  await panel.mouse.move(x, start.y + start.height / 2);
  await panel.mouse.down();
  const steps = 12;
  for (let step = 1; step <= steps; step++) {
    const y = start.y + start.height / 2 + ((end.y - start.y) * step) / steps;
    await panel.mouse.move(x, y);
  }
  await panel.waitForFunction(() => document.querySelector(".overflow-y-auto").scrollTop === 0);
  await panel.mouse.move(x, end.y + end.height / 2 + 1);
  await panel.mouse.up();
}

test("dragging #12 onto #2 moves it to index 1 in the store; a 3 px move sends nothing", async () => {
  await emptyList();
  const titles = Array.from({ length: 12 }, (_, index) => `Item ${index + 1}`);
  const ids = await addItems(...titles);
  const panel = await openPanel();
  await panel.emulateMedia({ reducedMotion: "reduce" });
  await openTopTen(panel);
  // The pointer leaves: the add field goes, and the whole list fits.
  await rig.fakeEvent("pointer", false);
  await rig.until(() => rig.callsOf("set_mode", "main").at(-1).args.compact, "the add field hidden");
  await panel.getByRole("button", { name: "2 more below the top 10" }).click();
  const handle = (n) => panel.getByRole("button", { name: `Drag Item ${n}`, exact: true });
  await handle(12).waitFor();
  // Under reduced motion the rest comes into view at once, on the next frame.
  await panel.waitForFunction(() => document.querySelector(".overflow-y-auto").scrollTop > 0);
  await panel.evaluate(() => {
    document.querySelector(".overflow-y-auto").scrollTop = 0;
  });

  const small = await handle(3).boundingBox();
  await panel.mouse.move(small.x + 5, small.y + 5);
  await panel.mouse.down();
  await panel.mouse.move(small.x + 5, small.y + 8);
  await panel.mouse.up();

  await dragHandle(panel, handle(12), handle(2));
  await rig.waitForCalls("move_item");
  assert.deepEqual(rig.callsOf("move_item").map((call) => call.args), [{ id: ids[11], index: 1 }]);
  assert.equal(rig.callsOf("begin_drag").length, 0);
  const stored = (await snapshot()).items.map((item) => item.title);
  assert.deepEqual(stored.slice(0, 3), ["Item 1", "Item 12", "Item 2"]);
  await panel.getByText("Item 12").waitFor();
  const positions = await panel.locator("li span.tabular-nums").allTextContents();
  assert.deepEqual(positions.slice(0, 3), ["1", "2", "3"]);
});

test("Complete, then Ctrl+Z reopens, but not from a text field nor with Shift; the wheel's completion offers Undo", async () => {
  await emptyList();
  const [id, other] = await addItems("Pay rent", "Book dentist");
  await ok("pin_item", { id, pinned: true });
  const panel = await openPanel();
  await rig.fakeEvent("pointer", true);
  await panel.getByRole("button", { name: "Complete" }).first().click();
  await rig.waitForCalls("complete_item");
  const undo = panel.getByRole("button", { name: "Undo" });
  await undo.waitFor();
  assert.equal(await undo.getAttribute("title"), "Ctrl+Z");
  assert.equal(await undo.getAttribute("aria-keyshortcuts"), "Control+Z");

  await panel.keyboard.press("Control+Shift+Z");
  await panel.keyboard.press("Control+Alt+z");
  await panel.getByRole("textbox", { name: "Add an item" }).focus();
  await panel.keyboard.press("Control+z");
  await panel.keyboard.press("Escape");
  assert.equal(rig.callsOf("reopen_item").length, 0);
  await panel.keyboard.press("Control+z");
  await rig.waitForCalls("reopen_item");
  assert.deepEqual(rig.callsOf("reopen_item")[0].args, { id });
  assert.ok((await snapshot()).items.some((item) => item.id === id));
  await undo.waitFor({ state: "detached" });

  // The wheel page completes an item and tells every window.
  await ok("complete_item", { id: other });
  const { events } = await rig.host.emit("wheel", "item-completed", { id: other, title: "Book dentist" });
  await rig.deliveredUpTo(events);
  await undo.waitFor();
  await panel.getByText("Book dentist").waitFor();
  await undo.click();
  await rig.until(() => rig.callsOf("reopen_item").length === 2, "the second reopen");
  assert.deepEqual(rig.callsOf("reopen_item")[1].args, { id: other });
});

test("a drop adds an item and shows its position", async () => {
  await emptyList();
  await addItems("Existing");
  const panel = await openPanel();
  // The position shown comes from the list the page holds: its first
  // snapshot, answered and drawn, holds "Existing".
  await rig.waitForCalls("snapshot", { window: "main" });
  await panel.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await rig.fakeEvent("pointer", true);
  await panel.evaluate(() => {
    const data = new DataTransfer();
    data.setData("text/uri-list", "# from a browser\nhttps://example.org/guide\n");
    data.setData("text/plain", "The guide");
    const root = document.querySelector("[data-mode]");
    for (const type of ["dragover", "drop"]) {
      root.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
    }
  });
  // The notice shows for 1.8 s: watched for from the drop on, since a loaded
  // machine may relay the call later than that.
  const notice = panel.getByText("Added as #2").waitFor();
  await rig.waitForCalls("add_item", { window: "main" });
  await notice;
  const added = (await snapshot()).items.find((item) => item.title === "The guide");
  assert.equal(added?.description, "https://example.org/guide");
});

test("Save sends retitle, describe, then the context move; a refused description keeps the editor", async () => {
  await emptyList();
  const work = await ok("create_context", { name: "Work" });
  const [id, second] = await addItems("Draft report", "Sort photos");
  const panel = await openPanel();
  await openTopTen(panel);

  await panel.getByRole("button", { name: "Draft report", exact: true }).click();
  const title = panel.getByRole("textbox", { name: "Title" });
  await title.fill("Final report");
  await panel.getByRole("textbox", { name: "Notes" }).fill("  \n  ");
  await panel.getByRole("combobox", { name: "Context" }).selectOption(work);
  await panel.getByRole("button", { name: "Save" }).click();
  await rig.waitForCalls("move_item_to_context");
  const sequence = rig.calls.filter((call) => /^(retitle_item|describe_item|move_item_to_context)$/.test(call.command));
  assert.deepEqual(
    sequence.map((call) => [call.command, call.args]),
    [
      ["retitle_item", { id, title: "Final report" }],
      ["describe_item", { id, description: null }],
      ["move_item_to_context", { id, contextId: work }],
    ],
  );
  await title.waitFor({ state: "detached" });

  await panel.getByRole("button", { name: "Sort photos", exact: true }).click();
  const notes = panel.getByRole("textbox", { name: "Notes" });
  const long = "n".repeat(20001);
  await notes.fill(long);
  await panel.getByRole("textbox", { name: "Title" }).fill("Sort old photos");
  await panel.keyboard.press("Control+Enter");
  await rig.until(() => rig.callsOf("describe_item").length === 2, "the refused describe");
  assert.ok("err" in rig.callsOf("describe_item")[1]);
  assert.equal((await notes.inputValue()).length, 20001);
  assert.equal(await panel.getByRole("textbox", { name: "Title" }).inputValue(), "Sort old photos");
  assert.equal(rig.callsOf("move_item_to_context").length, 1);
  await rig.screenshot(panel, "panel-editor");

  await ok("switch_context", { contextId: work });
  const moved = (await snapshot()).items.find((item) => item.id === id);
  assert.equal(moved?.title, "Final report");
  assert.equal(moved?.description ?? null, null);
  void second;
});

test("the context menu switches; Follow the schedule shows only when switched by hand", async () => {
  await emptyList();
  const work = await ok("create_context", { name: "Work" });
  const panel = await openPanel();
  await openTopTen(panel);
  const menuButton = panel.getByRole("button", { name: /home/i });
  await menuButton.click();
  assert.equal(await panel.getByRole("menuitem", { name: "Follow the schedule" }).count(), 0);
  await panel.getByRole("menuitem", { name: "Work" }).click();
  await rig.waitForCalls("switch_context", { window: "main" });
  assert.deepEqual(rig.callsOf("switch_context", "main")[0].args, { contextId: work });
  assert.equal((await snapshot()).activeContextId, work);

  await panel.getByRole("button", { name: /work/i }).click();
  await panel.getByRole("menuitem", { name: "Follow the schedule" }).click();
  await rig.waitForCalls("follow_schedule");
  const after = await snapshot();
  assert.equal(after.switchedByHand, false);
  assert.equal(after.activeContextId, null);
});

test("Complete in the wheel completes the item; the panel offers Undo with its title, and Ctrl+Z reopens it", async () => {
  await emptyList();
  const [id] = await addItems("Renew the lease", "Book a plumber");
  await ok("pin_item", { id, pinned: true });
  const panel = await openPanel();
  // The wheel opens from a spot in the panel: the pointer is over it.
  await rig.fakeEvent("pointer", true);
  await panel.getByText("Renew the lease").waitFor();
  // The offer runs on the page's clock: stopped, it stays until Ctrl+Z.
  await pauseClock(panel);
  const wheel = await rig.open("wheel.html");
  await rig.fakeEvent("wheel-open", { itemId: id, x: 150, y: 24, up: false });
  await wheel.getByRole("button", { name: "Complete", exact: true }).click();

  await rig.until(() => rig.calls.some((call) => call.emit === "item-completed"), "item-completed from the wheel");
  assert.deepEqual(rig.callsOf("complete_item").map((call) => [call.window, call.args]), [["wheel", { id }]]);
  assert.equal((await snapshot()).items.some((item) => item.id === id), false);
  assert.ok((await ok("completed_items")).some((item) => item.id === id));
  await panel.locator("span.line-through", { hasText: "Renew the lease" }).waitFor();
  await panel.getByRole("button", { name: "Undo" }).waitFor();

  await panel.keyboard.press("Control+z");
  await rig.waitForCalls("reopen_item", { window: "main" });
  assert.deepEqual(rig.callsOf("reopen_item")[0].args, { id });
  assert.ok((await snapshot()).items.some((item) => item.id === id));
  await panel.getByRole("button", { name: "Undo" }).waitFor({ state: "detached" });
});
