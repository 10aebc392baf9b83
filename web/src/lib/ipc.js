// The pages' one way to the host: the bridge that the host injects into its
// own pages before any page script runs.
function bridge() {
  const host = window.__TOVLANE__;
  if (!host) throw "The Tovlane host is not available.";
  return host;
}

// Calls a host command; resolves with its reply, rejects with its plain text.
export function invoke(name, args = {}) {
  return bridge().invoke(name, args);
}

// Subscribes to a named event; resolves to the unsubscribe function.
export function listen(name, handler) {
  return bridge().listen(name, handler);
}

// Sends an event to every page.
export function emit(name, payload = null) {
  return bridge().emit(name, payload);
}
