// Length limits in the settings page's name fields and the panel's item
// editor: whatever the user inserts, types through an input method or drags
// in, the limit cuts only the insertion, at a grapheme boundary, and the
// field's own undo keeps working.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

async function newContextField() {
  const page = await rig.open("settings.html");
  await rig.waitForCalls("snapshot", { window: "settings" });
  return { page, field: page.getByRole("textbox", { name: "New context" }) };
}

// The caret as [start, end].
const caretOf = (field) => field.evaluate((input) => [input.selectionStart, input.selectionEnd]);

const NAME = "abcdefghij0123456789abcdefghij01234567"; // 38 units: room for two

test("text dragged into a nearly full name field keeps the name, and the field it came from keeps it whole", async () => {
  const { page, field } = await newContextField();
  const source = page.getByLabel("Email address");
  await field.fill(NAME);
  await source.fill("DROPPED");
  await source.selectText();
  const from = await source.boundingBox();
  const to = await field.boundingBox();
  await page.mouse.move(from.x + 20, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x + 40, from.y + from.height / 2, { steps: 5 });
  await page.mouse.move(to.x + 60, to.y + to.height / 2, { steps: 10 });
  await page.mouse.up();
  const text = await field.inputValue();
  const at = text.indexOf("DR");
  assert.ok(at > 0, `the drop's start is not in ${JSON.stringify(text)}`);
  assert.equal(text.slice(0, at) + text.slice(at + 2), NAME);
  assert.equal((await caretOf(field))[1], at + 2, "the caret after the dropped part");
  assert.equal(await source.inputValue(), "DROPPED", "the part cut off stays where it was dragged from");
});

// A composition typed with one unit of room; what it commits is cut, not
// what it showed on the way.
for (const [how, steps, committed, kept] of [
  ["ends as one character", ["n", "ni", "に"], "に", "に"],
  ["commits more than fits", ["ni", "niho", "にほ"], "日本", "日"],
]) {
  test(`an input method's composition that ${how} keeps the field's text and the caret after what fitted`, async () => {
    const { page, field } = await newContextField();
    const start = "a".repeat(20) + "b".repeat(19); // 39 units
    await field.fill(start);
    await field.focus();
    await field.evaluate((input) => input.setSelectionRange(20, 20));
    const ime = await page.context().newCDPSession(page);
    for (const text of steps) await ime.send("Input.imeSetComposition", { text, selectionStart: text.length, selectionEnd: text.length });
    await ime.send("Input.insertText", { text: committed });
    assert.equal(await field.inputValue(), start.slice(0, 20) + kept + start.slice(20));
    assert.deepEqual(await caretOf(field), [20 + kept.length, 20 + kept.length]);
  });
}

// Inserted as an input method or a paste inserts text, with the room given.
const flag = "\u{1F1EB}\u{1F1F7}"; // 4 units
const coder = "\u{1F469}\u200D\u{1F4BB}"; // 5 units
for (const [what, room, inserted, kept] of [
  ["a flag", 4, `x${flag}`, "x"],
  ["a joined emoji", 7, `${flag}${coder}`, flag],
  ["a letter with its accent", 2, "ae\u0301", "a"],
]) {
  test(`${what} that does not fit whole is left out whole`, async () => {
    const { page, field } = await newContextField();
    const start = "n".repeat(40 - room);
    await field.fill(start);
    await field.focus();
    await page.keyboard.press("End");
    await page.keyboard.insertText(inserted);
    assert.equal(await field.inputValue(), start + kept);
  });
}

test("Ctrl+Z undoes typing after a key that the full field refused", async () => {
  const { page, field } = await newContextField();
  await field.click();
  const full = "abcdefghij0123456789abcdefghij0123456789";
  await page.keyboard.type(full);
  await page.keyboard.press("Home");
  await page.keyboard.type("X");
  assert.equal(await field.inputValue(), full);
  await page.keyboard.press("Control+Z");
  const undone = await field.inputValue();
  assert.ok(undone.length < full.length && full.startsWith(undone), `after Ctrl+Z: ${JSON.stringify(undone)}`);
  await page.keyboard.press("Control+Shift+Z");
  assert.equal(await field.inputValue(), full);
});

test("a letter typed into the middle of a full title in the panel leaves the title's end and the caret", async () => {
  const full = "A".repeat(190) + "0123456789"; // 200 units, the limit
  assert.ok("ok" in (await rig.invoke("add_item", { title: full, description: null })));
  const panel = await rig.open("index.html");
  await rig.waitForCalls("snapshot", { window: "main" });
  await rig.fakeEvent("pointer", true);
  await panel.getByRole("button", { name: "Show top 10" }).first().click();
  await panel.locator("[data-title-of]").first().click();
  const title = panel.getByRole("textbox", { name: "Title" });
  await title.evaluate((field) => field.setSelectionRange(5, 5));
  await panel.keyboard.type("X");
  assert.equal(await title.inputValue(), full);
  assert.deepEqual(await caretOf(title), [5, 5]);
  // Room made by a deletion takes the next letter where the caret is.
  await panel.keyboard.press("Backspace");
  await panel.keyboard.type("Y");
  assert.equal(await title.inputValue(), "AAAAY" + full.slice(5));
  assert.deepEqual(await caretOf(title), [5, 5]);
});
