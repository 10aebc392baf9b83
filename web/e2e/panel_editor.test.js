// The top ten's item editor under the keyboard and the mouse: what the user
// typed survives every way the focus moves, the keys reach what shows, and
// what the rows draw stays inside the panel.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

async function ok(command, args = {}) {
  const answer = await rig.invoke(command, args);
  assert.ok("ok" in answer, `${command}: ${JSON.stringify(answer)}`);
  return answer.ok;
}

// The tests of this file share one store: each starts from an empty list
// with only the default context, new items at the bottom.
async function emptyList() {
  await ok("follow_schedule");
  await ok("set_new_items", { settings: { placement: "bottom", pinned: false } });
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

const lastMode = () => rig.callsOf("set_mode", "main").at(-1)?.args.mode;
const waitForMode = (mode) => rig.until(() => lastMode() === mode, `set_mode ${mode}`);

// Two frames later every render a key or event caused has been drawn.
const settled = (panel) =>
  panel.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
const shownMode = (panel) => panel.locator("[data-mode]").getAttribute("data-mode");
const focusedLabel = (panel) =>
  panel.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.tagName);

// The top ten opened with the mouse, the pointer over the panel.
async function openTopTen() {
  rig.calls.length = 0;
  const panel = await rig.open("index.html");
  await rig.waitForCalls("snapshot", { window: "main" });
  await rig.fakeEvent("pointer", true);
  await panel.getByRole("button", { name: "Show top 10" }).first().click();
  await waitForMode("topTen");
  return panel;
}

// The pointer leaves the panel and its 400 ms pass on the page's clock.
async function pointerLeaves(panel) {
  await rig.fakeEvent("pointer", false);
  await panel.clock.runFor(400);
}

// A pinned item (so that the top ten falls back to the glance once nothing
// holds it), "Draft report" with one next action and `after` below it; a
// second context when `work`. The editor of "Draft report" is open with a
// title typed into it.
async function editing({ work = false, before = [], after = [] } = {}) {
  await emptyList();
  if (work) await ok("create_context", { name: "Work" });
  await addItem("Plan the trip", { pinned: true });
  for (const title of before) await addItem(title);
  const id = await addItem("Draft report", { actions: ["Call Anna"] });
  for (const title of after) await addItem(title);
  const panel = await openTopTen();
  await panel.getByRole("button", { name: "Draft report", exact: true }).click();
  const title = panel.getByRole("textbox", { name: "Title" });
  await title.fill("Draft the annual report");
  return { panel, title, id };
}

// --- the context box's list ------------------------------------------------------

// WebKitGTK shows the list on plain Enter and Space, and then the list takes
// the focus; F4 and Alt+Down show none there, and a focus loss is the user
// leaving for another application.
for (const [key, expected] of [
  ["Enter", "topTen"],
  ["Space", "topTen"],
  ["F4", "glance"],
  ["Alt+ArrowDown", "glance"],
  ["Control+Enter", "glance"], // saves the editor: no list either
]) {
  test(`${key} on the context box, then a focus loss: ${expected}`, async () => {
    const { panel, title } = await editing({ work: true });
    await pointerLeaves(panel);
    await panel.getByRole("combobox", { name: "Context" }).focus();
    await panel.keyboard.press(key);
    await rig.fakeEvent("panel-focus", false);
    await panel.evaluate(() => window.dispatchEvent(new Event("blur")));
    await settled(panel);
    assert.equal(await shownMode(panel), expected);
    if (expected === "topTen") assert.equal(await title.inputValue(), "Draft the annual report");
  });
}
