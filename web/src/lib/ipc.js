// The pages' one way to the host: the bridge `window.__TOVLANE__` that the
// host injects into its own pages before any page script runs.
import { wellFormedValue } from "./text.js";

// Runs `use` on the bridge. Whatever happens, the caller gets a promise: no
// bridge, a missing operation or a throwing one all become rejections.
function withBridge(operation, use, missing = "The Tovlane host is not available.") {
  const host = typeof window === "undefined" ? undefined : window.__TOVLANE__;
  if (!host || typeof host[operation] !== "function") return Promise.reject(missing);
  try {
    return Promise.resolve(use(host));
  } catch (error) {
    return Promise.reject(error);
  }
}

// Calls a host command with one argument object. Resolves with the reply and
// rejects with the host's plain text.
export function invoke(name, args = {}) {
  return withBridge("invoke", (host) => host.invoke(name, wellFormedValue(args)));
}

// Subscribes to a named event from any window. The handler gets
// {event, id, payload}; resolves to the unsubscribe function.
export function listen(name, handler) {
  return withBridge("listen", (host) => host.listen(name, handler));
}

// Sends an event to every window.
export function emit(name, payload = null) {
  return withBridge("emit", (host) => host.emit(name, wellFormedValue(payload)));
}

// Lets the window manager move this page's window, from the button press
// that is still held.
export function startDragging() {
  return withBridge("startDragging", (host) => host.startDragging(), "Window dragging is not available.");
}
