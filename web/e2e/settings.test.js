// The settings page (settings.html, window "settings") in the rig.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

test("the settings page reads the snapshot at start and again after a list change", async () => {
  const settings = await rig.open("settings.html");
  assert.deepEqual(settings.viewportSize(), { width: 560, height: 720 });
  await rig.waitForCalls("snapshot", { window: "settings", count: 1 });
  await settings.getByRole("heading", { name: "Tovlane settings" }).waitFor();

  await rig.invoke("add_item", { title: "Buy milk", description: null });
  await rig.waitForCalls("snapshot", { window: "settings", count: 2 });

  await rig.invoke("create_context", { name: "Work" }, "settings");
  await rig.waitForCalls("snapshot", { window: "settings", count: 3 });
  await settings.getByText("Work").waitFor();
  await rig.screenshot(settings, "settings-placeholder");
});

test("a rejection reaches the page as the host's exact text", async () => {
  const settings = await rig.open("settings.html");
  const direct = await rig.invoke("rename_context", { contextId: null, name: "" }, "settings");
  assert.equal(typeof direct.err, "string");
  const seen = await settings.evaluate(() =>
    window.__TOVLANE__.invoke("rename_context", { contextId: null, name: "" }).then(
      () => "resolved",
      (error) => error,
    ),
  );
  assert.equal(seen, direct.err);
});
