// The panel page: owns the display mode, answers the host's events and hands
// the list operations to the glance and top-ten views.
import { useCallback, useEffect, useMemo, useRef, useState } from "../lib/react_hooks.js";
import * as commands from "../lib/commands.js";
import { onItemCompleted } from "../lib/events.js";
import { activeContextView, useSnapshot } from "../lib/snapshot.js";
import { dropContents, parseDrop } from "./drop.js";
import { EDITING_AREA } from "./controls.jsx";
import { GlanceView } from "./GlanceView.jsx";
import { MinimalDot } from "./MinimalDot.jsx";
import { PanelBoundary } from "./PanelBoundary.jsx";
import { captionCount, glanceRows, hasPinsIn, showsAddField } from "./panel_state.js";
import { isCompletedItem } from "./payloads.js";
import { fitsPanel } from "./snapshot_shape.js";
import { TopTenView } from "./TopTenView.jsx";
import { isTypingTarget, isUndoKey, useUndoOffer } from "./undo_offer.js";
import { useLatest } from "./use_host_event.js";
import { useGrowsUp, useModeReport } from "./use_mode_report.js";
import { useNotice } from "./use_notice.js";
import { useNudgeFlash } from "./use_nudge_flash.js";
import { usePanelMode } from "./use_panel_mode.js";
import { useWheelHover } from "./use_wheel_hover.js";

const ignore = (promise) => promise.catch(() => {});

// Ctrl+Z takes the Undo offer, outside text fields and item editors (whose
// buttons sit between their fields); Escape closes an open wheel.
const keepsUndoKey = (element) => isTypingTarget(element) || element?.closest?.(`[${EDITING_AREA}]`) != null;

function usePageKeys(latestState, undo) {
  useEffect(() => {
    const onKeyDown = (event) => {
      if (isUndoKey(event) && undo.current !== null && !keepsUndoKey(document.activeElement)) {
        event.preventDefault();
        undo.take();
      } else if (event.key === "Escape" && latestState.current.wheelOpen) {
        ignore(commands.closeWheel(true));
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [latestState, undo]);
}

// The list operations the views use; every change goes through a command.
function useListOperations({ snapshotRef, setSnapshot, undo, showNotice, dispatch }) {
  return useMemo(() => {
    const add = async (title, description) => {
      const before = snapshotRef.current;
      await commands.addItem(title, description ?? null);
      const position = before.newItems?.placement === "top" ? 1 : before.items.length + 1;
      showNotice(`Added as #${position}`);
    };
    const complete = async (id) => {
      const item = snapshotRef.current.items.find((entry) => entry.id === id);
      await commands.completeItem(id);
      if (item) undo.offer({ id, title: item.title });
    };
    const save = async (id, title, description, contextId) => {
      await commands.retitleItem(id, title);
      await commands.describeItem(id, description);
      if ((contextId ?? null) !== (snapshotRef.current.activeContextId ?? null)) {
        await commands.moveItemToContext(id, contextId);
      }
    };
    return {
      add,
      complete: (id) => ignore(complete(id)),
      undo: () => undo.take(),
      reopen: (id) => {
        undo.withdraw(id);
        ignore(commands.reopenItem(id));
      },
      reorder: (order, id, index) => {
        setSnapshot((current) => ({ ...current, items: order }));
        ignore(commands.moveItem(id, index));
      },
      save,
      actionDone: (id, actionId, done = true) => ignore(commands.setActionDone(id, actionId, done)),
      pin: (id, pinned) => ignore(commands.pinItem(id, pinned)),
      wake: (id) => ignore(commands.unsnoozeItem(id)),
      addAction: (id, text) => commands.addAction(id, text),
      // Whether the host took it: a refused rename leaves the typed text to save again.
      renameAction: (id, actionId, text) => commands.renameAction(id, actionId, text).then(() => true, () => false),
      moveAction: (id, actionId, index) => ignore(commands.moveAction(id, actionId, index)),
      removeAction: (id, actionId) => ignore(commands.removeAction(id, actionId)),
      switchContext: (contextId) => ignore(commands.switchContext(contextId)),
      followSchedule: () => ignore(commands.followSchedule()),
      openSettings: () => ignore(commands.openSettings()),
      showMore: () => dispatch({ type: "showMore" }),
      showLess: () => dispatch({ type: "showLess" }),
    };
  }, [snapshotRef, setSnapshot, undo, showNotice, dispatch]);
}

// Accepts every drag over the page and adds what a drop carries. A drag is
// accepted at its entering of each element as well as over it: the engine
// takes the answer to "dragenter" when the hand crosses into an element (or
// the page has replaced the one under a resting hand), and a drop that
// follows at once would otherwise be refused.
const accept = (event) => event.preventDefault();
const dropHandlers = (add) => ({
  onDragEnter: accept,
  onDragOver: accept,
  onDrop: (event) => {
    event.preventDefault();
    const { texts, fileNames } = dropContents(event.dataTransfer);
    const found = parseDrop(texts, fileNames);
    if (found) ignore(add(found.title, found.description));
  },
});

// The page's snapshot: the latest read that fits the views, else the last that did.
function usePanelSnapshot() {
  const { snapshot: read, setSnapshot } = useSnapshot();
  const shown = useRef(read);
  if (read !== shown.current && fitsPanel(read)) shown.current = read;
  return { snapshot: shown.current, read, setSnapshot };
}

export function PanelPage() {
  const { snapshot, read, setSnapshot } = usePanelSnapshot();
  const { items } = snapshot;
  const hasPins = hasPinsIn(items);
  const { state, dispatch, latest } = usePanelMode(hasPins);
  const snapshotRef = useLatest(snapshot);
  const hasItemsRef = useLatest(items.length > 0);
  const wheelOpenRef = useLatest(state.wheelOpen);
  const flashing = useNudgeFlash(latest, hasItemsRef, dispatch);
  useWheelHover(wheelOpenRef);
  const growsUp = useGrowsUp();
  const { offered, controller: undo } = useUndoOffer();
  const noticeState = useNotice();
  const [drawFailed, setDrawFailed] = useState(false);

  useEffect(() => {
    const subscription = onItemCompleted((payload) => isCompletedItem(payload) && undo.offer(payload));
    subscription.catch(() => {});
    return () => {
      subscription.then((unsubscribe) => unsubscribe(), () => {});
    };
  }, [undo]);
  usePageKeys(latest, undo);

  const ops = useListOperations({ snapshotRef, setSnapshot, undo, showNotice: noticeState.show, dispatch });
  const rows = glanceRows(items);
  const bannerShows = noticeState.notice !== null || offered !== null;
  const addFieldShown = showsAddField(state);
  const shownMode = drawFailed && state.mode !== "hidden" ? "minimal" : state.mode;
  useModeReport(shownMode, rows.length, captionCount(rows, bannerShows), !addFieldShown);

  const context = activeContextView(snapshot);
  const dot = <MinimalDot count={items.length} colour={context?.colour} />;
  const editing = useCallback((on) => dispatch({ type: on ? "editingStarted" : "editingEnded" }), [dispatch]);
  const unsaved = useCallback((held) => dispatch({ type: "unsavedChanged", unsaved: held }), [dispatch]);
  const shared = { notice: noticeState.notice, offer: offered, onAdd: ops.add, onEditing: editing, showsAddField: addFieldShown };

  let view = null;
  if (state.mode === "minimal") view = dot;
  else if (state.mode === "glance" || state.mode === "topTen") {
    // No drop shadow: the window is shaped to the panel's own pixels, so one
    // would never show, yet its blur was painted again with every repaint
    // and every snapshot of the outline.
    view = (
      <div
        className={`h-full w-full overflow-hidden rounded-xl border border-white/10 bg-zinc-900/95 ${flashing ? "nudge-flash" : ""}`}
      >
        {state.mode === "glance" ? (
          <GlanceView
            rows={rows}
            context={context}
            onUndo={ops.undo}
            onComplete={ops.complete}
            onActionDone={ops.actionDone}
            onShowMore={ops.showMore}
            growsUp={growsUp}
            {...shared}
          />
        ) : (
          <TopTenView snapshot={snapshot} ops={ops} onUnsaved={unsaved} {...shared} />
        )}
      </div>
    );
  }
  return (
    <div className="h-full w-full" data-mode={state.mode} {...dropHandlers(ops.add)}>
      {state.mode !== "hidden" && (
        <PanelBoundary snapshot={read} fallback={dot} onFailed={setDrawFailed}>
          {view}
        </PanelBoundary>
      )}
    </div>
  );
}
