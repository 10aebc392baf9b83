// Times the panel page on a large list, in headless Chromium against a test
// host started on DATA_DIR (scripts/bench-pages puts the benchmarks' fixture
// list there):
//   - an `add_item`'s "items-changed" to the updated DOM, in the glance and in
//     the top ten with the rest open, beside the `snapshot` command's own time,
//     and the part of it after the answer to the page's `snapshot` reached it;
//   - "pointer" true to the glance opened for it, drawn.
// Prints the median and the 90th percentile of each, in milliseconds.
//   node bench_panel.mjs DATA_DIR [ROUNDS]
import { Rig } from "../e2e/rig.js";

const [dataDir, roundsText = "30"] = process.argv.slice(2);
if (!dataDir) {
  console.error("usage: node bench_panel.mjs DATA_DIR [ROUNDS]");
  process.exit(2);
}
const ROUNDS = Number(roundsText);

function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (share) => sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
  return { median: at(0.5), p90: at(0.9) };
}

function print(what, times) {
  const { median, p90 } = summary(times);
  console.log(`${what.padEnd(58)} median ${median.toFixed(1).padStart(6)} ms   p90 ${p90.toFixed(1).padStart(6)} ms`);
}

async function ok(rig, command, args = {}) {
  const answer = await rig.invoke(command, args);
  if (!("ok" in answer)) throw new Error(`${command}: ${JSON.stringify(answer)}`);
  return answer.ok;
}

// In the page: from the next `event` to the moment the check named `check`
// first holds (DOM) and to the frame after it (drawn). Resolves window.__bench.
async function watchPage(panel, event, check, argument) {
  await panel.evaluate(
    async ([name, checkName, arg]) => {
      const addField = () => document.querySelector('input[aria-label="Add an item"]');
      const checks = {
        hasText: () => document.body.textContent.includes(arg),
        lacksText: () => !document.body.textContent.includes(arg),
        addFieldShown: () => !!addField() && !addField().closest("[hidden]"),
      };
      let heardAt;
      let stop;
      window.__bench = new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (heardAt === undefined || !checks[checkName]()) return;
          observer.disconnect();
          stop();
          const now = performance.now();
          const dom = now - heardAt;
          const afterAnswer = now - window.__tovlaneRigAnsweredAt;
          requestAnimationFrame(() => setTimeout(() => resolve({ dom, afterAnswer, drawn: performance.now() - heardAt })));
        });
        observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      });
      stop = await window.__TOVLANE__.listen(name, () => {
        heardAt ??= performance.now();
      });
    },
    [event, check, argument],
  );
}

// Adds an item at the top of the list, pinned, and times the page's update
// from "items-changed" and from the moment the answer to the page's
// `snapshot` (the last answer before the update) reached the page; removes
// the item again and waits until the page has dropped it.
async function timeAdds(rig, panel) {
  const dom = [];
  const afterSnapshot = [];
  for (let round = 0; round < ROUNDS; round++) {
    const title = `Benchmark item ${round}`;
    await watchPage(panel, "items-changed", "hasText", title);
    const id = await ok(rig, "add_item", { title, description: null });
    const { dom: shownAfter, afterAnswer } = await panel.evaluate(() => window.__bench);
    dom.push(shownAfter);
    afterSnapshot.push(afterAnswer);
    await watchPage(panel, "items-changed", "lacksText", title);
    await ok(rig, "remove_item", { id });
    await panel.evaluate(() => window.__bench);
  }
  return { dom, afterSnapshot };
}

async function timeSnapshots(rig, panel) {
  const host = [];
  const page = [];
  for (let round = 0; round < ROUNDS; round++) {
    const started = performance.now();
    await rig.host.invoke("main", "snapshot", {});
    host.push(performance.now() - started);
    page.push(
      await panel.evaluate(async () => {
        const started = performance.now();
        await window.__TOVLANE__.invoke("snapshot", {});
        return performance.now() - started;
      }),
    );
  }
  return { host, page };
}

const lastMode = (rig) => rig.callsOf("set_mode", "main").at(-1)?.args;

async function main() {
  const rig = new Rig("bench-panel");
  await rig.start({ dataDir });
  try {
    const panel = await rig.open("index.html", { clock: false });
    await rig.until(() => lastMode(rig)?.mode === "glance", "the glance");
    const list = await ok(rig, "snapshot");
    const pinned = list.items.filter((item) => item.pinned).length;
    console.log(`panel on ${list.items.length} items, ${pinned} pinned; ${ROUNDS} rounds each`);
    // The fixture holds as many items as a list may: one goes, so that the adds fit.
    await ok(rig, "remove_item", { id: list.items.at(-1).id });
    const before = list.newItems;
    await ok(rig, "set_new_items", { settings: { placement: "top", pinned: true } });

    const snapshots = await timeSnapshots(rig, panel);
    print("snapshot command (test host, over loopback HTTP)", snapshots.host);
    print("snapshot command (from the page, through the rig)", snapshots.page);
    const glance = await timeAdds(rig, panel);
    print("items-changed to the updated DOM: glance", glance.dom);
    print("  of which after the snapshot's answer reached the page", glance.afterSnapshot);

    // "pointer" true: the glance opens for the pointer (the add field shows).
    const pointer = [];
    for (let round = 0; round < ROUNDS; round++) {
      await watchPage(panel, "pointer", "addFieldShown");
      await rig.fakeEvent("pointer", true);
      pointer.push((await panel.evaluate(() => window.__bench)).drawn);
      await rig.fakeEvent("pointer", false);
      await rig.until(() => lastMode(rig)?.compact === true, "the glance at rest");
    }
    print('"pointer" true to the drawn glance', pointer);

    await rig.fakeEvent("pointer", true);
    await panel.getByRole("button", { name: "Show top 10" }).first().click();
    await rig.until(() => lastMode(rig)?.mode === "topTen", "the top ten");
    await panel.getByRole("button", { name: /more below the top 10$/ }).click();
    await panel.getByRole("button", { name: "Drag " + list.items.at(-2).title, exact: true }).waitFor();
    const topTen = await timeAdds(rig, panel);
    print("items-changed to the updated DOM: top ten, rest open", topTen.dom);
    print("  of which after the snapshot's answer reached the page", topTen.afterSnapshot);

    await ok(rig, "set_new_items", { settings: before });
  } finally {
    await rig.stop();
  }
}

await main();
