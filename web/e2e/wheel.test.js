// The wheel page (wheel.html, window "wheel") in the rig.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

test("the wheel reads the snapshot at start and again after a list change", async () => {
  const wheel = await rig.open("wheel.html");
  assert.deepEqual(wheel.viewportSize(), { width: 300, height: 240 });
  await rig.waitForCalls("snapshot", { window: "wheel", count: 1 });

  await rig.invoke("add_item", { title: "Call the bank", description: null });
  await rig.waitForCalls("snapshot", { window: "wheel", count: 2 });
  await wheel.waitForSelector('#root > div[data-items="1"]');
  await rig.screenshot(wheel, "wheel-placeholder");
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
