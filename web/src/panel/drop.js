// What a drop onto the panel adds: a title and an optional description read
// from a link, a URI list, plain text or file names.
import { cutToUnits, limits, wellFormed } from "../lib/text.js";

// The host refuses a description longer than this (UTF-16 units).
export const DESCRIPTION_LIMIT = 20000;

const ELLIPSIS = "\u2026";

// `text` cut to `limit` units, ending in "…" when it was longer; never
// splits a surrogate pair.
function clampTo(text, limit) {
  const sound = wellFormed(text);
  if (sound.length <= limit) return sound;
  return cutToUnits(sound, limit - 1) + ELLIPSIS;
}

// A title within the host's limit: a longer one keeps its first 199 units
// and ends in "…".
export const clampTitle = (text) => clampTo(text, limits.title);

const clampDescription = (text) => (text === null ? null : clampTo(text, DESCRIPTION_LIMIT));

const lines = (text) => text.split(/\r?\n/);

function fromMozUrl(mozUrl) {
  const [url, title = ""] = lines(mozUrl.trim());
  const pageTitle = title.trim();
  return { title: pageTitle === "" ? url : pageTitle, description: url };
}

function fromUriList(uris, plain) {
  const firstPlainLine = lines(plain)[0].trim();
  const title = plain !== "" && firstPlainLine !== uris[0] ? firstPlainLine : uris[0];
  return { title, description: uris[0] };
}

function fromPlainText(plain) {
  const [first, ...rest] = lines(plain);
  const title = first.trim();
  const remainder = rest.join("\n").trim();
  if (remainder !== "") return { title, description: remainder };
  return { title, description: title.length > limits.title ? plain : null };
}

function fromFiles(names) {
  return { title: names[0], description: names.length > 1 ? names.slice(1).join("\n") : null };
}

// The item a drop adds ({title, description}), or null when it carries
// nothing usable. `texts` maps a data type to its text (a missing type reads
// as empty); `fileNames` lists the dropped files' names.
export function parseDrop(texts, fileNames = []) {
  const read = (type) => (typeof texts[type] === "string" ? texts[type] : "");
  const plain = read("text/plain").trim();
  const mozUrl = read("text/x-moz-url").trim();
  const uris = lines(read("text/uri-list"))
    .map((line) => line.trim())
    .filter((line) => line !== "" && !line.startsWith("#"));

  let found = null;
  if (mozUrl !== "") found = fromMozUrl(mozUrl);
  else if (uris.length > 0) found = fromUriList(uris, plain);
  else if (plain !== "") found = fromPlainText(plain);
  else if (fileNames.length > 0) found = fromFiles(fileNames);
  if (found === null) return null;
  return { title: clampTitle(found.title), description: clampDescription(found.description) };
}

const DROP_TYPES = ["text/x-moz-url", "text/uri-list", "text/plain"];

// The texts and file names of a DOM DataTransfer, as parseDrop reads them.
export function dropContents(transfer) {
  const texts = {};
  for (const type of DROP_TYPES) texts[type] = transfer.getData(type) ?? "";
  const fileNames = [...(transfer.files ?? [])].map((file) => file.name);
  return { texts, fileNames };
}
