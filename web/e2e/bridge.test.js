// What the rig guarantees every page test: events reach every open page,
// the pages' own event travels between them, and a page that misbehaves
// fails its test.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

// Opens the three pages, each recording the deliveries of `event`.
function openAll(event) {
  return Promise.all(
    ["index.html", "wheel.html", "settings.html"].map(async (file) => {
      const page = await rig.open(file);
      await page.evaluate((name) => {
        window.heard = [];
        return window.__TOVLANE__.listen(name, (delivery) => window.heard.push(delivery));
      }, event);
      return page;
    }),
  );
}

test("a fake host event reaches every page, once", async () => {
  const pages = await openAll("nudge-due");
  await rig.fakeEvent("nudge-due", { forced: true });
  for (const page of pages) {
    const heard = await page.evaluate(() => window.heard);
    assert.deepEqual(heard, [{ event: "nudge-due", id: heard[0]?.id, payload: { forced: true } }]);
    assert.equal(typeof heard[0].id, "number");
  }
});

test("item-completed sent by the wheel reaches every page", async () => {
  const [panel, wheel] = await openAll("item-completed");
  await wheel.evaluate(() => window.__TOVLANE__.emit("item-completed", { id: "x", title: "Done" }));
  for (const page of [panel, wheel]) {
    assert.deepEqual(await page.evaluate(() => window.heard.map((d) => d.payload)), [{ id: "x", title: "Done" }]);
  }
});

test("the items-changed of a page's call arrives before its reply", async () => {
  const panel = await rig.open("index.html");
  const order = await panel.evaluate(async () => {
    const seen = [];
    await window.__TOVLANE__.listen("items-changed", () => seen.push("items-changed"));
    await window.__TOVLANE__.invoke("add_item", { title: "Ordered", description: null });
    seen.push("reply");
    return seen;
  });
  assert.deepEqual(order, ["items-changed", "reply"]);
});

test("the page's bridge offers the window drag and the token stays out of the page", async () => {
  const panel = await rig.open("index.html");
  await panel.evaluate(() => window.__TOVLANE__.startDragging());
  assert.equal(rig.callsOf("startDragging", "main").length, 1);
  const html = await panel.content();
  assert.equal(html.includes(rig.host.token), false);
  assert.equal(await panel.evaluate(() => typeof window.__tovlaneRig), "undefined");
});

test("a connection, a console error and an uncaught error are each caught", async () => {
  const panel = await rig.open("index.html");
  await panel.evaluate(async () => {
    await fetch("http://tovlane.invalid/").catch(() => {});
    console.error("boom");
    reportError(new Error("thrown"));
  });
  const expected = [/policy violation: connect-src/, /console error: boom/, /page error: thrown/];
  const caught = () => expected.every((pattern) => panel.problems.some((problem) => pattern.test(problem)));
  await rig.until(caught, "the three problems");
  // Taken off the page, so that they do not fail this test.
  panel.problems.splice(0);
});
