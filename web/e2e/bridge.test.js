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

test("pages run on the rig's clock, in British English and London time", async () => {
  const panel = await rig.open("index.html", { time: Date.UTC(2026, 6, 1, 8, 30) });
  await panel.clock.pauseAt(Date.UTC(2026, 6, 1, 9, 0));
  const seen = await panel.evaluate(() => ({
    now: new Date().toISOString(),
    local: new Date().toTimeString().slice(0, 5),
    zone: Intl.DateTimeFormat().resolvedOptions().timeZone,
    language: navigator.language,
  }));
  assert.deepEqual(seen, { now: "2026-07-01T09:00:00.000Z", local: "10:00", zone: "Europe/London", language: "en-GB" });
});

test("a command the rig answers itself says so in the log", async () => {
  const handBack = rig.answer("open_settings", "shows that the rig can stand in for the host", () => "from the rig");
  try {
    const panel = await rig.open("index.html");
    assert.equal(await panel.evaluate(() => window.__TOVLANE__.invoke("open_settings", {})), "from the rig");
    const [call] = rig.callsOf("open_settings", "main");
    assert.equal(call.answeredBy, "rig: shows that the rig can stand in for the host");
  } finally {
    handBack();
  }
});
