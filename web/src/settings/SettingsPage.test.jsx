// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { defaultSnapshot } from "../lib/snapshot.js";
import { installFakeBridge } from "../testing/fake_bridge.js";
import { render } from "../testing/render.jsx";
import { typeInto } from "../testing/typing.js";
import { AccountSection } from "./AccountSection.jsx";
import { ContextCard } from "./ContextCard.jsx";
import { signedOutView } from "./account.js";
import { NewItems } from "./ListSections.jsx";
import { ScheduleEditor } from "./ScheduleEditor.jsx";
import { SettingsPage } from "./SettingsPage.jsx";
import { ShortcutSection } from "./ShortcutSection.jsx";
import { UsageSection } from "./UsageSection.jsx";

const WORK = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";
const settle = () => act(async () => {});

// A bridge that answers each command from `replies` (a value, or a function
// of the arguments; throw to reject).
function bridgeWith(replies) {
  return installFakeBridge({
    answer: (name, args) => {
      const reply = replies[name];
      return typeof reply === "function" ? reply(args) : (reply ?? null);
    },
  });
}

const byLabel = (container, label) => container.querySelector(`[aria-label="${label}"]`);
const buttonNamed = (container, text) => [...container.querySelectorAll("button")].find((b) => b.textContent === text);
const click = (element) => act(() => element.click());
const attemptNow = async (run) => ({ ok: true, value: await run() });
const attemptCaught = (run) => attemptNow(run).catch(() => ({ ok: false }));

afterEach(() => {
  delete window.__TOVLANE__;
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

describe("sections", () => {
  test("a section that cannot draw shows a note and leaves the others working", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const broken = { id: WORK, name: "Work", colour: "sky", schedule: "not a list", nudgeMinutes: null };
    bridgeWith({
      snapshot: { ...defaultSnapshot, contexts: [{ id: null, name: "Home", colour: "orange", schedule: [], nudgeMinutes: null }, broken] },
      account: signedOutView,
      usage_sharing: true,
      toggle_shortcut: { label: "Shift+Super+Space", isDefault: true },
    });
    const { container } = render(<SettingsPage />);
    await settle();
    const sections = [...container.querySelectorAll("section")];
    const notes = sections.filter((s) => s.textContent.includes("Tovlane could not show this section."));
    expect(notes.map((s) => s.querySelector("h2").textContent)).toEqual(["Contexts"]);
    expect(container.textContent).toContain("Home is active.");
    expect(container.textContent).toContain("Sign in to sync this list with your other devices.");
  });
});

describe("the schedule editor", () => {
  test("a stored end of 24:00 is kept unless its field is edited", async () => {
    const bridge = bridgeWith({});
    const schedule = [{ days: [6], start: "18:00", end: "24:00" }];
    const { container } = render(<ScheduleEditor contextId={WORK} schedule={schedule} attempt={attemptNow} />);
    await click(byLabel(container, "Sunday"));
    expect(bridge.argsOf("schedule_context")).toEqual([{ contextId: WORK, schedule: [{ days: [6, 7], start: "18:00", end: "24:00" }] }]);
    expect(container.textContent).toContain("18:00 to 24:00");
  });

  // Two commits go out (Tuesday, then Wednesday) and the user types on; the
  // snapshots that follow hold the first, then the second. The typed time
  // stays and is what the next commit sends. A schedule changed elsewhere
  // replaces the working copy.
  const MONDAY = [{ days: [1], start: "09:00", end: "17:30" }];
  const TUESDAY = [{ days: [1, 2], start: "09:00", end: "17:30" }];
  const WEDNESDAY = [{ days: [1, 2, 3], start: "09:00", end: "17:30" }];
  const ELSEWHERE = [{ days: [4], start: "10:00", end: "11:00" }];
  test.each([
    ["the page's own commits", [TUESDAY, WEDNESDAY], "06:00", true],
    ["a change made elsewhere", [ELSEWHERE], "11:00", false],
  ])("snapshots holding %s", async (_, storedInTurn, endShown, wednesday) => {
    const bridge = bridgeWith({});
    const editor = (schedule) => <ScheduleEditor contextId={WORK} schedule={schedule} attempt={attemptNow} />;
    const { container, rerender } = render(editor(MONDAY));
    await click(byLabel(container, "Tuesday"));
    await click(byLabel(container, "Wednesday"));
    typeInto(byLabel(container, "End time"), "06:00");
    for (const stored of storedInTurn) rerender(editor(stored));
    expect(byLabel(container, "End time").value).toBe(endShown);
    expect(byLabel(container, "Wednesday").getAttribute("aria-pressed")).toBe(String(wednesday));
    act(() => byLabel(container, "End time").dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(bridge.argsOf("schedule_context").at(-1).schedule[0].end).toBe(endShown);
  });
});

describe("a context's name", () => {
  // Renamed with Enter, then typed on before the list's update for the
  // rename arrives: the update leaves the typing, which the next leave saves.
  test("typing during a rename's round trip is kept and saved", async () => {
    const bridge = bridgeWith({});
    const context = (name) => ({ id: WORK, name, colour: "sky", schedule: [], nudgeMinutes: null });
    const card = (name) => <ContextCard context={context(name)} defaultNudgeMinutes={15} attempt={attemptNow} />;
    const { container, rerender } = render(card("Work"));
    const field = byLabel(container, "Context name");
    const enter = () => act(async () => field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    act(() => field.focus());
    typeInto(field, "Office");
    await enter();
    act(() => field.focus());
    typeInto(field, "Office hours");
    rerender(card("Office"));
    expect(field.value).toBe("Office hours");
    await enter();
    expect(bridge.argsOf("rename_context").map((args) => args.name)).toEqual(["Office", "Office hours"]);
  });
});

describe("where new items go", () => {
  // Two changes before the snapshot is read again: the second keeps the
  // first one's field, unless the host refused the first.
  test.each([
    ["accepted", () => null, { placement: "top", pinned: true }],
    ["refused", ({ settings }) => { if (!settings.pinned) throw "No."; return null; }, { placement: "bottom", pinned: true }],
  ])("a first change %s", async (_, reply, second) => {
    const bridge = bridgeWith({ set_new_items: reply });
    const snapshot = { ...defaultSnapshot, newItems: { placement: "bottom", pinned: false } };
    const { container } = render(<NewItems snapshot={snapshot} attempt={attemptCaught} />);
    const select = container.querySelector("select");
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, "top");
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await settle();
    await click(container.querySelector('input[type="checkbox"]'));
    await settle();
    expect(bridge.argsOf("set_new_items").map((args) => args.settings)).toEqual([{ placement: "top", pinned: false }, second]);
  });
});

describe("replies that are not what the host sends count as failed reads", () => {
  test.each([
    ["a failed read", () => { throw "The usage setting is unavailable."; }],
    ["a reply that is no flag", () => "yes"],
  ])("usage: %s leaves the box unticked and disabled", async (_, reply) => {
    bridgeWith({ usage_sharing: reply });
    const { container } = render(<UsageSection attempt={attemptNow} />);
    await settle();
    const box = container.querySelector('input[type="checkbox"]');
    expect([box.checked, box.disabled]).toEqual([false, true]);
  });

  test.each([
    ["a failed read", () => { throw "no"; }],
    ["a label that is no text", () => ({ label: 3, isDefault: false })],
  ])("shortcut: %s leaves the button reading … and disabled, with no restore button", async (_, reply) => {
    bridgeWith({ toggle_shortcut: reply });
    const { container } = render(<ShortcutSection attempt={attemptNow} />);
    await settle();
    const button = byLabel(container, "Change the show or hide shortcut");
    expect([button.textContent, button.disabled]).toEqual(["…", true]);
    expect(container.textContent).not.toContain("Use ");
  });

  test("account: a malformed reply leaves the view as it was", async () => {
    let reply = { ...signedOutView, signedIn: true, email: "a@example.org" };
    const bridge = bridgeWith({ account: () => reply });
    const { container } = render(<AccountSection />);
    await settle();
    expect(container.textContent).toContain("Signed in as a@example.org.");
    reply = { signedIn: false };
    bridge.fire("account-changed");
    await settle();
    expect(container.textContent).toContain("Signed in as a@example.org.");
  });
});

describe("the shortcut recorder", () => {
  const press = (code, held = {}) =>
    act(() => window.dispatchEvent(new KeyboardEvent("keydown", { code, bubbles: true, cancelable: true, ...held })));

  test("the page going away while recording resumes the shortcut once", async () => {
    const bridge = bridgeWith({ toggle_shortcut: { label: "Shift+Super+Space", isDefault: true } });
    const { container, unmount } = render(<ShortcutSection attempt={attemptNow} />);
    await settle();
    await click(byLabel(container, "Change the show or hide shortcut"));
    act(() => window.dispatchEvent(new Event("pagehide")));
    expect(bridge.argsOf("pause_toggle_shortcut")).toEqual([{ paused: true }, { paused: false }]);
    unmount();
    expect(bridge.argsOf("pause_toggle_shortcut")).toEqual([{ paused: true }, { paused: false }]);
  });

  test("Super read from the Super key held, for engines that leave metaKey unset", async () => {
    const bridge = bridgeWith({ toggle_shortcut: { label: "Shift+Super+Space", isDefault: true } });
    const { container } = render(<ShortcutSection attempt={attemptNow} />);
    await settle();
    await click(byLabel(container, "Change the show or hide shortcut"));
    await press("MetaLeft");
    await press("KeyK");
    expect(bridge.argsOf("set_toggle_shortcut")).toEqual([{ accelerator: "super+KeyK" }]);
  });

  test("a recorded shortcut is sent before the host's shortcut resumes", async () => {
    const bridge = bridgeWith({ toggle_shortcut: { label: "Shift+Super+Space", isDefault: true } });
    const { container } = render(<ShortcutSection attempt={attemptNow} />);
    await settle();
    await click(byLabel(container, "Change the show or hide shortcut"));
    await press("KeyK", { ctrlKey: true, altKey: true });
    await settle();
    expect(bridge.calls.filter(([name]) => name !== "toggle_shortcut")).toEqual([
      ["pause_toggle_shortcut", { paused: true }],
      ["set_toggle_shortcut", { accelerator: "control+alt+KeyK" }],
      ["pause_toggle_shortcut", { paused: false }],
    ]);
  });

  test("the restore button shows only for another shortcut, and not while recording", async () => {
    const bridge = bridgeWith({
      toggle_shortcut: { label: "Ctrl+Alt+K", isDefault: false },
      set_toggle_shortcut: { label: "Shift+Super+Space", isDefault: true },
    });
    const { container } = render(<ShortcutSection attempt={attemptNow} />);
    await settle();
    const recorder = byLabel(container, "Change the show or hide shortcut");
    expect(recorder.textContent).toBe("Ctrl+Alt+K");
    await click(recorder);
    expect(buttonNamed(container, "Use Shift+Super+Space")).toBeUndefined();
    await press("Escape");
    await click(buttonNamed(container, "Use Shift+Super+Space"));
    await settle();
    expect(bridge.argsOf("set_toggle_shortcut")).toEqual([{ accelerator: null }]);
    expect(recorder.textContent).toBe("Shift+Super+Space");
    expect(buttonNamed(container, "Use Shift+Super+Space")).toBeUndefined();
  });
});

describe("the account section", () => {
  // Two reads under way (the first at start, the second for an
  // "account-changed"), answered in either order: only the second's view
  // shows, and the first's never does, even for a moment.
  test.each([
    ["the newer reply first", [1, 0]],
    ["the older reply first", [0, 1]],
  ])("an older account reply never replaces a newer one or the change after it: %s", async (_, order) => {
    const views = [
      { ...signedOutView, signedIn: true, email: "before@example.org" },
      { ...signedOutView, signedIn: true, email: "after@example.org" },
    ];
    const bridge = installFakeBridge();
    const { container } = render(<AccountSection />);
    await settle();
    bridge.fire("account-changed");
    await settle();
    const reads = bridge.pending.filter(({ name }) => name === "account");
    expect(reads).toHaveLength(2);
    for (const index of order) {
      await act(async () => reads[index].resolve(views[index]));
      expect(container.textContent).not.toContain("before@example.org");
    }
    expect(container.textContent).toContain("Signed in as after@example.org.");
  });


  test("a recorded problem shows in the error line while signed out, in the status line once signed in", async () => {
    let reply = { ...signedOutView, problem: "This sign-in link has expired." };
    const bridge = bridgeWith({ account: () => reply });
    const { container } = render(<AccountSection />);
    await settle();
    expect(container.querySelector('[role="alert"]').textContent).toBe("This sign-in link has expired.");

    reply = { ...reply, signedIn: true, email: "a@example.org", problem: "The server is busy." };
    bridge.fire("account-changed");
    await settle();
    expect(container.querySelector('[role="alert"]')).toBeNull();
    expect(container.textContent).toContain("The server is busy.");
  });

  test("a sign-in through the link keeps the address; a code sign-in forgets it", async () => {
    let reply = signedOutView;
    const bridge = bridgeWith({ account: () => reply });
    const { container } = render(<AccountSection />);
    await settle();
    const type = (label, text) => typeInto(byLabel(container, label), text);
    const submit = async (label) => {
      await act(async () => byLabel(container, label).form.requestSubmit());
      await settle();
    };
    const linkSent = "Tovlane sent a sign-in link to a@example.org. Open the link on this computer.";
    const announce = async (view) => {
      reply = view;
      bridge.fire("account-changed");
      await settle();
    };

    await type("Email address", " a@example.org");
    await submit("Email address");
    expect(container.textContent).toContain(linkSent);
    await announce({ ...signedOutView, signedIn: true, email: "a@example.org" });
    await announce(signedOutView);
    expect(container.textContent).toContain(linkSent);

    await type("Sign-in code", "123456");
    await submit("Sign-in code");
    expect(bridge.argsOf("sign_in_with_code")).toEqual([{ code: "123456" }]);
    expect(container.textContent).toContain("Sign in to sync this list with your other devices.");
  });
});
