// Reordering the panel's lists by drag when the page is busy: a loaded
// engine hands the page the last pointer moves and the let-go in one go,
// with no frame drawn between them. The drop must go by where the pointer
// was let go, not by what the page last drew.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openTopTen, settled } from "./panel_steps.js";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

const ok = (command, args = {}) => rig.invokeOk(command, args);

// The tests of this file share one store: each starts from an empty list.
async function emptyList() {
  const { items, snoozed } = await ok("snapshot");
  const completed = await ok("completed_items");
  for (const item of [...items, ...snoozed, ...completed]) await ok("remove_item", { id: item.id });
}

// Pointer events as the engine sends them, in one script that does not yield
// to the page's event loop: a press on the grip labelled `press` (at its
// centre), moves in 10 px steps up or down from `from` onto the centre of the
// row of the grip labelled `onto`, and a let-go there when `release`. Answers
// where the pointer ends.
function pointerRun(panel, { press, from, onto, release }) {
  return panel.evaluate(
    ({ press, from, onto, release }) => {
      const grip = (label) => document.querySelector(`button[aria-label="${label}"]`);
      const centre = (element) => {
        const box = element.getBoundingClientRect();
        return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
      };
      const send = (type, { x, y }, target = document.elementFromPoint(x, y) ?? document.body) =>
        target.dispatchEvent(
          new PointerEvent(type, {
            bubbles: true,
            cancelable: true,
            composed: true,
            pointerId: 1,
            pointerType: "mouse",
            isPrimary: true,
            clientX: x,
            clientY: y,
            button: type === "pointermove" ? -1 : 0,
            buttons: type === "pointerup" ? 0 : 1,
          }),
        );
      const start = press ? centre(grip(press)) : from;
      if (press) send("pointerdown", start, grip(press));
      const end = { x: start.x, y: centre(grip(onto).closest("li")).y };
      const step = Math.sign(end.y - start.y) * 10;
      for (let y = start.y + step; Math.abs(end.y - y) > 10; y += step) send("pointermove", { x: start.x, y });
      send("pointermove", end);
      if (release) send("pointerup", end);
      return end;
    },
    { press, from, onto, release },
  );
}

// Drags the grip `from` onto the row of the grip `to` with every event in
// one go; or, given `via`, first onto the row of the grip `via`, waits until
// the page has drawn the drag over that row, and then goes on in one go.
async function dragInOneGo(panel, from, to, via) {
  if (!via) return pointerRun(panel, { press: from, onto: to, release: true });
  const there = await pointerRun(panel, { press: from, onto: via });
  await shiftedDown(panel, via);
  return pointerRun(panel, { from: there, onto: to, release: true });
}

// Waits until the row of the grip `label` is drawn shifted down, as a row is
// while a drag from below is over it.
const shiftedDown = (panel, label) =>
  panel.waitForFunction((label) => {
    const row = document.querySelector(`button[aria-label="${label}"]`).closest("li");
    return /translate3d\(0px, [1-9]/.test(row.style.transform);
  }, label);

const timings = [
  { name: "the whole drag in one go", drawnFirst: false },
  { name: "the last moves and the let-go in one go, after the drag was drawn over the next row", drawnFirst: true },
];

for (const timing of timings) {
  test(`top ten: the third row let go over the first moves to the top, ${timing.name}`, async () => {
    await emptyList();
    const ids = [];
    for (const title of ["Item 1", "Item 2", "Item 3", "Item 4"]) ids.push(await ok("add_item", { title, description: null }));
    const panel = await openTopTen(rig);
    await panel.getByRole("button", { name: "Drag Item 3", exact: true }).waitFor();

    await dragInOneGo(panel, "Drag Item 3", "Drag Item 1", timing.drawnFirst && "Drag Item 2");
    await settled(panel);
    const drawn = await panel.locator("li button[data-title-of]").allTextContents();
    assert.deepEqual(drawn, ["Item 3", "Item 1", "Item 2", "Item 4"]);
    await rig.waitForCalls("move_item");
    assert.deepEqual(rig.callsOf("move_item").map((call) => call.args), [{ id: ids[2], index: 0 }]);
    const stored = (await ok("snapshot")).items.map((item) => item.title);
    assert.deepEqual(stored, ["Item 3", "Item 1", "Item 2", "Item 4"]);
  });

  test(`next actions: the third let go over the first moves to the top, ${timing.name}`, async () => {
    await emptyList();
    const id = await ok("add_item", { title: "Plan the trip", description: null });
    const actionIds = [];
    for (const text of ["Book train", "Pack bags", "Water plants"]) actionIds.push(await ok("add_action", { id, text }));
    const panel = await openTopTen(rig);
    await panel.getByRole("button", { name: "Plan the trip", exact: true }).click();
    await panel.getByRole("button", { name: "Drag Water plants", exact: true }).waitFor({ state: "attached" });

    await dragInOneGo(panel, "Drag Water plants", "Drag Book train", timing.drawnFirst && "Drag Pack bags");
    await settled(panel);
    const drawn = await panel.getByRole("textbox", { name: "Next action", exact: true }).evaluateAll((fields) =>
      fields.map((field) => field.value),
    );
    assert.deepEqual(drawn, ["Water plants", "Book train", "Pack bags"]);
    await rig.waitForCalls("move_action");
    assert.deepEqual(rig.callsOf("move_action").map((call) => call.args), [{ id, actionId: actionIds[2], index: 0 }]);
    const stored = (await ok("snapshot")).items[0].actions.map((action) => action.text);
    assert.deepEqual(stored, ["Water plants", "Book train", "Pack bags"]);
  });
}
