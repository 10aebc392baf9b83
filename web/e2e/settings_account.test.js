// The settings page's account section and shortcut recorder in the rig.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useRig } from "./rig.js";

const rig = useRig(import.meta.url);

const UNREACHABLE = "Tovlane could not reach the sign-in server. Check the connection and try again.";
const NOT_ASKED = "This computer did not ask for this sign-in link, so Tovlane did not use it.";

async function openSettings() {
  const page = await rig.open("settings.html");
  await rig.waitForCalls("account", { window: "settings", count: rig.callsOf("account", "settings").length + 1 });
  return page;
}

const account = (page) => page.getByRole("region", { name: "Account" });

// A command the rig holds until `release()`, then hands to the host.
function holdCommand(command, reason) {
  let release;
  const released = new Promise((resolve) => (release = resolve));
  const giveBack = rig.answer(command, reason, async (args, window) => {
    await released;
    const { host } = rig;
    const { answer } = await host.invoke(window, command, args);
    if ("err" in answer) throw answer.err;
    return answer.ok;
  });
  return { release, giveBack };
}

test("a link request shows the host's refusal, busy while it runs, cleared on the next try", async () => {
  const page = await openSettings();
  const section = account(page);
  await section.getByText("Sign in to sync this list with your other devices.").waitFor();
  const email = section.getByLabel("Email address");
  const send = section.getByRole("button", { name: "Email me a sign-in link" });

  // Blank sends nothing: the first request sent carries the address typed later.
  await email.fill("   ");
  await send.click();
  const first = holdCommand("request_sign_in_link", "hold the refusal to see the busy button");
  await email.fill("a@example.org");
  await send.click();
  await send.and(page.locator("button:disabled")).waitFor();
  first.release();
  await section.getByRole("alert").getByText(UNREACHABLE).waitFor();
  first.giveBack();
  assert.deepEqual(
    rig.callsOf("request_sign_in_link", "settings").map((call) => call.args),
    [{ email: "a@example.org" }],
  );
  assert.equal(await email.inputValue(), "a@example.org");

  const second = holdCommand("request_sign_in_link", "hold the second try to see the error cleared");
  await send.click();
  await section.getByRole("alert").waitFor({ state: "detached" });
  second.release();
  await section.getByRole("alert").getByText(UNREACHABLE).waitFor();
  second.giveBack();
  await section.getByText("Sign in to sync this list with your other devices.").waitFor();
});

test("the link-sent view: a code is sent as typed, refused, and another address can be used", async () => {
  // The host has no sign-in service to send a link: the rig answers for it,
  // so the host's client has no request to match a code against.
  const giveBack = rig.answer("request_sign_in_link", "the host has no sign-in service", () => null);
  const page = await openSettings();
  const section = account(page);
  await section.getByLabel("Email address").fill("  a@example.org ");
  await section.getByRole("button", { name: "Email me a sign-in link" }).click();
  await section.getByText("Tovlane sent a sign-in link to a@example.org. Open the link on this computer.").waitFor();
  giveBack();

  const code = section.getByLabel("Sign-in code");
  assert.equal(await code.getAttribute("autocomplete"), "off");
  assert.equal(await code.getAttribute("spellcheck"), "false");
  await section.getByRole("button", { name: "Sign in" }).click();
  await code.fill(" 123456 ");
  await section.getByRole("button", { name: "Sign in" }).click();
  await section.getByRole("alert").getByText(NOT_ASKED).waitFor();
  assert.deepEqual(rig.callsOf("sign_in_with_code", "settings").map((call) => call.args), [{ code: " 123456 " }]);
  assert.equal(await code.inputValue(), " 123456 ");

  await section.getByRole("button", { name: "Use another email address" }).click();
  await section.getByText("Sign in to sync this list with your other devices.").waitFor();
});

test("a stored account shows whom this computer is signed in as, and signs out", async () => {
  const page = await openSettings();
  const section = account(page);
  await rig.fake("account", { email: "a@example.org", listEmail: "a@example.org" });
  await section.getByText("Signed in as a@example.org.").waitFor();
  await section.getByText("Not synced yet.").waitFor();

  await section.getByRole("button", { name: "Sign out" }).click();
  await section.getByText("Sign in to sync this list with your other devices.").waitFor();
  assert.equal((await rig.invoke("account", {}, "settings")).ok.signedIn, false);
});

test("the list's account warns only when another address is typed", async () => {
  await rig.fake("account", { email: null, listEmail: "List@example.org" });
  const page = await openSettings();
  const section = account(page);
  const email = section.getByLabel("Email address");
  const warning = section.getByText(/^This computer holds the list for List@example.org\. If you sign in to another account/);
  await email.fill("list@EXAMPLE.org");
  assert.equal(await warning.count(), 0);
  await email.fill("b@example.org");
  await warning.waitFor();
  await email.fill("");
  await warning.waitFor({ state: "detached" });
});

test("the recorder pauses the shortcut, hints, and sends what it records before resuming", async () => {
  const page = await rig.open("settings.html");
  await rig.waitForCalls("toggle_shortcut", { window: "settings" });
  const button = page.getByRole("button", { name: "Change the show or hide shortcut" });
  const label = (await rig.invoke("toggle_shortcut", {}, "settings")).ok.label;
  await button.filter({ hasText: label }).waitFor();
  const pauses = () => rig.callsOf("pause_toggle_shortcut", "settings").map((call) => call.args.paused);

  await button.click();
  await button.getByText("Press the keys…").waitFor();
  await rig.until(() => pauses().length === 1, "the pause");
  assert.deepEqual(pauses(), [true]);

  const hint = page.getByText("Include Super, Ctrl, or Alt in the shortcut, so that its keys still type in other apps.");
  // A call of the page's own after the presses: had they ended recording,
  // the resume would have gone before it.
  const roundTrip = () => page.evaluate(() => window.__TOVLANE__.invoke("snapshot", {}));
  for (const keys of ["k", "Shift+K", "Shift+Escape", "Shift"]) {
    await page.keyboard.press(keys);
    await hint.waitFor();
    await roundTrip();
    assert.deepEqual(pauses(), [true], keys);
    assert.equal(await button.textContent(), "Press the keys…", keys);
  }

  // (The log holds calls as they are answered; the order in which the page
  // sends them is checked where the bridge is the test's own.)
  // A key the host cannot grab, so that the refusal shows too.
  await page.keyboard.press("Control+Alt+NumLock");
  await rig.waitForCalls("set_toggle_shortcut", { window: "settings" });
  await rig.until(() => pauses().length === 2, "the resume");
  assert.deepEqual(pauses(), [true, false]);
  assert.deepEqual(rig.callsOf("set_toggle_shortcut", "settings")[0].args, { accelerator: "control+alt+NumLock" });
  const refusal = rig.callsOf("set_toggle_shortcut", "settings")[0].err;
  assert.equal(typeof refusal, "string");
  await page.getByRole("alert").getByText(refusal).waitFor();
  assert.equal(await button.textContent(), label);
  assert.equal(await hint.count(), 0);

  // Escape ends recording and leaves a hint on view until the next start;
  // the window losing the focus ends it too.
  // Each pause is answered before the resume that ends its recording is
  // sent: the rig relays calls side by side, so two in flight could be logged
  // either way round.
  await button.click();
  await rig.until(() => pauses().length === 3, "the second pause");
  await page.keyboard.press("k");
  await hint.waitFor();
  await page.keyboard.press("Escape");
  await rig.until(() => pauses().length === 4, "Escape's resume");
  assert.equal(await hint.count(), 1);
  await button.click();
  await hint.waitFor({ state: "detached" });
  await rig.until(() => pauses().length === 5, "the second recording's pause");
  await page.evaluate(() => window.dispatchEvent(new Event("blur")));
  await rig.until(() => pauses().length === 6, "the blur's resume");
  assert.deepEqual(pauses(), [true, false, true, false, true, false]);
  assert.equal(await button.textContent(), label);
  assert.equal(rig.callsOf("set_toggle_shortcut", "settings").length, 1);
});
