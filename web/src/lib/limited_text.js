// Where a field's length limit cuts. Limits count UTF-16 code units, as the
// host does; an edit that overflows loses only the end of what it inserts,
// never the field's own text, and never part of a grapheme cluster (a flag,
// a joined emoji, a letter with its accent).
const clusters = new Intl.Segmenter(undefined, { granularity: "grapheme" });

// The longest start of `text` that is whole grapheme clusters and at most
// `units` UTF-16 code units.
export function cutToGraphemes(text, units) {
  if (text.length <= units) return text;
  let end = 0;
  for (const { index } of clusters.segment(text)) {
    if (index > units) break;
    end = index;
  }
  return text.slice(0, end);
}

// What of `inserted` a field of `units` units takes when it replaces the
// range [start, end) of `value`.
export function fitInsertion(value, start, end, inserted, units) {
  const room = units - (value.length - (end - start));
  return cutToGraphemes(inserted, Math.max(0, room));
}

const isLow = (unit) => unit >= 0xdc00 && unit <= 0xdfff;

// The text and caret for an edit that overflowed without telling what it
// inserted: `before` and `after` are the field's texts around it. The part
// between their common start and common end counts as the insertion; a text
// already too long before the edit is cut at its end.
export function fitChange(before, after, units) {
  if (after.length <= units) return { text: after, caret: null };
  let start = 0;
  const shorter = Math.min(before.length, after.length);
  while (start < shorter && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  if (start > 0 && isLow(after.charCodeAt(start))) start--;
  let tail = 0;
  while (tail < shorter - start && before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)) tail++;
  if (tail > 0 && isLow(after.charCodeAt(after.length - tail))) tail--;
  if (start + tail > units) {
    const text = cutToGraphemes(after, units);
    return { text, caret: text.length };
  }
  const kept = fitInsertion(after, start, after.length - tail, after.slice(start, after.length - tail), units);
  return { text: after.slice(0, start) + kept + after.slice(after.length - tail), caret: start + kept.length };
}
