// One test host process on a fresh data directory, and the test process's
// side of its loopback HTTP interface. Only this side ever holds the token.
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { requireBuilt, testHostPath } from "./paths.js";

const TOKEN_HEADER = "X-Test-Host-Token";

export class TestHost {
  // On a fresh data directory, or on `dataDir` as it stands.
  static async start({ dataDir } = {}) {
    requireBuilt(testHostPath, "The test host");
    const dataRoot = await mkdtemp(join(tmpdir(), "tovlane-pages-"));
    const child = spawn(testHostPath, ["--data-dir", dataDir ?? join(dataRoot, "data")], {
      stdio: ["pipe", "pipe", "inherit"],
    });
    const ready = await new Promise((resolve, reject) => {
      const lines = createInterface({ input: child.stdout });
      lines.once("line", (line) => resolve(line));
      child.once("exit", (code) => reject(new Error(`the test host ended before it was ready (${code})`)));
      child.once("error", reject);
    });
    const [word, url, token] = ready.split(" ");
    if (word !== "READY") throw new Error(`the test host said ${JSON.stringify(ready)}`);
    return new TestHost(child, dataRoot, url, token);
  }

  constructor(child, dataRoot, url, token) {
    this.child = child;
    this.dataRoot = dataRoot;
    this.url = url;
    this.origin = new URL(url).origin;
    this.token = token;
  }

  headers(extra = {}) {
    return { [TOKEN_HEADER]: this.token, ...extra };
  }

  async post(path, body) {
    const response = await fetch(this.url + path, {
      method: "POST",
      headers: this.headers({ "Content-Type": "application/json" }),
      body: JSON.stringify(body),
    });
    const answer = await response.json();
    if (response.status !== 200) throw new Error(`${path}: ${response.status} ${answer.err}`);
    return { answer, events: Number(response.headers.get("X-Test-Host-Events") ?? 0) };
  }

  // A command as the window `window` calls it: {ok} or {err}, and the number
  // of host events logged when it answered.
  invoke(window, command, args) {
    return this.post("/invoke", { window, command, args });
  }

  emit(window, event, payload) {
    return this.post("/emit", { window, event, payload });
  }

  // Sends an event as the host's own threads would.
  fakeEvent(event, payload = null) {
    return this.post("/fake/event", { event, payload });
  }

  async fake() {
    const response = await fetch(`${this.url}/fake`, { headers: this.headers() });
    return response.json();
  }

  // A page file as the host serves it.
  get(path) {
    return fetch(this.url + path, { headers: this.headers() });
  }

  // Calls `onEvent({event, payload})` for every host event from number `from`
  // on, in order, awaiting each; resolves when `signal` aborts or the host ends.
  async follow(from, onEvent, signal) {
    let next = from;
    while (!signal.aborted) {
      let response;
      try {
        response = await fetch(`${this.url}/events?from=${next}`, { headers: this.headers(), signal });
      } catch {
        return;
      }
      const decoder = new TextDecoder();
      let buffered = "";
      try {
        for await (const chunk of response.body) {
          buffered += decoder.decode(chunk, { stream: true });
          let end;
          while ((end = buffered.indexOf("\n\n")) >= 0) {
            const line = buffered.slice(0, end);
            buffered = buffered.slice(end + 2);
            if (!line.startsWith("data: ")) continue;
            await onEvent(JSON.parse(line.slice("data: ".length)));
            next++;
          }
        }
      } catch {
        // The stream broke off; follow again from the next event.
      }
    }
  }

  async stop() {
    if (this.child.exitCode === null) {
      const ended = new Promise((resolve) => this.child.once("exit", resolve));
      this.child.stdin.end();
      await ended;
    }
    await rm(this.dataRoot, { recursive: true, force: true });
  }
}
