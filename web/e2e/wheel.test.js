// The wheel page (wheel.html, window "wheel") in the rig. Until the host
// places the wheel window itself, the tests send its events as the host will:
// the centre at (150, 24), or (150, 216) when the wheel opens upward.
import assert from "node:assert/strict";
import { beforeEach, test } from "node:test";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

// The rig logs the calls of every test in the file; each test reads its own.
let firstCall = 0;
beforeEach(() => {
  firstCall = rig.calls.length;
});
const callsOf = (command) => rig.calls.slice(firstCall).filter((call) => call.command === command && call.window === "wheel");
const closes = () => callsOf("close_wheel").map((call) => call.args);
const waitForCalls = (command, count = 1) =>
  rig.until(() => callsOf(command).length >= count, `${count} call(s) of ${command} from the wheel`);

const DOWN = { x: 150, y: 24, up: false };
const UP = { x: 150, y: 216, up: true };

// A page point `distance` px from the centre in the direction of entry
// `position` (0 far left, 3 straight ahead, 6 far right).
function toward(position, distance, { x, y, up } = DOWN) {
  const angle = ((180 - 30 * position) * Math.PI) / 180;
  const ahead = distance * Math.sin(angle);
  return { x: x + distance * Math.cos(angle), y: up ? y - ahead : y + ahead };
}

const NOTE = 0;
const SNOOZE = 1;
const NEXT = 3;
const CHOOSE = 4;
const COMPLETE = 6;

async function addItem(title) {
  const added = await rig.invoke("add_item", { title, description: null });
  assert.ok("ok" in added, JSON.stringify(added));
  return added.ok;
}

async function itemIn(list, id) {
  const { ok: snapshot } = await rig.invoke("snapshot");
  return snapshot[list].find((item) => item.id === id);
}

// The wheel page showing the wheel for `id`.
async function openWheel(id, centre = DOWN, wheel) {
  const page = wheel ?? (await rig.open("wheel.html"));
  await rig.fakeEvent("wheel-open", { itemId: id, ...centre });
  await page.getByRole("button", { name: "Complete", exact: true }).waitFor();
  return page;
}

const entries = (wheel) => wheel.locator("button[data-entry]");
// Waits until the page draws nothing (it clears its drawing before it asks
// the host to hide the window, but React draws a moment later). A closed
// wheel keeps its ring laid out, hidden.
const drawsNothing = (wheel) =>
  wheel.waitForFunction(() =>
    [...document.getElementById("root").querySelectorAll("*")].every(
      (element) => getComputedStyle(element).visibility === "hidden",
    ),
  );
const clickToward = (wheel, position, distance, centre) => {
  const { x, y } = toward(position, distance, centre);
  return wheel.mouse.click(x, y);
};

test("wheel-open draws seven buttons, none highlighted; the pointer highlights an entry and its label", async () => {
  const id = await addItem("Call the bank");
  const wheel = await openWheel(id);
  assert.equal(await entries(wheel).count(), 7);
  assert.equal(await wheel.locator(".bg-orange-500").count(), 0);
  assert.equal(await wheel.getByRole("status").count(), 0);

  const { x, y } = toward(COMPLETE, 60);
  await rig.fakeEvent("wheel-pointer-at", [Math.round(x), Math.round(y)]);
  await wheel.getByRole("status").filter({ hasText: "Complete" }).waitFor();
  assert.match(await wheel.getByRole("button", { name: "Complete" }).getAttribute("class"), /\bbg-orange-500\b/);
  assert.equal(await wheel.locator(".bg-orange-500").count(), 1);
  await rig.screenshot(wheel, "wheel-pointed");

  // Upward, pointed with the mouse.
  await openWheel(id, UP, wheel);
  const snooze = toward(SNOOZE, 70, UP);
  await wheel.mouse.move(snooze.x, snooze.y);
  await wheel.getByRole("status").filter({ hasText: "Snooze" }).waitFor();
  await rig.screenshot(wheel, "wheel-pointed-up");
  assert.deepEqual(closes(), []);
});

test("a click by sector adds a note: shown in the list, the field emptied", async () => {
  const id = await addItem("Write to the council");
  const wheel = await openWheel(id);
  await clickToward(wheel, NOTE, 40); // short of the button, in its sector
  const field = wheel.getByPlaceholder("Add a note…");
  await field.waitFor();
  assert.equal(await field.evaluate((element) => element === document.activeElement), true);

  await field.fill("Ask about the parking permit");
  await field.press("Enter");
  await wheel.getByRole("list", { name: "Notes" }).getByText("Ask about the parking permit").waitFor();
  assert.equal(await field.inputValue(), "");
  const item = await itemIn("items", id);
  assert.deepEqual(item.notes.map((note) => note.text), ["Ask about the parking permit"]);
  assert.deepEqual(closes(), []);
});

test("Tomorrow 09:00 snoozes to that moment and closes with refocus", async () => {
  const id = await addItem("Renew the passport");
  const wheel = await openWheel(id);
  await clickToward(wheel, SNOOZE, 76);
  const dialog = wheel.getByRole("dialog", { name: "Snooze" });
  await dialog.waitFor();
  await rig.screenshot(wheel, "wheel-snooze");
  await dialog.getByRole("button", { name: "Pick…" }).click();
  await dialog.getByLabel("Snooze until").waitFor();
  await rig.screenshot(wheel, "wheel-snooze-pick");

  // Tomorrow at nine on the page's own clock and zone (Europe/London).
  const tomorrowAtNine = await wheel.evaluate(() => {
    const now = new Date();
    return new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 9, 0).toISOString();
  });
  await dialog.getByRole("button", { name: "Tomorrow 09:00" }).click();
  await waitForCalls("close_wheel");
  assert.deepEqual(callsOf("snooze_item").map((call) => call.args), [{ id, until: tomorrowAtNine }]);
  assert.deepEqual(closes(), [{ refocus: true }]);
  await drawsNothing(wheel);
  const snoozed = await itemIn("snoozed", id);
  assert.equal(new Date(snoozed.snoozedUntil).toISOString(), tomorrowAtNine);
});

test("with one open action Choose is dimmed and inert; New next action makes the item's next action", async () => {
  const id = await addItem("Plan the trip");
  assert.ok("ok" in (await rig.invoke("add_action", { id, text: "Book the train" })));
  const wheel = await openWheel(id);
  const choose = wheel.getByRole("button", { name: "Choose the next action" });
  assert.equal(await choose.getAttribute("aria-disabled"), "true");
  assert.match(await choose.getAttribute("class"), /\bopacity-40\b/);

  await clickToward(wheel, CHOOSE, 76);
  await wheel.getByRole("status").filter({ hasText: "Choose the next action" }).waitFor();
  assert.equal(await wheel.getByRole("dialog").count(), 0);
  assert.doesNotMatch(await choose.getAttribute("class"), /\bbg-orange-500\b/);

  await clickToward(wheel, NEXT, 50);
  const field = wheel.getByPlaceholder("New next action…");
  await field.fill("Find the passports");
  await field.press("Enter");
  await waitForCalls("close_wheel");
  assert.deepEqual(closes(), [{ refocus: true }]);
  const item = await itemIn("items", id);
  assert.deepEqual(item.actions.map((action) => [action.text, action.done]), [
    ["Find the passports", false],
    ["Book the train", false],
  ]);
});

test("Escape and a pointer 121 px away close with refocus; wheel-focus false without", async () => {
  const id = await addItem("Water the plants");
  const wheel = await openWheel(id);
  await wheel.keyboard.press("Escape");
  await waitForCalls("close_wheel", 1);
  await drawsNothing(wheel);

  await openWheel(id, DOWN, wheel);
  await rig.fakeEvent("wheel-pointer-at", [150, 24 + 121]);
  await waitForCalls("close_wheel", 2);

  await openWheel(id, DOWN, wheel);
  await rig.fakeEvent("wheel-focus", false);
  await waitForCalls("close_wheel", 3);
  assert.deepEqual(closes(), [{ refocus: true }, { refocus: true }, { refocus: false }]);
});

test("an open sub-panel survives the pointer leaving; a new wheel-open drops it", async () => {
  const first = await addItem("Fix the bike");
  const second = await addItem("Pay the rent");
  const wheel = await openWheel(first);
  await clickToward(wheel, NOTE, 70);
  await wheel.getByPlaceholder("Add a note…").waitFor();
  await rig.fakeEvent("wheel-pointer-at", null);
  await wheel.mouse.move(299, 239);
  assert.equal(await wheel.getByRole("dialog").count(), 1);

  await openWheel(second, DOWN, wheel);
  assert.equal(await wheel.getByRole("dialog").count(), 0);
  assert.equal(await entries(wheel).count(), 7);
  assert.deepEqual(closes(), []);
});

test("removing the item elsewhere closes the wheel", async () => {
  const id = await addItem("Return the library book");
  const wheel = await openWheel(id);
  assert.ok("ok" in (await rig.invoke("remove_item", { id })));
  await waitForCalls("close_wheel");
  assert.deepEqual(closes(), [{ refocus: true }]);
  await drawsNothing(wheel);
});

test("a refused complete_item sends no item-completed and the wheel stays; a successful one does", async () => {
  const id = await addItem("Send the invoice");
  const wheel = await openWheel(id);
  const handBack = rig.answer("complete_item", "a refusal, to see the wheel stay", () => {
    throw "The item was not found.";
  });
  await clickToward(wheel, COMPLETE, 60);
  await waitForCalls("complete_item");
  assert.equal(await entries(wheel).count(), 7);
  handBack();

  // The refusal reaches the page a moment after the rig logs it, and the page
  // takes no click while its first complete is under way: click until the
  // second one goes.
  for (let attempt = 0; callsOf("complete_item").length < 2 && attempt < 20; attempt += 1) {
    await clickToward(wheel, COMPLETE, 60);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  const emitted = () => rig.calls.slice(firstCall).filter((call) => call.emit === "item-completed");
  await rig.until(() => emitted().length > 0, "item-completed from the wheel");
  await waitForCalls("close_wheel");
  assert.deepEqual(emitted().map((call) => call.payload), [{ id, title: "Send the invoice" }]);
  assert.deepEqual(closes(), [{ refocus: true }]);
  assert.equal(await itemIn("items", id), undefined);
});

test("Tab to an entry and Enter activates it", async () => {
  const id = await addItem("Clean the gutters");
  const wheel = await openWheel(id);
  await wheel.keyboard.press("Tab");
  await wheel.keyboard.press("Tab");
  assert.equal(await wheel.evaluate(() => document.activeElement.getAttribute("aria-label")), "Snooze");
  await rig.screenshot(wheel, "wheel-focused");
  await wheel.keyboard.press("Enter");
  await wheel.getByRole("dialog", { name: "Snooze" }).waitFor();
  assert.deepEqual(closes(), []);
});

test("wheel-open from the host reaches the wheel with its keys in order", async () => {
  const wheel = await rig.open("wheel.html");
  await wheel.evaluate(() => {
    window.opened = [];
    return window.__TOVLANE__.listen("wheel-open", ({ payload }) => window.opened.push(JSON.stringify(payload)));
  });
  await rig.fakeEvent("wheel-open", { itemId: "a1", x: 120.5, y: 80, up: true });
  assert.deepEqual(await wheel.evaluate(() => window.opened), ['{"itemId":"a1","x":120.5,"y":80,"up":true}']);
});
