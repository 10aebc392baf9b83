// The settings page (settings.html, window "settings") in the rig. What the
// page changes is checked in the list itself, through the host's snapshot.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

// The list as the host has stored it.
async function stored() {
  const { ok } = await rig.invoke("snapshot", {}, "settings");
  return ok;
}

async function openSettings() {
  const page = await rig.open("settings.html");
  await rig.waitForCalls("snapshot", { window: "settings" });
  await rig.waitForCalls("account", { window: "settings" });
  return page;
}

test("a picture: two contexts, hours with a problem and the error note", async () => {
  await rig.invoke("create_context", { name: "Work" }, "settings");
  const page = await openSettings();
  const work = page.getByRole("group", { name: "Work" });
  await work.getByRole("button", { name: "Add hours" }).click();
  await rig.waitForCalls("schedule_context");
  await work.getByRole("button", { name: "Monday" }).waitFor();
  await page.getByRole("textbox", { name: "New context" }).fill("x".repeat(10));
  await rig.screenshot(page, "settings-debug", { fullPage: true });
});
