// The browser rig: the real page bundle, served by a test host of its own, in
// headless Chromium. Each test file gets a fresh data directory, test host and
// browser; each test's pages are closed after it, and a console error, page
// error or policy violation in any of them fails that test.
//
//   const rig = useRig(import.meta.url);
//   test("...", async () => {
//     const panel = await rig.open("index.html");
//     await rig.waitForCalls("snapshot", { window: "main", count: 1 });
//   });
import assert from "node:assert/strict";
import { createWriteStream, mkdirSync } from "node:fs";
import { basename, join } from "node:path";
import { after, afterEach, before } from "node:test";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { BINDING, pageBridgeScript } from "./page_bridge.js";
import { artefactsDir, chromiumPath } from "./paths.js";
import { TestHost } from "./test_host.js";

// Each page file and the window label that the host gives its window.
export const WINDOWS = Object.freeze({ "index.html": "main", "wheel.html": "wheel", "settings.html": "settings" });

// The sizes the host gives the windows when it makes them, in logical points.
const FIRST_SIZES = Object.freeze({
  main: { width: 28, height: 28 },
  wheel: { width: 300, height: 240 },
  settings: { width: 560, height: 720 },
});

// The panel's size for a `set_mode` call, as the host sizes it; null keeps
// the size (hidden).
export function panelSize({ mode, rows, captions, compact }) {
  if (mode === "minimal") return { width: 28, height: 28 };
  if (mode === "topTen") return { width: 360, height: 560 };
  if (mode !== "glance") return null;
  const shown = rows === 0 ? 1 : Math.min(rows, 10);
  const captioned = Math.min(shown, captions);
  return { width: 360, height: 50 + 41 * (shown - 1) + 16 * captioned + (compact ? 0 : 54) };
}

const CHROMIUM_FLAGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

const WAIT_MS = Number(process.env.TOVLANE_RIG_WAIT_MS ?? 15_000);

export class Rig {
  constructor(name) {
    this.name = name;
    this.calls = []; // every call a page made, or the test made through the rig
    this.events = []; // every host event relayed, in order
    this.pages = []; // open pages, in the order they were opened
    this.answers = new Map(); // command -> {reason, handler}: answered by the rig
    this.delivered = 0; // host events delivered to every open page
    this.watchers = new Set();
    this.stopFollowing = new AbortController();
    this.modeCalls = new Map(); // window -> its last `set_mode` call, still running or done
  }

  // Options: `dataDir`, a data directory for the host (else a fresh one).
  async start(options) {
    this.host = await TestHost.start(options);
    mkdirSync(artefactsDir, { recursive: true });
    this.log = createWriteStream(join(artefactsDir, `${this.name}.log`));
    this.browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: CHROMIUM_FLAGS });
    this.following = this.host.follow(0, (event) => this.relay(event), this.stopFollowing.signal);
  }

  async stop() {
    await this.closePages();
    this.stopFollowing.abort();
    await this.browser?.close();
    await this.host?.stop();
    await this.following;
    if (this.log) await new Promise((resolve) => this.log.end(resolve));
  }

  // Opens a page file in a window of its own. Options: `time` (the page
  // clock's start; it runs on from there), `viewport` (else the window's size),
  // `clock: false` to leave the page's own clock.
  async open(file, { time = Date.now(), viewport, clock = true } = {}) {
    const window = WINDOWS[file];
    assert.ok(window, `no window shows ${file}`);
    const context = await this.browser.newContext({
      locale: "en-GB",
      timezoneId: "Europe/London",
      viewport: viewport ?? FIRST_SIZES[window],
      deviceScaleFactor: 1,
    });
    if (clock) await context.clock.install({ time });
    const page = await context.newPage();
    page.window = window;
    page.problems = [];
    await page.route("**/*", (route) => this.serve(route, page));
    await page.exposeBinding(BINDING, (source, text) => this.fromPage(page, text));
    await page.addInitScript({ content: (this.bridgeScript ??= pageBridgeScript()) });
    page.on("console", (message) => {
      if (message.type() === "error") this.problem(page, `console error: ${message.text()}`);
    });
    page.on("pageerror", (error) => this.problem(page, `page error: ${error.message}`));
    this.pages.push(page);
    await page.goto(`${this.host.url}/${file}`);
    return page;
  }

  // Serves the page files from the test host (the token stays in this process);
  // anything else is refused and fails the test.
  async serve(route, page) {
    const url = new URL(route.request().url());
    if (url.origin !== this.host.origin) {
      this.problem(page, `request outside the app: ${url.href}`);
      return route.abort("blockedbyclient");
    }
    const response = await this.host.get(url.pathname);
    const headers = Object.fromEntries(response.headers);
    delete headers["content-length"];
    return route.fulfill({ status: response.status, headers, body: Buffer.from(await response.arrayBuffer()) });
  }

  // A message from a page's bridge; answers in the bridge's own form.
  async fromPage(page, text) {
    const message = JSON.parse(text);
    let answer;
    if (message.kind === "invoke") {
      answer = await this.call(page.window, message.name, message.args);
    } else if (message.kind === "emit") {
      const { answer: sent, events } = await this.host.emit(page.window, message.name, message.payload);
      await this.deliveredUpTo(events);
      this.record({ window: page.window, emit: message.name, payload: message.payload, ...sent });
      answer = sent;
    } else if (message.kind === "drag") {
      this.record({ window: page.window, command: "startDragging", ok: null });
      answer = { ok: null };
    } else if (message.kind === "violation") {
      this.problem(page, `policy violation: ${message.directive} blocked ${message.blocked}`);
      answer = { ok: null };
    } else {
      answer = { err: `unknown bridge message ${message.kind}` };
    }
    return JSON.stringify("err" in answer ? { ok: false, error: answer.err } : { ok: true, value: answer.ok });
  }

  // Runs a command as `window` calls it and answers {ok} or {err}, after the
  // events it emitted have reached every open page (as on the real host,
  // which emits them before it replies). A window's `set_mode` calls run one
  // after another in the order they were made, as the host's main thread runs
  // them; run side by side they could be answered, sized and logged out of order.
  call(window, command, args) {
    if (command !== "set_mode") return this.callNow(window, command, args);
    const previous = this.modeCalls.get(window) ?? Promise.resolve();
    const next = previous.then(() => this.callNow(window, command, args));
    this.modeCalls.set(window, next.catch(() => {}));
    return next;
  }

  async callNow(window, command, args) {
    const own = this.answers.get(command);
    let answer;
    let events = 0;
    if (own) {
      try {
        answer = { ok: (await own.handler(args, window)) ?? null };
      } catch (error) {
        answer = { err: String(error) };
      }
    } else {
      ({ answer, events } = await this.host.invoke(window, command, args));
    }
    await this.deliveredUpTo(events);
    if (command === "set_mode" && "ok" in answer) await this.resizePanels(args);
    this.record({ window, command, args, ...answer, ...(own ? { answeredBy: `rig: ${own.reason}` } : {}) });
    return answer;
  }

  // Calls a command from the test, as the page of `window` would.
  invoke(command, args = {}, window = "main") {
    return this.call(window, command, args);
  }

  // The same, for a command that must succeed: its value; a refusal fails the test.
  async invokeOk(command, args = {}, window = "main") {
    const answer = await this.invoke(command, args, window);
    assert.ok("ok" in answer, `${command}: ${JSON.stringify(answer)}`);
    return answer.ok;
  }

  // Sends a host event as the host's own threads would, and waits until
  // every open page has it.
  async fakeEvent(event, payload = null) {
    const { events } = await this.host.fakeEvent(event, payload);
    await this.deliveredUpTo(events);
  }

  // Drives the test host's in-memory platform (`POST /fake/<what>`, such as
  // "account") and waits until the events it emitted reach every open page.
  async fake(what, body) {
    const { answer, events } = await this.host.post(`/fake/${what}`, body);
    await this.deliveredUpTo(events);
    this.write(`fake ${what} ${JSON.stringify(body)}`);
    return answer;
  }

  // Lets the rig answer `command` itself where the test host cannot yet;
  // `reason` says why and goes into the log with every answer. Returns the
  // function that hands the command back to the host.
  answer(command, reason, handler) {
    assert.ok(reason, "say why the rig answers this command");
    this.answers.set(command, { reason, handler });
    return () => this.answers.delete(command);
  }

  // The logged calls of `command`, from `window` when given.
  callsOf(command, window) {
    return this.calls.filter((call) => call.command === command && (window === undefined || call.window === window));
  }

  // Waits until `command` has been answered `count` times (from `window`).
  waitForCalls(command, { window, count = 1 } = {}) {
    return this.until(
      () => this.callsOf(command, window).length >= count,
      `${count} answered call(s) of ${command}${window ? ` from ${window}` : ""}`,
    );
  }

  // Resolves once `condition()` holds, checked whenever a call is logged or
  // an event delivered; fails after a generous bound.
  until(condition, what) {
    if (condition()) return Promise.resolve();
    return new Promise((resolve, reject) => {
      const watcher = () => {
        if (!condition()) return;
        clearTimeout(timer);
        this.watchers.delete(watcher);
        resolve();
      };
      const timer = setTimeout(() => {
        this.watchers.delete(watcher);
        reject(new Error(`waited ${WAIT_MS} ms for ${what}; see ${join(artefactsDir, `${this.name}.log`)}`));
      }, WAIT_MS);
      this.watchers.add(watcher);
    });
  }

  // Saves a screenshot to <build>/artefacts/pages/<name>.png. The panel and
  // wheel windows are transparent, and so are their pictures.
  async screenshot(page, name, options = {}) {
    const path = join(artefactsDir, `${name}.png`);
    await page.screenshot({ path, omitBackground: page.window !== "settings", ...options });
    return path;
  }

  // Closes every open page; fails when any of them had a problem.
  async closePages() {
    const pages = this.pages.splice(0);
    const problems = pages.flatMap((page) => page.problems.map((problem) => `${page.window}: ${problem}`));
    await Promise.all(pages.map((page) => page.context().close()));
    assert.deepEqual(problems, [], "the pages reported problems");
  }

  async relay({ event, payload }) {
    const text = JSON.stringify(payload);
    const reached = [];
    for (const page of [...this.pages]) {
      try {
        await page.evaluate(([name, json]) => window.__TOVLANE_DELIVER__?.(name, json), [event, text]);
        reached.push(page.window);
      } catch {
        // The page closed or is loading: it misses the event, as a real page would.
      }
    }
    this.events.push({ event, payload });
    this.write(`event ${event} ${text} -> ${reached.join(", ") || "no page"}`);
    this.delivered++;
    this.changed();
  }

  deliveredUpTo(count) {
    return this.until(() => this.delivered >= count, `host event ${count} to reach the pages`);
  }

  // Chromium answers setViewportSize before the page has the new size, and
  // its resize event can then come frames later: a drag under way when it
  // comes is cancelled. A call is logged once the page has its size, so a
  // test that waits for the log and a frame sees the resize behind it.
  async resizePanels(args) {
    const size = panelSize(args);
    if (!size) return;
    for (const page of this.pages) {
      if (page.window !== "main") continue;
      await page.setViewportSize(size);
      await page.waitForFunction(({ width, height }) => innerWidth === width && innerHeight === height, size);
    }
  }

  // Something that fails the test once its pages close: kept on the page.
  problem(page, text) {
    page.problems.push(text);
    this.write(`${page.window}: ${text}`);
    this.changed();
  }

  record(entry) {
    this.calls.push(entry);
    const { window, command, emit, args, payload, answeredBy } = entry;
    const what = command ? `${command} ${JSON.stringify(args ?? {})}` : `emit ${emit} ${JSON.stringify(payload)}`;
    const result = "err" in entry ? `rejected ${JSON.stringify(entry.err)}` : `-> ${JSON.stringify(entry.ok)}`;
    this.write(`${window}: ${what} ${result}${answeredBy ? ` (${answeredBy})` : ""}`);
    this.changed();
  }

  write(line) {
    this.log?.write(`${line}\n`);
    if (process.env.TOVLANE_RIG_VERBOSE) process.stderr.write(`${line}\n`);
  }

  changed() {
    for (const watcher of [...this.watchers]) watcher();
  }
}

// A rig for the calling test file: started before its first test, its pages
// checked and closed after each test, stopped after the last.
export function useRig(fileUrl) {
  const rig = new Rig(basename(fileURLToPath(fileUrl)).replace(/\.test\.js$/, ""));
  before(() => rig.start());
  afterEach(() => rig.closePages());
  after(() => rig.stop());
  return rig;
}
