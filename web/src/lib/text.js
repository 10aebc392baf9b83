// Text that goes to the host: cut to its field limit and made well-formed.
// Limits count UTF-16 code units, as the host does.

export const limits = Object.freeze({
  title: 200,
  nextAction: 200,
  note: 2000,
  contextName: 40,
});

const isHigh = (unit) => unit >= 0xd800 && unit <= 0xdbff;
const isLow = (unit) => unit >= 0xdc00 && unit <= 0xdfff;

// The first `units` UTF-16 code units of `text`, one fewer when the cut would
// leave the first half of a surrogate pair behind. Text fields limit what is
// typed through `limitedField` (limited_field.js) instead, which cuts only an
// insertion and only at a grapheme boundary.
export function cutToUnits(text, units) {
  if (text.length <= units) return text;
  const end = units > 0 && isHigh(text.charCodeAt(units - 1)) && isLow(text.charCodeAt(units)) ? units - 1 : units;
  return text.slice(0, Math.max(0, end));
}

// `text` with every lone surrogate replaced by U+FFFD: the host refuses text
// that is not well-formed.
export function wellFormed(text) {
  let out = "";
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (isHigh(unit) && i + 1 < text.length && isLow(text.charCodeAt(i + 1))) {
      i++;
    } else if (isHigh(unit) || isLow(unit)) {
      out += text.slice(start, i) + "\ufffd";
      start = i + 1;
    }
  }
  return start === 0 ? text : out + text.slice(start);
}

// A copy of a JSON-like value with every string in it made well-formed.
export function wellFormedValue(value) {
  if (typeof value === "string") return wellFormed(value);
  if (Array.isArray(value)) return value.map(wellFormedValue);
  if (value !== null && typeof value === "object") {
    const copy = {};
    for (const [key, inner] of Object.entries(value)) copy[wellFormed(key)] = wellFormedValue(inner);
    return copy;
  }
  return value;
}

// What an add field keeps once `sent`, its text when Enter was pressed, is
// added: what was typed after it (a quick hand goes on with the next one
// before the add is answered), or the whole text when it was changed some
// other way meanwhile.
export function afterAdded(current, sent) {
  return current.startsWith(sent) ? current.slice(sent.length) : current;
}
