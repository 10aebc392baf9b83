// Fields that hold at most a number of UTF-16 code units. An edit that would
// overflow keeps the text around it and loses only the end of what it
// inserted, wherever the caret was: the name's own end never drops.
import { cutToUnits } from "../lib/text.js";

const isHigh = (unit) => unit >= 0xd800 && unit <= 0xdbff;

// The text and caret an edit leaves in a field of `units` units. `before` is
// the field's text before the edit, `after` what the edit made of it and
// `caret` where the edit left the caret: after what it inserted.
export function fitEdit(before, after, caret, units) {
  if (after.length <= units) return { text: after, caret };
  const tail = after.length - (caret ?? after.length);
  // An edit that does not read as an insertion before an unchanged tail
  // (the caret unknown, or the text replaced from elsewhere) is cut at the end.
  if (caret == null || tail > before.length || before.slice(before.length - tail) !== after.slice(caret)) {
    const text = cutToUnits(after, units);
    return { text, caret: text.length };
  }
  // The inserted part starts where the two texts first differ, and never
  // inside the text the edit kept or between the halves of a surrogate pair.
  let start = 0;
  const last = Math.min(caret, before.length - tail);
  while (start < last && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  if (start > 0 && isHigh(after.charCodeAt(start - 1))) start--;
  const kept = cutToUnits(after.slice(start, caret), Math.max(0, units - start - tail));
  return { text: after.slice(0, start) + kept + after.slice(caret), caret: start + kept.length };
}

// The new text of a limited input from its change event, `before` being the
// text it showed. When the edit overflows, the field itself is set to the
// fitted text and caret, so that the page's render finds nothing to replace
// and the caret stays where the user left it.
export function limitedChange(event, before, units) {
  const field = event.target;
  const fitted = fitEdit(before, field.value, field.selectionStart, units);
  if (fitted.text !== field.value) {
    field.value = fitted.text;
    field.setSelectionRange(fitted.caret, fitted.caret);
  }
  return fitted.text;
}
