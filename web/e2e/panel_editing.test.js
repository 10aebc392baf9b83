// The panel page while the user edits and uses the wheel: the pointer, focus
// and wheel events reach it through the test host in the order the host sends
// them, and typing is never lost to a mode change.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

const ok = (command, args = {}) => rig.invokeOk(command, args);

// The tests of this file share one store: each starts from an empty list
// with only the default context, active by its schedule.
async function emptyList() {
  await ok("follow_schedule");
  const { items, snoozed, contexts } = await ok("snapshot");
  const completed = await ok("completed_items");
  for (const item of [...items, ...snoozed, ...completed]) await ok("remove_item", { id: item.id });
  for (const context of contexts) if (context.id !== null) await ok("remove_context", { contextId: context.id });
}

async function addItem(title, { pinned = false, actions = [] } = {}) {
  const id = await ok("add_item", { title, description: null });
  if (pinned) await ok("pin_item", { id, pinned: true });
  for (const text of actions) await ok("add_action", { id, text });
  return id;
}

const modes = () => rig.callsOf("set_mode", "main").map((call) => call.args.mode);
const lastMode = () => modes().at(-1);
const waitForMode = (mode) => rig.until(() => lastMode() === mode, `set_mode ${mode}`);

async function openPanel() {
  rig.calls.length = 0;
  const panel = await rig.open("index.html");
  await rig.waitForCalls("window_grows_up", { window: "main" });
  await rig.waitForCalls("snapshot", { window: "main" });
  return panel;
}

// The top ten, opened from the glance with the pointer over the panel.
async function openTopTen(panel) {
  await rig.fakeEvent("pointer", true);
  await panel.getByRole("button", { name: "Show top 10" }).first().click();
  await waitForMode("topTen");
}

// The pointer leaves the panel and its 400 ms pass on the page's clock.
async function pointerLeaves(panel) {
  await rig.fakeEvent("pointer", false);
  await panel.clock.runFor(400);
}

// Whether the page has had its focus change handled: two frames later, every
// render it caused has been drawn and reported.
const settled = (panel) =>
  panel.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// The mode the page draws.
const shownMode = (panel) => panel.locator("[data-mode]").getAttribute("data-mode");

test("with the pointer away, moving between the editor's fields keeps the top ten and the typed text", async () => {
  await emptyList();
  await addItem("Plan the trip", { pinned: true });
  const id = await addItem("Draft report", { actions: ["Call Anna"] });
  const panel = await openPanel();
  await openTopTen(panel);
  await panel.getByRole("button", { name: "Draft report", exact: true }).click();
  const title = panel.getByRole("textbox", { name: "Title" });
  await title.fill("Draft the annual report");
  await pointerLeaves(panel);
  const from = modes().length;

  // Tab walks the editor: the action's handle and check button, its text,
  // its Remove button, the add field, the notes; Shift+Tab goes back.
  const action = panel.getByRole("textbox", { name: "Next action", exact: true });
  const addField = panel.getByRole("textbox", { name: "Add a next action" });
  const notes = panel.getByRole("textbox", { name: "Notes" });
  for (let step = 0; step < 3; step++) await panel.keyboard.press("Tab");
  await settled(panel);
  assert.equal(await shownMode(panel), "topTen");
  assert.equal(await action.evaluate((field) => field === document.activeElement), true);
  // Enter and Escape in an action's field leave it; the editor stays open.
  await panel.keyboard.press("End");
  await panel.keyboard.type(" back");
  await panel.keyboard.press("Enter");
  await rig.waitForCalls("rename_action");
  await settled(panel);
  await action.focus();
  await panel.keyboard.press("Escape");
  await settled(panel);
  await addField.focus();
  await panel.keyboard.press("Tab");
  await settled(panel);
  assert.equal(await notes.evaluate((field) => field === document.activeElement), true);
  await notes.fill("Figures from March");
  for (let step = 0; step < 2; step++) await panel.keyboard.press("Shift+Tab");
  await settled(panel);

  assert.deepEqual(modes().slice(from), [], "the mode and size stay as they were");
  assert.equal(await shownMode(panel), "topTen");
  assert.equal(await title.inputValue(), "Draft the annual report");
  assert.deepEqual(rig.callsOf("rename_action").map((call) => call.args.text), ["Call Anna back"]);

  // Saved, the editor closes and the focus leaves the fields: nothing holds
  // the top ten any more, and it falls back to the glance.
  await panel.keyboard.press("Control+Enter");
  await waitForMode("glance");
  const saved = (await ok("snapshot")).items.find((item) => item.id === id);
  assert.equal(saved.title, "Draft the annual report");
  assert.equal(saved.description, "Figures from March");
});

test("an editor whose item left the list stays closed when the item comes back", async () => {
  await emptyList();
  const work = await ok("create_context", { name: "Work" });
  await addItem("Draft report");
  await addItem("Sort photos");
  const panel = await openPanel();
  await openTopTen(panel);
  const title = panel.getByRole("textbox", { name: "Title" });

  // Switched away in the panel's own menu, then back from elsewhere.
  await panel.getByRole("button", { name: "Draft report", exact: true }).click();
  await title.fill("Draft the report");
  await panel.getByRole("button", { name: /home/i }).click();
  await panel.getByRole("menuitem", { name: "Work" }).click();
  await panel.getByText("Nothing on your list").waitFor();
  await ok("switch_context", { contextId: null });
  const titleButton = panel.getByRole("button", { name: "Draft report", exact: true });
  const otherItem = panel.getByRole("button", { name: "Sort photos", exact: true });
  await otherItem.waitFor();
  await settled(panel);
  assert.equal(await title.count(), 0);
  assert.equal(await titleButton.count(), 1);

  // Switched away and back from elsewhere while the title field has the focus.
  await titleButton.click();
  assert.equal(await title.inputValue(), "Draft report");
  await ok("switch_context", { contextId: work });
  await title.waitFor({ state: "detached" });
  await ok("follow_schedule");
  await otherItem.waitFor();
  await settled(panel);
  assert.equal(await title.count(), 0);
  assert.equal(await panel.evaluate(() => document.activeElement?.tagName), "BODY");
});

test("a select box's list taking the focus is part of editing: the choice is saved, and only a later loss closes the panel", async () => {
  await emptyList();
  const work = await ok("create_context", { name: "Work" });
  await addItem("Plan the trip", { pinned: true });
  const id = await addItem("Draft report");
  const panel = await openPanel();
  await openTopTen(panel);
  await panel.getByRole("button", { name: "Draft report", exact: true }).click();
  const box = panel.getByRole("combobox", { name: "Context" });

  // The engine shows the list as a window of its own, which takes the focus
  // from the panel until it closes.
  await box.click();
  await rig.fakeEvent("panel-focus", false);
  await panel.evaluate(() => window.dispatchEvent(new Event("blur")));
  await settled(panel);
  assert.equal(await shownMode(panel), "topTen");
  await box.selectOption(work);
  await rig.fakeEvent("panel-focus", true);
  await panel.evaluate(() => window.dispatchEvent(new Event("focus")));

  await panel.getByRole("button", { name: "Save" }).click();
  await rig.waitForCalls("move_item_to_context");
  assert.deepEqual(rig.callsOf("move_item_to_context")[0].args, { id, contextId: work });
  assert.equal(lastMode(), "topTen");
  await rig.fakeEvent("panel-focus", false);
  await waitForMode("glance");
});

// The host's events for a wheel opened over a top ten without pins, the
// pointer over the panel; `during` are the events while the wheel shows.
const wheelCases = [
  {
    name: "the user clicks the wheel, then another application: the wheel closes without refocus",
    during: [["panel-focus", false], ["pointer", false]],
    after: "minimal",
  },
  {
    name: "only the window's own blur reports the loss",
    during: [["blur"], ["pointer", false]],
    after: "minimal",
  },
  {
    name: "the wheel closes with refocus: the panel has the focus back first",
    during: [["panel-focus", false], ["panel-focus", true]],
    after: "topTen",
  },
  {
    name: "the window's own focus event tells the focus came back",
    during: [["panel-focus", false], ["focus"]],
    after: "topTen",
  },
  { name: "no focus loss while the wheel showed", during: [["pointer", false]], after: "topTen" },
];

for (const { name, during, after } of wheelCases) {
  test(`a focus loss held back while the wheel shows: ${name}`, async () => {
    await emptyList();
    await addItem("Call the bank");
    const panel = await openPanel();
    await openTopTen(panel);
    await rig.fakeEvent("wheel-shown", true);
    for (const [event, payload] of during) {
      if (event === "blur" || event === "focus") await panel.evaluate((type) => window.dispatchEvent(new Event(type)), event);
      else await rig.fakeEvent(event, payload);
    }
    await panel.clock.runFor(400);
    await settled(panel);
    assert.equal(await shownMode(panel), "topTen", "the wheel holds the panel while it shows");
    await rig.fakeEvent("wheel-shown", false);
    await settled(panel);
    assert.equal(await shownMode(panel), after);
    // A loss now takes the top ten down at once.
    if (after === "topTen") await rig.fakeEvent("panel-focus", false);
    await waitForMode("minimal");
  });
}

test("the wheel closing while the panel is hidden lets hovering open it again once shown", async () => {
  await emptyList();
  const id = await addItem("Water the plants", { pinned: true });
  const panel = await openPanel();
  await rig.fakeEvent("pointer", true);
  const spot = panel.locator(`[data-wheel-spot="${id}"]`);
  await spot.waitFor();
  await rig.fakeEvent("wheel-shown", true);
  await rig.fakeEvent("toggle-hidden");
  await waitForMode("hidden");
  const from = modes().length;
  await rig.fakeEvent("wheel-shown", false);
  await rig.fakeEvent("wheel-shown", true);
  await rig.fakeEvent("wheel-shown", false);
  await rig.fakeEvent("toggle-hidden");
  await waitForMode("glance");
  assert.deepEqual(modes().slice(from), ["glance"], "the mode stays hidden until shown");

  await rig.fakeEvent("pointer", true);
  await spot.waitFor();
  const box = await spot.boundingBox();
  await rig.fakeEvent("pointer-at", [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)]);
  await panel.clock.runFor(250);
  await rig.waitForCalls("open_wheel");
  assert.equal(rig.callsOf("open_wheel")[0].args.id, id);
});
