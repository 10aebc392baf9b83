// What the user has typed into the open item editor. The top ten keeps it
// rather than the editor, so that it outlives the editor being drawn anew
// (its item moving between the top ten and the rest below), and so that the
// panel can stay open while it holds text that was not saved.
import { cutToUnits, limits } from "../lib/text.js";

// The editor's fields as an item and the active context fill them when it opens.
export function openDraft(item, contextId) {
  const fields = {
    title: cutToUnits(item.title, limits.title),
    description: item.description ?? "",
    chosen: contextId ?? null,
    newAction: "",
  };
  return { id: item.id, ...fields, opened: fields };
}

// Whether closing the editor now would throw typing away: a field differs
// from what it opened with, or a next action is typed but not added.
export const isUnsaved = (draft) =>
  draft !== null &&
  (draft.title !== draft.opened.title ||
    draft.description !== draft.opened.description ||
    draft.chosen !== draft.opened.chosen ||
    draft.newAction.trim() !== "");
