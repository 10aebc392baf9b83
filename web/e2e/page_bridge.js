// The script that stands in for the host's bridge in Chromium: the host's own
// bridge script (desktop/framework/bridge_script.cpp), run over a stand-in for
// WebKit's message channel. Its one channel is a Playwright binding into the
// test process, so the page keeps its own security policy and never sees the
// test host's token. The host's `startDragging` arrives as {kind: "drag"}; the
// rig records it (Chromium has no window manager to hand the move to).
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

export const BINDING = "__tovlaneRig";

const bridgeSource = resolve(import.meta.dirname, "../../desktop/framework/bridge_script.cpp");

// The JavaScript of kBridgeScript, the first raw string of the file.
function hostBridgeScript() {
  const found = /R"JS\(([\s\S]*?)\)JS"/.exec(readFileSync(bridgeSource, "utf8"));
  if (!found) throw new Error(`no bridge script in ${bridgeSource}`);
  return found[1];
}

// The init script's text: runs in the page before any page script.
export function pageBridgeScript() {
  return `(() => {
  "use strict";
  const post = window[${JSON.stringify(BINDING)}];
  delete window[${JSON.stringify(BINDING)}];
  // When the rig's last answer reached the page (performance.now()), for the
  // panel's timings (web/tools/bench_panel.mjs).
  let answeredAt = 0;
  const answered = (value) => {
    answeredAt = performance.now();
    return value;
  };
  const shadow = { webkit: { messageHandlers: { tovlane: { postMessage: (text) => post(text).then(answered) } } } };
  Object.defineProperty(window, "__tovlaneRigAnsweredAt", { get: () => answeredAt, configurable: false });
  (function (window) {
${hostBridgeScript()}
  })(shadow);

  Object.defineProperty(window, "__TOVLANE__", {
    value: shadow.__TOVLANE__,
    writable: false,
    configurable: false,
  });
  Object.defineProperty(window, "__TOVLANE_DELIVER__", {
    value: shadow.__TOVLANE_DELIVER__,
    writable: false,
    configurable: false,
  });

  // A blocked load or connection fails the test, as a console error does.
  document.addEventListener("securitypolicyviolation", (event) => {
    post(JSON.stringify({ kind: "violation", directive: event.violatedDirective, blocked: event.blockedURI }));
  });
})();`;
}
