// A stand-in for the host's bridge in Vitest: records every call, hands
// events to the page's listeners, and answers commands as the test says.
import { act } from "react";

// Installs window.__TOVLANE__. With `answer(name, args)` every call is
// answered at once with its result (throw a text to reject); without it,
// calls wait until the test settles them in order with answerNext / failNext.
export function installFakeBridge({ answer } = {}) {
  const calls = []; // [name, args]
  const emitted = []; // [name, payload]
  const pending = []; // {name, args, resolve, reject}
  const unsubscribed = [];
  const handlers = new Map(); // event name -> Set(handler)
  let nextId = 1;

  window.__TOVLANE__ = {
    invoke(name, args) {
      calls.push([name, args]);
      if (answer) {
        try {
          return Promise.resolve(answer(name, args));
        } catch (error) {
          return Promise.reject(error);
        }
      }
      return new Promise((resolve, reject) => pending.push({ name, args, resolve, reject }));
    },
    listen(name, handler) {
      if (!handlers.has(name)) handlers.set(name, new Set());
      handlers.get(name).add(handler);
      return Promise.resolve(() => {
        handlers.get(name).delete(handler);
        unsubscribed.push(name);
      });
    },
    emit(name, payload) {
      emitted.push([name, payload]);
      return Promise.resolve();
    },
  };

  return {
    calls,
    emitted,
    pending,
    unsubscribed,
    // Calls of one command, as their argument objects.
    argsOf: (name) => calls.filter(([called]) => called === name).map(([, args]) => args),
    // How many handlers of the page listen to a host event now.
    listening: (name) => handlers.get(name)?.size ?? 0,
    // Delivers a host event to every listener of the page, as the host does.
    fire: (name, payload = null) =>
      act(() => {
        for (const handler of [...(handlers.get(name) ?? [])]) handler({ event: name, id: nextId++, payload });
      }),
    answerNext: (value) => act(async () => pending.shift().resolve(value)),
    failNext: (text) => act(async () => pending.shift().reject(text)),
    uninstall: () => {
      delete window.__TOVLANE__;
    },
  };
}
