// The panel's views as the user sees them: pictures of the glance, the top
// ten and the editor, with the details they must show.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

const ok = (command, args = {}) => rig.invokeOk(command, args);

async function addItem(title, { pinned = false, actions = [], done = 0, description = null } = {}) {
  const id = await ok("add_item", { title, description });
  if (pinned) await ok("pin_item", { id, pinned: true });
  const actionIds = [];
  for (const text of actions) actionIds.push(await ok("add_action", { id, text }));
  for (const actionId of actionIds.slice(0, done)) await ok("set_action_done", { id, actionId, done: true });
  return id;
}

const lastMode = () => rig.callsOf("set_mode", "main").at(-1)?.args;

async function openPanel() {
  const panel = await rig.open("index.html");
  await rig.waitForCalls("snapshot", { window: "main" });
  return panel;
}

test("glance: pins with captions and progress, the Undo line on row 0", async () => {
  const first = await addItem("Renew passport", { pinned: true });
  await addItem("Garden", { pinned: true, actions: ["Buy seeds", "Dig the bed"] });
  await addItem("Tax return", {
    pinned: true,
    actions: ["Find receipts", "Fill in form", "Check totals", "Sign", "Post it", "File copy"],
    done: 2,
  });
  await addItem("Not pinned");
  const panel = await openPanel();
  await rig.fakeEvent("pointer", true);
  await rig.until(() => lastMode()?.rows === 3 && lastMode()?.compact === false, "the glance with three rows");
  assert.equal(lastMode().captions, 2);
  assert.equal(await panel.getByText("Not pinned").count(), 0);
  assert.equal(await panel.getByText("3/6").getAttribute("title"), "Action 3 of 6");
  assert.equal(await panel.getByRole("img", { name: "Action 1 of 2" }).locator("span").count(), 2);

  await panel.getByRole("button", { name: "Complete" }).first().click();
  await panel.getByRole("button", { name: "Undo" }).waitFor();
  // Row 0 carries the Undo line instead of its caption. The re-read list and
  // the offer may reach the page in either order.
  await rig.until(() => lastMode()?.rows === 2 && lastMode()?.captions === 1, "two rows, one caption");
  assert.ok(first);
  await rig.screenshot(panel, "panel-glance");
});

test("top ten: the rest, the snoozed and completed sections open", async () => {
  const existing = await ok("snapshot");
  for (const item of existing.items) await ok("remove_item", { id: item.id });
  const ids = [];
  for (let n = 1; n <= 13; n++) {
    ids.push(await addItem(n === 3 ? "Write the speech" : `Task number ${n}`, {
      actions: n === 3 ? ["Outline", "Draft", "Rehearse"] : [],
      done: n === 3 ? 1 : 0,
      description: n === 5 ? "Some notes" : null,
    }));
  }
  // The host's clock is the real one: snooze until a day from now.
  await ok("snooze_item", { id: ids[12], until: new Date(Date.now() + 86_400_000).toISOString() });
  await ok("complete_item", { id: ids[11] });
  const panel = await openPanel();
  await rig.fakeEvent("pointer", true);
  await panel.getByRole("button", { name: "Show top 10" }).click();
  await rig.until(() => lastMode()?.mode === "topTen", "the top ten");
  await panel.getByText("Top 10 of 11").waitFor();
  await panel.getByRole("button", { name: "1 snoozed" }).click();
  await panel.getByText(/^\w{3} \d\d:\d\d$/).waitFor();
  await panel.getByRole("button", { name: /^\d+ completed$/ }).click();
  await panel.getByRole("button", { name: "Reopen" }).first().waitFor();
  await panel.getByRole("button", { name: "1 more below the top 10" }).click();
  await panel.getByText("Task number 11").waitFor();
  assert.equal(await panel.getByRole("button", { name: "Task number 5", exact: true }).getAttribute("title"), "Some notes");
  await panel.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await rig.screenshot(panel, "panel-top-ten");
});

test("editor: title, next actions, notes and context", async () => {
  const existing = await ok("snapshot");
  for (const item of existing.items) await ok("remove_item", { id: item.id });
  await ok("create_context", { name: "Work" });
  await addItem("Prepare the talk", { actions: ["Outline", "Slides", "Rehearse"], done: 1, description: "For **Friday**" });
  await addItem("Another item");
  const panel = await openPanel();
  await rig.fakeEvent("pointer", true);
  await panel.getByRole("button", { name: "Show top 10" }).click();
  await panel.getByRole("button", { name: "Prepare the talk", exact: true }).click();
  const title = panel.getByRole("textbox", { name: "Title" });
  await title.waitFor();
  assert.equal(await panel.evaluate(() => document.activeElement.getAttribute("aria-label")), "Title");
  assert.deepEqual(await panel.getByRole("textbox", { name: "Next action", exact: true }).evaluateAll((fields) => fields.map((f) => f.value)), [
    "Outline",
    "Slides",
    "Rehearse",
  ]);
  assert.deepEqual(await panel.getByRole("combobox", { name: "Context" }).locator("option").allTextContents(), ["Home", "Work"]);
  await rig.screenshot(panel, "panel-editor");

  // Escape closes it without saving and gives focus back to the title button.
  await title.fill("Changed");
  await panel.keyboard.press("Escape");
  await title.waitFor({ state: "detached" });
  assert.equal(await panel.evaluate(() => document.activeElement.title), "For **Friday**");
  assert.equal(rig.callsOf("retitle_item").length, 0);
});
