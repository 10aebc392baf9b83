// The panel page (index.html, window "main") in the rig.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

test("the panel reads the snapshot at start and again after a list change", async () => {
  const panel = await rig.open("index.html");
  await rig.waitForCalls("snapshot", { window: "main", count: 1 });
  const dot = panel.locator("#root > div");
  assert.equal(await dot.getAttribute("data-items"), "0");

  const added = await rig.invoke("add_item", { title: "Buy milk", description: null });
  assert.ok("ok" in added, JSON.stringify(added));
  await rig.waitForCalls("snapshot", { window: "main", count: 2 });
  await panel.waitForSelector('#root > div[data-items="1"]');
  // The default context's colour: orange.
  assert.match(await dot.getAttribute("class"), /\bbg-orange-400\b/);
  await rig.screenshot(panel, "panel-placeholder");
});

test("set_mode sizes the panel as the host sizes its window", async () => {
  const panel = await rig.open("index.html");
  assert.deepEqual(panel.viewportSize(), { width: 28, height: 28 });
  const reply = await panel.evaluate(() =>
    window.__TOVLANE__.invoke("set_mode", { mode: "glance", rows: 3, captions: 1, compact: false }),
  );
  assert.equal(reply, null);
  assert.deepEqual(panel.viewportSize(), { width: 360, height: 202 });
});
