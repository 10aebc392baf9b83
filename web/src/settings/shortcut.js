// The show-or-hide shortcut as the recorder reads it from key presses.
// Modifiers as the desktop names them: Command is Super, Option is Alt.

export const DEFAULT_SHORTCUT_LABEL = "Shift+Super+Space";

// Keys that are only modifiers, by key code. OSLeft and OSRight are older
// engines' codes for the Super keys.
const MODIFIER_CODES = new Set([
  "ShiftLeft",
  "ShiftRight",
  "ControlLeft",
  "ControlRight",
  "AltLeft",
  "AltRight",
  "MetaLeft",
  "MetaRight",
  "OSLeft",
  "OSRight",
  "CapsLock",
  "Fn",
]);

export const SUPER_CODES = new Set(["MetaLeft", "MetaRight", "OSLeft", "OSRight"]);

export const isModifierOnly = (code) => MODIFIER_CODES.has(code);

// The shortcut's text form: held modifiers in the order shift, control, alt,
// super, then the physical key's code, joined by "+" (shift+super+KeyK).
export function readShortcut(press) {
  const names = [];
  if (press.shiftKey) names.push("shift");
  if (press.ctrlKey) names.push("control");
  if (press.altKey) names.push("alt");
  if (press.metaKey) names.push("super");
  return [...names, press.code].join("+");
}

// What a key press does while recording: "cancel" (plain Escape), "ignore"
// (a modifier alone), "hint" (no Super, Ctrl or Alt held) or "record".
export function recorderStep(press) {
  const anyModifier = press.shiftKey || press.ctrlKey || press.altKey || press.metaKey;
  if (press.code === "Escape" && !anyModifier) return "cancel";
  if (isModifierOnly(press.code)) return "ignore";
  if (!press.ctrlKey && !press.altKey && !press.metaKey) return "hint";
  return "record";
}

// The view a `toggle_shortcut` reply carries, or null when it is not one.
export function shortcutViewFrom(reply) {
  if (reply === null || typeof reply !== "object") return null;
  if (typeof reply.label !== "string" || typeof reply.isDefault !== "boolean") return null;
  return { label: reply.label, isDefault: reply.isDefault };
}
