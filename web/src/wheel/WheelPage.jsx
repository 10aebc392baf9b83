// The wheel page: a half ring of quick actions for one item of the panel,
// shown when the host opens the wheel and gone again once an action ends.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "../lib/react_hooks.js";
import { nextAction } from "../lib/actions.js";
import { closeWheel as sendCloseWheel, completeItem, setActionDone, snapshot as readSnapshot } from "../lib/commands.js";
import { emitItemCompleted, listen } from "../lib/events.js";
import { ErrorBoundary } from "../lib/page.jsx";
import { snapshotFrom, useSnapshot } from "../lib/snapshot.js";
import { ENTRIES, isAvailable } from "./entries.js";
import { isOutside, pointedEntry } from "./geometry.js";
import { openedFrom, pointFrom } from "./payloads.js";
import { SubPanel } from "./SubPanel.jsx";
import { WheelRing } from "./WheelRing.jsx";

// `confirmed`: a snapshot has been read since the wheel opened, so an item
// missing from it has really gone.
const CLOSED = Object.freeze({ opened: null, subPanel: null, confirmed: false });

const ignore = () => {};

// The buttons' opening animation again, for a ring that was kept hidden.
function replayAnimations(element) {
  for (const button of element?.querySelectorAll(".wheel-pop") ?? []) {
    for (const animation of button.getAnimations?.() ?? []) {
      animation.cancel();
      animation.play();
    }
  }
}

// The entries that run a command at once; each resolves once it succeeded.
const COMMANDS = {
  actionDone: (item) => setActionDone(item.id, nextAction(item).id, true),
  complete: (item) =>
    completeItem(item.id).then(() => {
      emitItemCompleted({ id: item.id, title: item.title }).catch(ignore);
    }),
};

export function WheelPage() {
  const { snapshot, setSnapshot } = useSnapshot();
  const [view, setViewState] = useState(CLOSED);
  const [lastPointer, setLastPointer] = useState(null);
  // The view as the event handlers and command replies must see it now, not
  // as it was when they were made.
  const current = useRef(CLOSED);
  // The opening for which an entry's command is on its way.
  const running = useRef(null);

  const setView = useCallback((next) => {
    current.current = next;
    setViewState(next);
  }, []);

  // Draws nothing at once, then asks the host to hide the window without
  // waiting for its answer.
  const close = useCallback(
    (refocus) => {
      setView(CLOSED);
      sendCloseWheel(refocus).catch(ignore);
    },
    [setView],
  );

  // Closes with refocus once `promise` succeeds, unless the wheel has
  // closed or opened afresh meanwhile. A failure leaves everything as it is.
  const finishFor = (opening) => (promise) =>
    promise.then(() => {
      if (current.current.opened === opening) close(true);
    });

  const open = useCallback(
    (opened) => {
      setView({ opened, subPanel: null, confirmed: false });
      setLastPointer({ x: opened.x, y: opened.y });
      const confirm = () => {
        if (current.current.opened === opened) setView({ ...current.current, confirmed: true });
      };
      readSnapshot().then((reply) => {
        const next = snapshotFrom(reply);
        if (next !== null) setSnapshot(next);
        confirm();
      }, confirm);
    },
    [setView, setSnapshot],
  );

  useEffect(() => {
    const subscriptions = [
      listen("wheel-open", ({ payload }) => {
        const opened = openedFrom(payload);
        if (opened !== null) open(opened);
      }),
      listen("wheel-pointer-at", ({ payload }) => setLastPointer(pointFrom(payload))),
      listen("wheel-focus", ({ payload }) => {
        if (payload === false && current.current.opened) close(false);
      }),
    ];
    const onKeyDown = (event) => {
      if (event.key === "Escape" && current.current.opened) close(true);
    };
    const onMouseMove = (event) => setLastPointer({ x: event.clientX, y: event.clientY });
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("mousemove", onMouseMove);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("mousemove", onMouseMove);
      for (const subscription of subscriptions) subscription.then((unsubscribe) => unsubscribe(), ignore);
    };
  }, [open, close]);

  // The ring last drawn stays laid out, hidden, while the wheel is closed:
  // WebKit keeps memory for every new set of the ring's buttons it lays
  // out (about 100 KB an opening, never given back), so the buttons are
  // laid out once and only hidden and shown.
  const keptRing = useRef(null);
  const surface = useRef(null);
  const { opened, subPanel, confirmed } = view;
  const item = opened ? snapshot.items.find((entry) => entry.id === opened.itemId) : undefined;
  const centre = opened ? { x: opened.x, y: opened.y } : null;

  // The pointer left the wheel (a sub-panel keeps it open).
  useEffect(() => {
    if (opened && !subPanel && isOutside(lastPointer, centre)) close(true);
  });

  // The item went elsewhere (completed, snoozed, removed): an empty window
  // left on top would swallow clicks, so the wheel closes.
  useEffect(() => {
    if (opened && confirmed && !item) close(true);
  });

  useLayoutEffect(() => {
    if (opened) replayAnimations(surface.current);
  }, [opened]);

  if (!opened || !item) {
    if (keptRing.current === null) return null;
    return (
      <div ref={surface} className="invisible fixed inset-0">
        <WheelRing {...keptRing.current} pointed={null} />
      </div>
    );
  }
  keptRing.current = { centre, up: opened.up, item };

  const activate = (position) => {
    if (!isAvailable(position, item) || running.current === opened) return;
    const entry = ENTRIES[position];
    if (entry.subPanel) {
      setView({ ...current.current, subPanel: entry.subPanel });
      return;
    }
    running.current = opened;
    finishFor(opened)(COMMANDS[entry.command](item))
      .catch(ignore)
      .finally(() => {
        if (running.current === opened) running.current = null;
      });
  };

  const onClick = (event) => {
    if (subPanel) return;
    // Enter or Space on a focused entry: the click carries no position.
    if (event.detail === 0) {
      const button = event.target.closest("[data-entry]");
      if (button) activate(Number(button.dataset.entry));
      return;
    }
    const point = { x: event.clientX, y: event.clientY };
    if (isOutside(point, centre)) {
      close(true);
      return;
    }
    const position = pointedEntry(point, centre, opened.up);
    if (position !== null) activate(position);
  };

  const pointed = !subPanel && lastPointer ? pointedEntry(lastPointer, centre, opened.up) : null;
  return (
    <div ref={surface} className="fixed inset-0" onClick={onClick}>
      {subPanel ? (
        <SubPanel kind={subPanel} item={item} centre={centre} up={opened.up} finish={finishFor(opened)} />
      ) : (
        <WheelRing centre={centre} up={opened.up} item={item} pointed={pointed} />
      )}
    </div>
  );
}

// The page's root: a drawing that fails closes the wheel, giving the panel
// its focus back, and the wheel starts afresh for the next opening.
export function WheelRoot() {
  const [generation, setGeneration] = useState(0);
  const recover = useCallback(() => {
    sendCloseWheel(true).catch(ignore);
    setGeneration((value) => value + 1);
  }, []);
  return (
    <ErrorBoundary key={generation} onError={recover}>
      <WheelPage />
    </ErrorBoundary>
  );
}
