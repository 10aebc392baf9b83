/*
 * Holds two pieces of JavaScript as text: one gives a page its functions for calling the host and
 * listening to events, the other hands an event to that page. They meet in
 * window.__TOVLANE_DELIVER__, which the first defines and the second calls, so the first must have
 * run before events can arrive.
 */
#include "desktop/framework/bridge_script.h"

namespace tovlane::desktop {

// Each request waits for the host's envelope: `{"ok":true,"value":1}` returns 1, while ok false
// throws the error text; a failed post throws a string too. Delivery walks a copy of the handlers,
// so one may unsubscribe meanwhile, though a handler removed that way still gets the current
// event; one that throws is logged and the others run. Without the message channel nothing is
// defined.
const char* const kBridgeScript = R"JS((() => {
  "use strict";
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tovlane;
  if (!channel) return;
  // Captured now, before any page script could replace them.
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const listeners = new Map();  // event name -> Map(id -> handler)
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

  // Asks the host to let the window manager move this page's window by the
  // mouse button held down in it; nothing when the click is already over.
  const startDragging = () => send({ kind: "drag", name: "startDragging" }).then(() => undefined);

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

  Object.defineProperty(window, "__TOVLANE__", {
    value: Object.freeze({ invoke, listen, emit, startDragging }),
    writable: false,
    configurable: false,
  });
  Object.defineProperty(window, "__TOVLANE_DELIVER__", { value: deliver, writable: false, configurable: false });
})();
)JS";

// The check lets an event pass silently on a page where the script above defined nothing.
const char* const kDeliverEventBody =
    "const deliver = window.__TOVLANE_DELIVER__; if (deliver) deliver(name, payload);";

}  // namespace tovlane::desktop
