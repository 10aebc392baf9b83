// The settings page's other list settings, the usage switch and the export
// in the rig, checked in what the host stored.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

async function stored() {
  const { ok } = await rig.invoke("snapshot", {}, "settings");
  return ok;
}

async function openSettings() {
  const page = await rig.open("settings.html");
  await rig.waitForCalls("snapshot", { window: "settings" });
  return page;
}

// Resolves when `check` holds for the stored list (each page change is
// stored before its reply, so one read after the page's call is enough).
async function afterCall(command, count, check) {
  await rig.waitForCalls(command, { window: "settings", count });
  check(await stored());
}

test("nudges and new items are stored and shown from the stored list", async () => {
  const page = await openSettings();
  const home = page.getByRole("group", { name: "Home" });
  const contextNudges = home.getByLabel("Nudges");
  await contextNudges.getByRole("option", { name: "Same as default (about every 15 minutes)" }).waitFor({ state: "attached" });

  await page.getByLabel("Default interval").selectOption({ label: "About every hour" });
  await afterCall("set_nudge_interval", 1, (list) => assert.equal(list.defaultNudgeMinutes, 60));
  await contextNudges.getByRole("option", { name: "Same as default (about every hour)" }).waitFor({ state: "attached" });

  await contextNudges.selectOption({ label: "Off" });
  await afterCall("set_context_nudge", 1, (list) => assert.equal(list.contexts[0].nudgeMinutes, 0));
  await contextNudges.selectOption({ label: "Same as default (about every hour)" });
  await afterCall("set_context_nudge", 2, (list) => assert.equal(list.contexts[0].nudgeMinutes, null));

  // An interval set elsewhere shows as its own choice, in order.
  await rig.invoke("set_context_nudge", { contextId: null, nudgeMinutes: 45 }, "main");
  await contextNudges.getByRole("option", { name: "About every 45 minutes" }).waitFor({ state: "attached" });
  assert.deepEqual(await contextNudges.locator("option").allTextContents(), [
    "Same as default (about every hour)",
    "Off",
    "About every 15 minutes",
    "About every 30 minutes",
    "About every 45 minutes",
    "About every hour",
  ]);
  assert.equal(await contextNudges.inputValue(), "45");

  // Boxes show the stored state: a click asks, the host's answer ticks.
  await page.getByLabel("Play a sound").click();
  await afterCall("set_nudge_sound", 1, (list) => assert.equal(list.nudgeSound, false));

  await page.getByLabel("Add to the").selectOption({ label: "Top of the list" });
  await afterCall("set_new_items", 1, (list) => assert.deepEqual(list.newItems, { placement: "top", pinned: false }));
  await page.getByLabel("Pin them").click();
  await afterCall("set_new_items", 2, (list) => assert.deepEqual(list.newItems, { placement: "top", pinned: true }));
  await page.getByText("These apply on this device only.").waitFor();
});

test("the active context's line offers to follow the schedule only after a switch by hand", async () => {
  const { ok: id } = await rig.invoke("create_context", { name: "Reading" }, "settings");
  const page = await openSettings();
  const follow = page.getByRole("button", { name: "Follow the schedule" });
  await page.getByText("Home is active.").waitFor();
  assert.equal(await follow.count(), 0);

  await rig.invoke("switch_context", { contextId: id }, "main");
  await page.getByText("Reading is active.").waitFor();
  await follow.click();
  await page.getByText("Home is active.").waitFor();
  await follow.waitFor({ state: "detached" });
  assert.equal((await stored()).switchedByHand, false);
});

// The host's wall clock: the test and the host share the time zone.
const clockText = (date) => `${String(date.getHours()).padStart(2, "0")}:${String(date.getMinutes()).padStart(2, "0")}`;
const weekDay = (date) => ((date.getDay() + 6) % 7) + 1;

// The switch by hand to Home lasts until Standup's hours end, when the
// schedule turns to Home as well: the active context stays, the offer goes.
test("Follow the schedule goes when the switch by hand ends on the context already active", async () => {
  const { ok: id } = await rig.invoke("create_context", { name: "Standup" }, "settings");
  const page = await openSettings();
  const follow = page.getByRole("button", { name: "Follow the schedule" });
  // Standup's hours are this minute on the host's clock; again when the
  // minute turned before the switch.
  for (;;) {
    const now = new Date();
    const hours = { days: [weekDay(now)], start: clockText(now), end: clockText(new Date(now.getTime() + 60_000)) };
    assert.deepEqual(await rig.invoke("schedule_context", { contextId: id, schedule: [hours] }, "main"), { ok: null });
    await rig.invoke("switch_context", { contextId: null }, "main");
    const list = await stored();
    if (list.switchedByHand && list.activeContextId === null) break;
  }
  await page.getByText("Home is active.").waitFor();
  await follow.waitFor();
  // The switch ends within a minute; the host's clock looks every 10 s.
  await follow.waitFor({ state: "detached", timeout: 90_000 });
  await page.getByText("Home is active.").waitFor();
  assert.equal((await stored()).switchedByHand, false);
});

test("usage sharing is disabled until the host answers, and changes once stored", async () => {
  let release;
  const answered = new Promise((resolve) => (release = resolve));
  const giveBack = rig.answer("usage_sharing", "hold the answer to see the box before it", async (args, window) => {
    await answered;
    giveBack();
    return (await rig.invoke("usage_sharing", args, window)).ok;
  });
  const page = await openSettings();
  const box = page.getByLabel("Share anonymous usage");
  await box.waitFor();
  assert.equal(await box.isDisabled(), true);
  assert.equal(await box.isChecked(), false);
  release();
  await box.and(page.locator("input:checked:enabled")).waitFor();

  await box.click();
  await rig.waitForCalls("set_usage_sharing", { window: "settings" });
  assert.deepEqual(rig.callsOf("set_usage_sharing", "settings")[0].args, { share: false });
  assert.deepEqual(await rig.invoke("usage_sharing", {}, "main"), { ok: false });
  await box.and(page.locator("input:not(:checked):enabled")).waitFor();
});

test("Export list… opens the host's save dialog", async () => {
  const page = await openSettings();
  await page.getByRole("button", { name: "Export list…" }).click();
  await rig.waitForCalls("export_list", { window: "settings" });
  const { dialogs } = await rig.host.fake();
  assert.equal(dialogs.length, 1);
  assert.equal(dialogs[0].kind, "save");
  assert.equal(dialogs[0].title, "Export list");
  assert.match(dialogs[0].suggestedName, /^Tovlane list \d{4}-\d\d-\d\d\.md$/);
  assert.deepEqual(await page.getByRole("alert").count(), 0);
});
