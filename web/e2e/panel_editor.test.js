// The top ten's item editor under the keyboard and the mouse: what the user
// typed survives every way the focus moves, the keys reach what shows, and
// what the rows draw stays inside the panel.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openTopTen, settled } from "./panel_steps.js";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

const ok = (command, args = {}) => rig.invokeOk(command, args);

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

const shownMode = (panel) => panel.locator("[data-mode]").getAttribute("data-mode");
const focusedLabel = (panel) =>
  panel.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.tagName);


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
  const panel = await openTopTen(rig);
  await panel.getByRole("button", { name: "Draft report", exact: true }).click();
  const title = panel.getByRole("textbox", { name: "Title" });
  await title.fill("Draft the annual report");
  return { panel, title, id };
}

// --- the focus leaving the editor inside the panel ------------------------------

for (const [name, leave] of [
  ["Shift+Tab from the title", async (panel, title) => {
    await title.focus();
    await panel.keyboard.press("Shift+Tab");
  }],
  ["Tab from Save onto the next row", async (panel) => {
    await panel.getByRole("button", { name: "Save" }).focus();
    await panel.keyboard.press("Tab");
  }],
]) {
  test(`typing survives ${name} with the pointer away: the top ten stays, and Save keeps the text`, async () => {
    const { panel, title, id } = await editing({ after: ["Sort photos"] });
    await pointerLeaves(panel);
    await leave(panel, title);
    await pointerLeaves(panel);
    await settled(panel);
    assert.equal(await shownMode(panel), "topTen");
    assert.equal(await title.inputValue(), "Draft the annual report");

    await panel.getByRole("button", { name: "Save" }).click();
    await rig.waitForCalls("describe_item");
    assert.equal((await ok("snapshot")).items.find((item) => item.id === id).title, "Draft the annual report");
    // Nothing is held once the text is saved and the editor closed.
    await waitForMode("glance");
  });
}

test("an editor left with nothing typed holds nothing, and leaving the panel drops unsaved typing", async () => {
  const { panel, title } = await editing({ after: ["Sort photos"] });
  await title.fill("Draft report");
  await pointerLeaves(panel);
  await panel.keyboard.press("Shift+Tab");
  await waitForMode("glance");

  await panel.getByRole("button", { name: "Show top 10" }).first().click();
  await waitForMode("topTen");
  await panel.getByRole("button", { name: "Draft report", exact: true }).click();
  await title.fill("Draft the annual report");
  await panel.keyboard.press("Shift+Tab");
  await rig.fakeEvent("panel-focus", false);
  await waitForMode("glance");
});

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

// --- where the focus goes inside the editor ---------------------------------------

// Whether the focused element shows that it has the focus: its ring (a box
// shadow) or an outline.
const focusShows = (panel) =>
  panel.evaluate(() => {
    const style = getComputedStyle(document.activeElement);
    return style.boxShadow !== "none" || style.outlineStyle !== "none";
  });

for (const [name, keys] of [
  ["Enter", ["End", " back", "Enter"]],
  ["Escape", ["End", " back", "Escape"]],
]) {
  test(`${name} in a next action's field leaves the focus on a control that shows it; Tab goes on, Ctrl+Z takes no offer`, async () => {
    const { panel } = await editing({ before: ["Post the letter"] });
    await panel.getByRole("button", { name: "Complete" }).nth(1).click(); // "Post the letter": an Undo offer
    await rig.waitForCalls("complete_item");
    await panel.getByRole("button", { name: "Undo" }).waitFor();
    await panel.getByRole("textbox", { name: "Next action", exact: true }).focus();
    for (const key of keys) {
      if (key.startsWith(" ")) await panel.keyboard.type(key);
      else await panel.keyboard.press(key);
    }
    await settled(panel);
    assert.equal(await focusShows(panel), true, `the focus on ${await focusedLabel(panel)} shows nothing`);
    await panel.keyboard.press("Control+z");
    await panel.keyboard.press("Tab");
    assert.notEqual(await focusedLabel(panel), "Title");
    await settled(panel);
    assert.equal(rig.callsOf("reopen_item").length, 0);
    assert.equal(await panel.getByRole("textbox", { name: "Title" }).inputValue(), "Draft the annual report");
  });
}

test("Ctrl+Z on the editor's buttons is no Undo of a completed item; outside the editor it is", async () => {
  const { panel } = await editing({ before: ["Post the letter"] });
  await panel.getByRole("button", { name: "Complete" }).nth(1).click();
  await rig.waitForCalls("complete_item");
  await panel.getByRole("button", { name: "Undo" }).waitFor();
  for (const button of [
    panel.getByRole("button", { name: "Save" }),
    panel.getByRole("button", { name: "Done: Call Anna" }),
  ]) {
    await button.focus();
    await panel.keyboard.press("Control+z");
  }
  await settled(panel);
  assert.equal(rig.callsOf("reopen_item").length, 0);
  await panel.getByRole("button", { name: "Show only the top item" }).focus();
  await panel.keyboard.press("Control+z");
  await rig.waitForCalls("reopen_item");
});

// --- Escape -------------------------------------------------------------------------

// Clicked open, the top ten leaves the focus on the page's body: Escape still
// goes back. A field or an editor keeps its own Escape.
test("Escape goes back from a top ten opened with the mouse, wherever the focus is outside fields and editors", async () => {
  await emptyList();
  await addItem("Plan the trip", { pinned: true });
  await addItem("Draft report");
  const panel = await openTopTen(rig);
  assert.equal(await panel.evaluate(() => document.activeElement === document.body), true);
  await panel.keyboard.press("Escape");
  await waitForMode("glance");

  await panel.getByRole("button", { name: "Show top 10" }).first().click();
  await waitForMode("topTen");
  const addField = panel.getByRole("textbox", { name: "Add an item" });
  await addField.fill("Buy stamps");
  await panel.keyboard.press("Escape");
  await settled(panel);
  assert.equal(await shownMode(panel), "topTen", "Escape in the add field only empties it");
  assert.equal(await addField.inputValue(), "");

  await panel.getByRole("button", { name: "Draft report", exact: true }).click();
  await panel.getByRole("button", { name: "Save" }).focus();
  await panel.keyboard.press("Escape");
  await panel.getByRole("textbox", { name: "Title" }).waitFor({ state: "detached" });
  await settled(panel);
  assert.equal(await shownMode(panel), "topTen", "Escape in the editor only closes it");
  await panel.keyboard.press("Escape");
  await waitForMode("glance");
});

// --- the edited item moving in the list -----------------------------------------------

test("the edited item pushed from #10 to #11 keeps its editor, its typing and the focus", async () => {
  await emptyList();
  await ok("set_new_items", { settings: { placement: "top", pinned: false } });
  for (let i = 10; i >= 1; i--) await addItem(`Item ${i}`);
  const panel = await openTopTen(rig);
  await panel.getByRole("button", { name: "Item 10", exact: true }).click();
  const title = panel.getByRole("textbox", { name: "Title" });
  await title.fill("Item ten, renamed");
  await panel.getByRole("textbox", { name: "Notes" }).fill("From the call");

  await rig.invoke("add_item", { title: "Arrived from elsewhere", description: null }, "wheel");
  await panel.getByRole("button", { name: "Arrived from elsewhere", exact: true }).waitFor();
  await settled(panel);
  assert.equal(await title.inputValue(), "Item ten, renamed");
  assert.equal(await panel.getByRole("textbox", { name: "Notes" }).inputValue(), "From the call");
  assert.equal(await focusedLabel(panel), "Notes");
  assert.equal(await panel.getByRole("button", { name: /more below the top 10/ }).getAttribute("aria-expanded"), "true");

  // And back into the top ten when the new item goes.
  const arrived = (await ok("snapshot")).items.find((item) => item.title === "Arrived from elsewhere");
  await ok("remove_item", { id: arrived.id });
  await panel.getByRole("button", { name: "Arrived from elsewhere", exact: true }).waitFor({ state: "detached" });
  await settled(panel);
  assert.equal(await title.inputValue(), "Item ten, renamed");
  await panel.keyboard.press("Control+Enter");
  await rig.waitForCalls("describe_item");
  const saved = (await ok("snapshot")).items.find((item) => item.title === "Item ten, renamed");
  assert.equal(saved?.description, "From the call");
});

// --- long titles -------------------------------------------------------------------------

test("a long title over a next action is cut short before the row's buttons", async () => {
  await emptyList();
  const long = "Prepare the quarterly figures for the board meeting and the annual review";
  const id = await addItem(long, { actions: ["Ask finance for the numbers"] });
  const panel = await openTopTen(rig);
  const caption = panel.locator(`[data-title-of="${id}"]`);
  const spot = panel.locator(`[data-wheel-spot="${id}"]`);
  await caption.waitFor();
  const captionBox = await caption.boundingBox();
  const spotBox = await spot.boundingBox();
  assert.ok(captionBox.x + captionBox.width <= spotBox.x, `the caption ends at ${captionBox.x + captionBox.width}, the wheel spot starts at ${spotBox.x}`);
  const overflow = await panel.evaluate(() =>
    [...document.querySelectorAll("[data-mode] *")].filter((element) => element.scrollWidth > element.clientWidth && getComputedStyle(element).overflowX !== "hidden" && getComputedStyle(element).overflowX !== "visible").length,
  );
  assert.equal(overflow, 0, "an area scrolls sideways");
  await rig.screenshot(panel, "top-ten-long-caption");
});
