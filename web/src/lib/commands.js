// One wrapper for each page command that the pages share. Each sends exactly
// the argument object the host reads and returns the host's promise as it
// is: it neither catches, retries nor rewords.
import { invoke } from "./ipc.js";

// A moment as the host reads it: ISO 8601 in UTC with milliseconds and "Z".
// An invalid moment rejects like any failed call instead of throwing.
function withUtcText(moment, use) {
  const time = new Date(moment);
  if (Number.isNaN(time.getTime())) return Promise.reject("The time is not a valid date.");
  return use(time.toISOString());
}

export const snapshot = () => invoke("snapshot", {});
export const addItem = (title, description = null) => invoke("add_item", { title, description: description ?? null });
export const retitleItem = (id, title) => invoke("retitle_item", { id, title });
export const describeItem = (id, description) => invoke("describe_item", { id, description });
export const moveItem = (id, index) => invoke("move_item", { id, index });
export const moveItemToContext = (id, contextId) => invoke("move_item_to_context", { id, contextId });
export const snoozeItem = (id, until) => withUtcText(until, (text) => invoke("snooze_item", { id, until: text }));
export const unsnoozeItem = (id) => invoke("unsnooze_item", { id });
export const addNote = (id, text) => invoke("add_note", { id, text });
export const addAction = (id, text) => invoke("add_action", { id, text });
export const addNextAction = (id, text) => invoke("add_next_action", { id, text });
export const makeNextAction = (id, actionId) => invoke("make_next_action", { id, actionId });
export const openWheel = (id, x, y) => invoke("open_wheel", { id, x, y });
export const closeWheel = (refocus) => invoke("close_wheel", { refocus });
export const renameAction = (id, actionId, text) => invoke("rename_action", { id, actionId, text });
export const setActionDone = (id, actionId, done) => invoke("set_action_done", { id, actionId, done });
export const moveAction = (id, actionId, index) => invoke("move_action", { id, actionId, index });
export const removeAction = (id, actionId) => invoke("remove_action", { id, actionId });
export const pinItem = (id, pinned) => invoke("pin_item", { id, pinned });
export const completeItem = (id) => invoke("complete_item", { id });
export const reopenItem = (id) => invoke("reopen_item", { id });
export const completedItems = () => invoke("completed_items", {});
export const removeItem = (id) => invoke("remove_item", { id });
export const switchContext = (contextId) => invoke("switch_context", { contextId });
export const createContext = (name) => invoke("create_context", { name });
export const renameContext = (contextId, name) => invoke("rename_context", { contextId, name });
export const recolourContext = (contextId, colour) => invoke("recolour_context", { contextId, colour });
export const scheduleContext = (contextId, schedule) => invoke("schedule_context", { contextId, schedule });
export const setContextNudge = (contextId, nudgeMinutes) => invoke("set_context_nudge", { contextId, nudgeMinutes });
export const removeContext = (contextId) => invoke("remove_context", { contextId });
export const setNudgeInterval = (nudgeMinutes) => invoke("set_nudge_interval", { nudgeMinutes });
export const setNudgeSound = (sound) => invoke("set_nudge_sound", { sound });
export const setNewItems = (settings) => invoke("set_new_items", { settings });
export const openSettings = () => invoke("open_settings", {});
export const nudge = () => invoke("nudge", {});
export const setMode = (mode, rows, captions, compact) => invoke("set_mode", { mode, rows, captions, compact });
export const windowGrowsUp = () => invoke("window_grows_up", {});
export const followSchedule = () => invoke("follow_schedule", {});
