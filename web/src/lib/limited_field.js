// Text fields that hold at most a number of UTF-16 code units. A field says
// so with `limitedField(units, text, setText)`; one watcher per page (started by
// `mountPage`) refuses, before the engine applies it, whatever an insertion
// would add past the limit, so the field's own undo keeps working and the
// caret stays where the user left it. An input method's composition may run
// past the limit: what it commits is judged when it ends.
import { fitChange, fitInsertion } from "./limited_text.js";

const UNITS = "data-max-units";

// Inserts that come from an input method: never cut while composing.
const COMPOSING = new Set(["insertCompositionText", "insertFromComposition", "deleteCompositionText"]);

// The limit of a field that has one, else null.
function limitOf(target) {
  if (!(target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement)) return null;
  const units = Number.parseInt(target.getAttribute(UNITS) ?? "", 10);
  return Number.isInteger(units) ? units : null;
}

// A single-line field drops line breaks from what it is given.
const asInserted = (field, text) => (field instanceof HTMLInputElement ? text.replace(/[\r\n]/g, "") : text);

// Replaces [start, end) of the field with `text` as an edit of the user's
// own, kept in the field's undo history.
function replaceRange(field, start, end, text) {
  if (field.ownerDocument.activeElement !== field) field.focus();
  field.setSelectionRange(start, end);
  const done = text === "" ? field.ownerDocument.execCommand("delete") : field.ownerDocument.execCommand("insertText", false, text);
  if (!done) {
    field.setRangeText(text, start, end, "end");
    field.dispatchEvent(new Event("input", { bubbles: true }));
  }
}

// Every insertion into a limited field: the text it inserts and the range it
// replaces, which for a drop too is the field's selection at this point.
function fitBeforeInput(event) {
  const field = event.target;
  const units = limitOf(field);
  if (units === null || event.isComposing || COMPOSING.has(event.inputType) || !event.inputType?.startsWith("insert")) return;
  const given = event.data ?? event.dataTransfer?.getData("text/plain") ?? null;
  if (given === null) return; // nothing to judge here: the change handler cuts
  const inserted = asInserted(field, given);
  const { selectionStart: start, selectionEnd: end, value } = field;
  const kept = fitInsertion(value, start, end, inserted, units);
  if (kept === inserted) return;
  event.preventDefault();
  if (kept !== "") replaceRange(field, start, end, kept);
}

// A drop into a limited field that cannot take all of it: a move from
// another field then leaves the text where it came from (the drag's
// deletion comes before the insertion), so the part cut off is not lost.
function dropGuard() {
  let cutInto = null;
  const onDrop = (event) => {
    const field = event.target;
    const units = limitOf(field);
    const text = event.dataTransfer?.getData("text/plain") ?? "";
    cutInto = units !== null && field.value.length + asInserted(field, text).length > units ? field : null;
  };
  const onBeforeInput = (event) => {
    if (event.inputType === "deleteByDrag" && cutInto !== null && cutInto !== event.target) event.preventDefault();
    if (event.inputType === "insertFromDrop") cutInto = null;
  };
  return [
    ["drop", onDrop],
    ["beforeinput", onBeforeInput],
    ["dragend", () => (cutInto = null)],
  ];
}

// An input method's composition may show more than fits; what it commits
// is cut when it ends, as an insertion into the text it started from.
function compositionJudge() {
  const started = new WeakMap(); // field → its text and selection when the composition began
  const onStart = (event) => {
    const field = event.target;
    if (limitOf(field) !== null) started.set(field, { value: field.value, start: field.selectionStart, end: field.selectionEnd });
  };
  const onEnd = (event) => {
    const field = event.target;
    const units = limitOf(field);
    const before = started.get(field);
    started.delete(field);
    if (units === null || field.value.length <= units) return;
    const { value } = field;
    const head = before?.value.slice(0, before.start) ?? null;
    const tail = before?.value.slice(before.end) ?? null;
    if (head !== null && value.length >= head.length + tail.length && value.startsWith(head) && value.endsWith(tail)) {
      const committedEnd = value.length - tail.length;
      const kept = fitInsertion(value, head.length, committedEnd, value.slice(head.length, committedEnd), units);
      replaceRange(field, head.length + kept.length, committedEnd, "");
    } else {
      replaceRange(field, 0, value.length, fitChange(before?.value ?? "", value, units).text);
    }
  };
  return [
    ["compositionstart", onStart],
    ["compositionend", onEnd],
  ];
}

// Starts the watcher on `root` (a document); returns its stop.
export function watchFieldLimits(root) {
  const listeners = [["beforeinput", fitBeforeInput], ...dropGuard(), ...compositionJudge()];
  for (const [type, listener] of listeners) root.addEventListener(type, listener, true);
  return () => {
    for (const [type, listener] of listeners) root.removeEventListener(type, listener, true);
  };
}

// The props of a field limited to `units` that shows `text`: its mark for
// the watcher, and a change handler giving `setText` the field's new text. A
// change that still overflows (one that no insertion event told of, outside
// a composition) keeps the text around it and cuts what it inserted.
export function limitedField(units, text, setText) {
  return {
    [UNITS]: units,
    onChange: (event) => {
      const field = event.target;
      if (event.nativeEvent.isComposing || field.value.length <= units) return setText(field.value);
      const fitted = fitChange(text, field.value, units);
      field.value = fitted.text;
      field.setSelectionRange(fitted.caret, fitted.caret);
      setText(fitted.text);
    },
  };
}
