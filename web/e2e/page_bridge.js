// The script that stands in for the host's bridge in Chromium. It keeps the
// contract of the WebKit bridge (desktop/framework/bridge_script.cpp):
// window.__TOVLANE__ = {invoke, listen, emit, startDragging}, rejections are
// plain strings, listeners get {event, id, payload}, and the host delivers
// events through window.__TOVLANE_DELIVER__(name, payloadText). Its one
// channel is a Playwright binding into the test process, so the page keeps its
// own security policy and never sees the test host's token.
export const BINDING = "__tovlaneRig";

// Runs in the page before any page script, with the binding's name.
export function pageBridge(binding) {
  "use strict";
  const post = window[binding];
  delete window[binding];
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const listeners = new Map(); // event name -> Map(id -> handler)
  let nextId = 1;

  const send = async (message) => {
    let answer;
    try {
      answer = parse(await post(stringify(message)));
    } catch (error) {
      throw String(error && error.message !== undefined ? error.message : error);
    }
    if (answer.ok) return answer.value;
    throw answer.error;
  };

  const invoke = (name, args) =>
    send({ kind: "invoke", name: String(name), args: args === undefined || args === null ? {} : args });

  const emit = (name, payload) =>
    send({ kind: "emit", name: String(name), payload: payload === undefined ? null : payload }).then(() => undefined);

  const startDragging = () => send({ kind: "drag" }).then(() => undefined);

  const listen = (name, handler) => {
    const id = nextId++;
    let handlers = listeners.get(name);
    if (!handlers) {
      handlers = new Map();
      listeners.set(name, handlers);
    }
    handlers.set(id, handler);
    return Promise.resolve(() => {
      const current = listeners.get(name);
      if (current) current.delete(id);
    });
  };

  const deliver = (name, payloadText) => {
    const handlers = listeners.get(name);
    if (!handlers || handlers.size === 0) return;
    const payload = parse(payloadText);
    for (const [id, handler] of [...handlers]) {
      try {
        handler({ event: name, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };

  // A blocked load or connection is a failure of the test, as a console error is.
  document.addEventListener("securitypolicyviolation", (event) => {
    post(stringify({ kind: "violation", directive: event.violatedDirective, blocked: event.blockedURI }));
  });

  Object.defineProperty(window, "__TOVLANE__", {
    value: Object.freeze({ invoke, listen, emit, startDragging }),
    writable: false,
    configurable: false,
  });
  Object.defineProperty(window, "__TOVLANE_DELIVER__", { value: deliver, writable: false, configurable: false });
}
