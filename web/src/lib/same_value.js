// Whether two values read from the host's JSON hold the same data: numbers,
// strings, booleans, null, arrays and plain objects, compared by value.
export function sameValue(a, b) {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) return a.length === b.length && a.every((entry, index) => sameValue(entry, b[index]));
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => Object.hasOwn(b, key) && sameValue(a[key], b[key]));
}

// `next` with each entry that holds the same data as the entry of the same
// id in `previous` replaced by that one, so that what was drawn from it can
// be kept by identity.
export function keepUnchanged(previous, next) {
  const byId = new Map(previous.map((entry) => [entry.id, entry]));
  return next.map((entry) => {
    const before = byId.get(entry.id);
    return before !== undefined && sameValue(before, entry) ? before : entry;
  });
}
