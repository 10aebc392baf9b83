// The settings page's contexts and their hours in the rig. What the page
// changes is checked in the list itself, through the host's snapshot.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

// The list as the host has stored it.
async function stored() {
  const { ok } = await rig.invoke("snapshot", {}, "settings");
  return ok;
}
const storedContext = async (name) => (await stored()).contexts.find((context) => context.name === name);

async function createContext(name, schedule) {
  const { ok: id } = await rig.invoke("create_context", { name }, "settings");
  if (schedule) assert.deepEqual(await rig.invoke("schedule_context", { contextId: id, schedule }, "settings"), { ok: null });
  return id;
}

async function openSettings() {
  const page = await rig.open("settings.html");
  await rig.waitForCalls("snapshot", { window: "settings" });
  return page;
}

// Waits for the page's next answered call of `command` after `before` calls.
const sentAfter = async (command, before) => {
  await rig.waitForCalls(command, { window: "settings", count: before + 1 });
  return rig.callsOf(command, "settings")[before];
};

const errorNote = (page) => page.getByRole("alert");

// First, while the list holds only the default context and this one.
test("a picture: two contexts, hours with a problem and the error note", async () => {
  await createContext("Work", [
    { days: [1], start: "09:00", end: "17:30" },
    { days: [6, 7], start: "22:00", end: "06:00" },
  ]);
  const page = await openSettings();
  const work = page.getByRole("group", { name: "Work" });
  await work.getByRole("button", { name: "Monday" }).first().click();
  await work.getByText("Pick at least one day.").waitFor();
  await work.getByText("22:00 to 06:00 the next day").waitFor();

  await page.getByRole("button", { name: "Change the show or hide shortcut" }).click();
  // A key the host cannot grab: its refusal shows in the error note.
  await page.keyboard.press("Control+Alt+NumLock");
  await errorNote(page).waitFor();
  await page.getByRole("textbox", { name: "New context" }).focus();
  await rig.screenshot(page, "settings", { fullPage: true });
  assert.equal(await page.getByRole("group").count(), 2);
});

test("contexts are created, renamed, recoloured and removed", async () => {
  const page = await openSettings();
  const field = page.getByRole("textbox", { name: "New context" });
  await field.fill("Errands");
  await page.getByRole("button", { name: "Add", exact: true }).click();
  const card = page.getByRole("group", { name: "Errands" });
  await card.waitFor();
  assert.equal(await field.inputValue(), "");
  assert.ok(await storedContext("Errands"));

  // A blank name sends nothing and the field shows the stored name again.
  const name = card.getByRole("textbox", { name: "Context name" });
  await name.fill("   ");
  await name.press("Tab");
  assert.equal(await name.inputValue(), "Errands");
  await name.fill("Shopping");
  await name.press("Enter");
  const renamed = page.getByRole("group", { name: "Shopping" });
  await renamed.waitFor();
  assert.deepEqual(
    rig.callsOf("rename_context", "settings").map((call) => call.args.name),
    ["Shopping"],
  );
  assert.equal((await storedContext("Errands")), undefined);

  await renamed.getByRole("button", { name: "violet" }).click();
  await renamed.locator('button[aria-label="violet"][aria-pressed="true"]').waitFor();
  assert.equal((await storedContext("Shopping")).colour, "violet");

  // Removing asks twice; leaving the armed button disarms it.
  const remove = renamed.getByRole("button", { name: "Remove context" });
  await remove.click();
  const armed = renamed.getByRole("button", { name: "Click again to remove; its items move to the default context" });
  await armed.waitFor();
  await renamed.getByRole("textbox", { name: "Context name" }).focus();
  await remove.click();
  await armed.click();
  await renamed.waitFor({ state: "detached" });
  assert.equal(await storedContext("Shopping"), undefined);
  assert.equal(rig.callsOf("remove_context", "settings").length, 1);
});

test("hours commit on a day button and on leaving a time field, and only while valid", async () => {
  await createContext("Office");
  await createContext("Gym", [{ days: [3], start: "18:00", end: "19:30" }]);
  const page = await openSettings();
  const work = page.getByRole("group", { name: "Office" });
  await work.getByText("This context has no hours. It is active only when you switch to it in the panel.").waitFor();

  let before = rig.callsOf("schedule_context", "settings").length;
  await work.getByRole("button", { name: "Add hours" }).click();
  assert.deepEqual((await sentAfter("schedule_context", before)).args.schedule, [
    { days: [1, 2, 3, 4, 5], start: "09:00", end: "17:30" },
  ]);
  await work.getByText("09:00 to 17:30").waitFor();

  before = rig.callsOf("schedule_context", "settings").length;
  await work.getByRole("button", { name: "Saturday" }).click();
  await sentAfter("schedule_context", before);
  await work.locator('button[aria-label="Saturday"][aria-pressed="true"]').waitFor();
  assert.deepEqual((await storedContext("Office")).schedule[0].days, [1, 2, 3, 4, 5, 6]);

  // Typing changes the working copy only; leaving the field commits.
  before = rig.callsOf("schedule_context", "settings").length;
  const end = work.getByLabel("End time");
  await end.fill("06:00");
  await work.getByText("09:00 to 06:00 the next day").waitFor();
  assert.equal(rig.callsOf("schedule_context", "settings").length, before);
  await end.blur();
  await sentAfter("schedule_context", before);
  assert.equal((await storedContext("Office")).schedule[0].end, "06:00");

  // Unticking the only day blocks every commit of that schedule.
  const gym = page.getByRole("group", { name: "Gym" });
  before = rig.callsOf("schedule_context", "settings").length;
  await gym.getByRole("button", { name: "Wednesday" }).click();
  await gym.getByText("Pick at least one day.").waitFor();
  await gym.getByRole("button", { name: "Add hours" }).click();
  await gym.getByText("09:00 to 17:30").waitFor();
  await gym.getByRole("button", { name: "Thursday" }).nth(1).click();
  // A round trip of the page's own proves that nothing went before it.
  await rig.invoke("snapshot", {}, "settings");
  assert.equal(rig.callsOf("schedule_context", "settings").length, before);
  assert.deepEqual((await storedContext("Gym")).schedule, [{ days: [3], start: "18:00", end: "19:30" }]);
  await gym.getByRole("button", { name: "Remove these hours" }).first().click();
  await sentAfter("schedule_context", before);
  await gym.getByText("Pick at least one day.").waitFor({ state: "detached" });
  assert.deepEqual((await storedContext("Gym")).schedule, [{ days: [1, 2, 3, 5], start: "09:00", end: "17:30" }]);
});

test("a window ending at 24:00 shows its end, and 24:00 can be typed again", async () => {
  await createContext("Late", [{ days: [5], start: "22:00", end: "24:00" }]);
  const page = await openSettings();
  const late = page.getByRole("group", { name: "Late" });
  const end = late.getByLabel("End time");
  await late.getByText("22:00 to 24:00").waitFor();
  assert.equal(await end.inputValue(), "24:00");
  assert.equal(await late.getByLabel("Start time").inputValue(), "22:00");

  // Typed as the user types: an end that is no time is a problem, not sent.
  let before = rig.callsOf("schedule_context", "settings").length;
  await end.fill("");
  await late.getByText("Give a start and an end time.").waitFor();
  for (const typed of ["25:00", "24:30"]) {
    await end.fill(typed);
    await late.getByText("Give the end as a time, such as 17:30.").waitFor();
  }
  await end.blur();
  assert.equal(await end.inputValue(), "24:30");

  await end.fill("23:00");
  await end.blur();
  assert.deepEqual((await sentAfter("schedule_context", before)).args.schedule, [{ days: [5], start: "22:00", end: "23:00" }]);
  before += 1;
  await end.fill("24:00");
  await late.getByText("22:00 to 24:00").waitFor();
  await end.blur();
  await sentAfter("schedule_context", before);
  assert.deepEqual((await storedContext("Late")).schedule, [{ days: [5], start: "22:00", end: "24:00" }]);
  assert.equal(await end.inputValue(), "24:00");
});

// An end as a user enters it: 12-hour text as the start field shows it in
// such a locale, or pasted with a space. Each reads as the time it names, or
// is refused with its own problem; never stored as another time.
for (const [how, text, stored] of [
  ["typed", "5:30 PM", "17:30"],
  ["typed", "12:15 AM", "00:15"],
  ["typed", "12:15 PM", "12:15"],
  ["pasted", " 07:05", "07:05"],
  ["pasted", "5:30 PM", "17:30"],
  ["typed", "25:00", null],
  ["typed", "12:60", null],
  ["typed", "noon", null],
  ["typed", "7:5", null],
]) {
  test(`an end ${how} as ${JSON.stringify(text)} is ${stored ? `stored as ${stored}` : "refused"}`, async () => {
    const name = `${how} ${text}`;
    await createContext(name, [{ days: [1], start: "09:00", end: "17:00" }]);
    const page = await openSettings();
    const card = page.getByRole("group", { name });
    const end = card.getByLabel("End time");
    const before = rig.callsOf("schedule_context", "settings").length;
    await end.click({ clickCount: 3 });
    await page.keyboard.press("Delete");
    if (how === "typed") await page.keyboard.type(text);
    else await page.keyboard.insertText(text);
    await page.keyboard.press("Tab");
    if (stored) {
      assert.equal((await sentAfter("schedule_context", before)).args.schedule[0].end, stored);
      assert.equal(await end.inputValue(), stored);
      assert.equal(await end.getAttribute("aria-invalid"), "false");
      return;
    }
    const problem = card.getByText("Give the end as a time, such as 17:30.");
    await problem.waitFor();
    assert.equal(await end.inputValue(), text, "the typed text stays to be mended");
    assert.equal(await end.getAttribute("aria-invalid"), "true");
    assert.equal(await end.getAttribute("aria-describedby"), await problem.getAttribute("id"));
    // A round trip of the page's own, after its commit would have gone.
    await page.evaluate(() => window.__TOVLANE__.invoke("snapshot", {}));
    assert.equal(rig.callsOf("schedule_context", "settings").length, before);
  });
}

// The caret as [start, end].
const caretOf = (field) => field.evaluate((input) => [input.selectionStart, input.selectionEnd]);
const putCaret = (field, at) => field.evaluate((input, i) => input.setSelectionRange(i, i), at);

test("a full name field refuses what does not fit and keeps the name's end and the caret", async () => {
  const full = "Quarterly planning with the whole team.."; // 40 units, the limit
  assert.equal(full.length, 40);
  await createContext(full);
  const page = await openSettings();
  const created = rig.callsOf("create_context", "settings").length;
  const renamed = rig.callsOf("rename_context", "settings").length;
  // The clipboard holds "12345", copied from another field of the page.
  const source = page.getByLabel("Email address");
  await source.fill("12345");
  await source.selectText();
  await page.keyboard.press("Control+C");
  await source.fill("");

  const fields = [
    ["Context name", page.getByRole("group", { name: full }).getByRole("textbox", { name: "Context name" })],
    ["New context", page.getByRole("textbox", { name: "New context" })],
  ];
  const entered = [];
  for (const [label, field] of fields) {
    await field.fill(full);
    await field.focus();
    await putCaret(field, 9);
    // A letter typed into the middle is refused; the caret stays for the next keys.
    await page.keyboard.type("X");
    assert.equal(await field.inputValue(), full, label);
    assert.deepEqual(await caretOf(field), [9, 9], label);
    await page.keyboard.press("Backspace");
    await page.keyboard.type("Y");
    const typed = full.slice(0, 8) + "Y" + full.slice(9);
    assert.equal(await field.inputValue(), typed, label);
    assert.deepEqual(await caretOf(field), [9, 9], label);

    // With room for three, a paste keeps its first three and all of the name.
    for (let i = 0; i < 3; i++) await page.keyboard.press("Backspace");
    await page.keyboard.press("Control+V");
    const pasted = typed.slice(0, 6) + "123" + typed.slice(9);
    assert.equal(await field.inputValue(), pasted, label);
    assert.deepEqual(await caretOf(field), [9, 9], label);
    await field.press("Enter");
    entered.push(pasted);
  }

  await rig.waitForCalls("create_context", { window: "settings", count: created + 1 });
  assert.deepEqual(rig.callsOf("rename_context", "settings").slice(renamed).map((call) => call.args.name), [entered[0]]);
  assert.equal(rig.callsOf("create_context", "settings").at(-1).args.name, entered[1]);
  // The same edits in both: the renamed card and the new one bear one name.
  assert.equal(entered[0], entered[1]);
  await page.getByRole("group", { name: entered[0] }).nth(1).waitFor();
});

test("a fifteenth window and a context too many show the host's refusals", async () => {
  const fourteen = Array.from({ length: 14 }, (_, i) => ({ days: [(i % 7) + 1], start: `0${i % 10}:00`, end: "23:00" }));
  await createContext("Busy", fourteen);
  // The list fills up before the page opens, so that no page re-reads it each time.
  for (let made = (await stored()).contexts.length; ; made++) {
    const { err } = await rig.invoke("create_context", { name: `Context ${made}` }, "settings");
    if (err) break;
  }
  const page = await openSettings();
  const busy = page.getByRole("group", { name: "Busy" });
  const blocks = busy.getByRole("button", { name: "Remove these hours" });
  await blocks.nth(13).waitFor();
  assert.equal(await blocks.count(), 14);
  await busy.getByRole("button", { name: "Add hours" }).click();
  await errorNote(page).getByText(/^a schedule has at most 14 windows/).waitFor();
  assert.equal(await blocks.count(), 15);
  assert.equal((await storedContext("Busy")).schedule.length, 14);

  // The next attempt clears the note.
  await page.getByLabel("Play a sound").click();
  await errorNote(page).waitFor({ state: "detached" });

  const field = page.getByRole("textbox", { name: "New context" });
  await field.fill("One too many");
  await field.press("Enter");
  await errorNote(page).getByText("the list has at most 50 contexts; remove one to add another").waitFor();
  assert.equal(await field.inputValue(), "");
  assert.equal(await storedContext("One too many"), undefined);
});
