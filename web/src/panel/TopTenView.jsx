// The top-ten list: the context menu and summary, the first ten items and
// the rest below them in one reorderable area, the snoozed and completed
// sections, and the add field.
import { DndContext } from "@dnd-kit/core";
import { SortableContext, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState } from "../lib/react_hooks.js";
import { nextAction } from "../lib/actions.js";
import { keepUnchanged } from "../lib/same_value.js";
import { ChevronIcon, CheckIcon, GripIcon, InfoIcon, PinIcon } from "../lib/icons.jsx";
import { ContextMenu } from "./ContextMenu.jsx";
import {
  AddField,
  FOCUS_RING,
  IconButton,
  keepsEditing,
  NextActionLine,
  SectionToggle,
  UndoLine,
  WheelSpot,
} from "./controls.jsx";
import { CompletedList, SnoozedList } from "./EntryLists.jsx";
import { ItemEditor } from "./ItemEditor.jsx";
import { isUnsaved, openDraft } from "./item_draft.js";
import { collisionDetection, dragStyle, useDragSensors, useSortableIds } from "./sortable.js";
import { useLatest } from "./use_host_event.js";
import { startWindowDrag } from "./window_drag.js";

const TOP = 10;
const TOP_TEN_HINT = "Try to finish the items in your top 10 before you add more below them.";

function InfoMark() {
  return (
    <span
      tabIndex={0}
      aria-label={TOP_TEN_HINT}
      className={`group relative flex rounded text-zinc-600 hover:text-zinc-400 ${FOCUS_RING}`}
    >
      <InfoIcon className="h-3.5 w-3.5" />
      <span
        role="tooltip"
        className="pointer-events-none absolute bottom-full left-1/2 mb-1.5 w-52 -translate-x-1/2 rounded-md bg-zinc-800 px-2.5 py-1.5 text-xs leading-snug text-zinc-200 opacity-0 shadow-lg ring-1 ring-white/10 transition-opacity group-hover:opacity-100 group-focus:opacity-100"
      >
        {TOP_TEN_HINT}
      </span>
    </span>
  );
}

function TitleButton({ item, caption, onOpen }) {
  const look = caption
    ? "text-[10.5px] font-medium uppercase tracking-[0.06em] text-zinc-500 hover:text-zinc-300"
    : "text-[13px] text-zinc-100";
  return (
    <button
      type="button"
      data-title-of={item.id}
      title={item.description ?? item.title}
      onClick={onOpen}
      className={`flex min-w-0 max-w-full items-center gap-1.5 rounded px-1.5 text-left ${look} ${FOCUS_RING}`}
    >
      <span className="truncate">{item.title}</span>
      {item.description != null && <span aria-hidden="true" className="shrink-0 text-zinc-500">¶</span>}
    </button>
  );
}

// The row's line after its handle and position, which shift with every
// change above the row and so stay outside it.
const ItemLine = memo(function ItemLine({ item, ops, open }) {
  const next = nextAction(item);
  const onOpen = () => open(item.id);
  return (
    <>
      {next ? (
        <div className="flex min-w-0 flex-1 flex-col items-start">
          <TitleButton item={item} caption onOpen={onOpen} />
          <div className="min-w-0 max-w-full px-1">
            <NextActionLine
              actions={item.actions}
              next={next}
              onDone={() => ops.actionDone(item.id, next.id)}
              onOpen={onOpen}
            />
          </div>
        </div>
      ) : (
        <div className="flex min-w-0 flex-1">
          <TitleButton item={item} onOpen={onOpen} />
        </div>
      )}
      <WheelSpot id={item.id} />
      <IconButton label={item.pinned ? "Unpin" : "Pin"} active={item.pinned} onClick={() => ops.pin(item.id, !item.pinned)}>
        <PinIcon filled={item.pinned} className="h-4 w-4" />
      </IconButton>
      <IconButton label="Complete" onClick={() => ops.complete(item.id)}>
        <CheckIcon className="h-4 w-4" />
      </IconButton>
    </>
  );
});

// The drag handle, apart so that it keeps what it drew while the row's
// position changes.
const DragHandle = memo(function DragHandle({ title, setActivatorNodeRef, attributes, listeners }) {
  return (
    <button
      type="button"
      ref={setActivatorNodeRef}
      {...attributes}
      {...listeners}
      aria-label={`Drag ${title}`}
      className={`flex h-6 w-5 shrink-0 cursor-grab items-center justify-center rounded text-zinc-600 group-hover:text-zinc-400 ${FOCUS_RING}`}
    >
      <GripIcon className="h-4 w-4" />
    </button>
  );
});

function SortableRow({ item, position, editing, ops, editorProps, open }) {
  const sortable = useSortable({ id: item.id, disabled: editing });
  const { setNodeRef, setActivatorNodeRef, listeners, attributes, transform, transition, isDragging } = sortable;
  const look = isDragging
    ? "dragging relative z-10 bg-zinc-800 shadow-[0_10px_15px_-3px_rgb(0_0_0/0.1),0_4px_6px_-4px_rgb(0_0_0/0.1)]"
    : "hover:bg-white/5";
  return (
    <li ref={setNodeRef} style={dragStyle(transform, transition)} className={`group rounded-md p-1 ${editing ? "" : look}`}>
      {editing ? (
        <ItemEditor item={item} {...editorProps} />
      ) : (
        <div className="flex items-center gap-1">
          <DragHandle
            title={item.title}
            setActivatorNodeRef={setActivatorNodeRef}
            attributes={attributes}
            listeners={listeners}
          />
          <span className="w-4 shrink-0 text-right text-[11px] tabular-nums text-zinc-500">{position}</span>
          <ItemLine item={item} ops={ops} open={open} />
        </div>
      )}
    </li>
  );
}

const MemoRow = memo(SortableRow);

function ItemList({ items, firstPosition, listRef, rowProps }) {
  return (
    <ul ref={listRef} className="item-rules flex flex-col gap-[5px]" style={{ "--item-gap": "5px" }}>
      {items.map((item, index) => (
        <MemoRow key={item.id} item={item} position={firstPosition + index} {...rowProps(item)} />
      ))}
    </ul>
  );
}

const prefersReducedMotion = () => window.matchMedia?.("(prefers-reduced-motion: reduce)").matches === true;

// Brings the rest into view on the next frame once it opens.
function useScrollIntoViewOnOpen(open, listRef) {
  useEffect(() => {
    if (!open) return undefined;
    const frame = requestAnimationFrame(() =>
      listRef.current?.scrollIntoView({ block: "start", behavior: prefersReducedMotion() ? "instant" : "smooth" }),
    );
    return () => cancelAnimationFrame(frame);
  }, [open, listRef]);
}

// Gives focus back to the title button of the item whose editor closed.
function useFocusReturn(editingId, containerRef) {
  const last = useRef(null);
  useLayoutEffect(() => {
    const closed = last.current;
    last.current = editingId;
    if (closed === null || editingId !== null) return;
    containerRef.current?.querySelector(`[data-title-of="${CSS.escape(closed)}"]`)?.focus();
  }, [editingId, containerRef]);
}

// A snapshot brings every item as a new object: an item whose data did not
// change keeps its object from before, so that its row keeps what it drew.
function useUnchangedItems(items) {
  const last = useRef({ items: [], kept: [] });
  if (last.current.items !== items) last.current = { items, kept: keepUnchanged(last.current.kept, items) };
  return last.current.kept;
}

// The open editor's item and typing (see item_draft.js), or null. An editor
// whose item left the list (its context switched away) is closed for good:
// the item coming back must not bring it back with the focus. Unsaved typing
// is reported through `onUnsaved`, for as long as the view shows it.
function useEditorDraft(items, activeContextId, onUnsaved) {
  const [draft, setDraft] = useState(null);
  const focusOnDraw = useRef(null);
  const latest = useLatest({ items, activeContextId });
  const open = useCallback((id) => {
    const item = latest.current.items.find((entry) => entry.id === id);
    if (!item) return;
    focusOnDraw.current = "Title";
    setDraft(openDraft(item, latest.current.activeContextId));
  }, [latest]);
  const close = useCallback(() => setDraft(null), []);
  const change = useCallback(
    (changes) => setDraft((current) => current && { ...current, ...(typeof changes === "function" ? changes(current) : changes) }),
    [],
  );
  if (draft !== null && !items.some((item) => item.id === draft.id)) setDraft(null);
  const unsaved = isUnsaved(draft);
  useEffect(() => {
    if (!unsaved) return undefined;
    onUnsaved(true);
    return () => onUnsaved(false);
  }, [unsaved, onUnsaved]);
  return { draft, open, close, change, focusOnDraw };
}

// Escape goes back from wherever the focus is, the page's body included (a
// top ten opened with the mouse leaves the focus there), while no field and
// no open editor has it: a field's Escape is its own, and an editor open
// anywhere keeps the top ten.
function useEscapeGoesBack(goBack, editorOpen) {
  const latest = useLatest({ goBack, editorOpen });
  useEffect(() => {
    const onKeyDown = (event) => {
      if (event.key !== "Escape" || event.defaultPrevented || latest.current.editorOpen) return;
      if (!keepsEditing(event.target)) latest.current.goBack();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [latest]);
}

export function TopTenView({ snapshot, notice, offer, ops, onAdd, onEditing, onUnsaved, showsAddField }) {
  const { snoozed, completedCount } = snapshot;
  const items = useUnchangedItems(snapshot.items);
  const { draft, open, close, change, focusOnDraw } = useEditorDraft(items, snapshot.activeContextId, onUnsaved);
  const editing = draft?.id ?? null;
  const [restOpen, setRestOpen] = useState(false);
  const [snoozedOpen, setSnoozedOpen] = useState(false);
  const [completedOpen, setCompletedOpen] = useState(false);
  const container = useRef(null);
  const restList = useRef(null);
  const sensors = useDragSensors(items, (drop) => ops.reorder(drop.order, drop.id, drop.index));
  useScrollIntoViewOnOpen(restOpen, restList);
  useFocusReturn(editing, container);
  useEscapeGoesBack(ops.showLess, editing !== null);

  const top = items.slice(0, TOP);
  const rest = items.slice(TOP);
  // The editor follows its item below the top ten: the rest opens under it.
  if (!restOpen && editing !== null && rest.some((item) => item.id === editing)) setRestOpen(true);
  const drawn = restOpen ? items : top;
  const drawnIds = useSortableIds(drawn);
  const shownOffer = notice === null ? offer : null;

  // Only the row being edited gets props that change with each render.
  const rowProps = (item) =>
    item.id === editing
      ? {
          editing: true,
          ops,
          open,
          editorProps: {
            draft,
            onDraft: change,
            contexts: snapshot.contexts,
            onSave: (title, description, contextId) => ops.save(item.id, title, description, contextId),
            onClose: close,
            onEditing,
            focusOnDraw,
            ops,
          },
        }
      : { editing: false, ops, open };

  const summary =
    notice ?? `Top ${Math.min(items.length, TOP)} of ${items.length}`;
  return (
    <div ref={container} onMouseDown={startWindowDrag} className="flex h-full flex-col p-2.5">
      <header className="mb-1.5 flex items-center gap-1">
        <ContextMenu
          contexts={snapshot.contexts}
          activeContextId={snapshot.activeContextId}
          switchedByHand={snapshot.switchedByHand}
          ops={ops}
        />
        <div className="flex min-w-0 flex-1 pl-1 text-xs">
          {shownOffer ? (
            <UndoLine title={shownOffer.title} onUndo={ops.undo} />
          ) : (
            <span className="truncate text-zinc-500">{summary}</span>
          )}
        </div>
        <IconButton label="Show only the top item" onClick={ops.showLess}>
          <ChevronIcon up className="h-4 w-4" />
        </IconButton>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto">
        <DndContext sensors={sensors} collisionDetection={collisionDetection}>
          <SortableContext items={drawnIds} strategy={verticalListSortingStrategy}>
            <ItemList items={top} firstPosition={1} rowProps={rowProps} />
            {rest.length > 0 && (
              <SectionToggle
                label={`${rest.length} more below the top 10`}
                open={restOpen}
                onToggle={() => setRestOpen(!restOpen)}
              >
                <InfoMark />
              </SectionToggle>
            )}
            {restOpen && rest.length > 0 && (
              <ItemList items={rest} firstPosition={TOP + 1} listRef={restList} rowProps={rowProps} />
            )}
          </SortableContext>
        </DndContext>
        {items.length === 0 && <p className="mx-2 my-6 text-center text-[13px] text-zinc-500">Nothing on your list</p>}
        {snoozed.length > 0 && (
          <>
            <SectionToggle
              label={`${snoozed.length} snoozed`}
              open={snoozedOpen}
              onToggle={() => setSnoozedOpen(!snoozedOpen)}
            />
            {snoozedOpen && <SnoozedList items={snoozed} onWake={ops.wake} />}
          </>
        )}
        {completedCount > 0 && (
          <>
            <SectionToggle
              label={`${completedCount} completed`}
              open={completedOpen}
              onToggle={() => setCompletedOpen(!completedOpen)}
            />
            {completedOpen && <CompletedList onReopen={ops.reopen} />}
          </>
        )}
      </div>
      <div hidden={!showsAddField} className="mt-2">
        <AddField onAdd={onAdd} onEditing={onEditing} />
      </div>
    </div>
  );
}
