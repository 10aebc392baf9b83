// The panel's display mode and the flags that hold it open, as a pure
// reducer: the page sends transitions, the host only ever hears the result.
import { nextAction } from "../lib/actions.js";

export const MODES = Object.freeze(["hidden", "minimal", "glance", "topTen"]);

export const restingMode = (hasPins) => (hasPins ? "glance" : "minimal");

export function initialPanelState(hasPins) {
  return {
    mode: restingMode(hasPins),
    hasPins,
    pointerInside: false,
    editing: false,
    unsaved: false, // an item editor holds typing that was not saved
    nudging: false,
    wheelOpen: false,
    lossHeld: false, // a focus loss came while the wheel showed
  };
}

export const showsAddField = (state) => state.pointerInside || state.editing;

export const mayNudge = (state, forced) =>
  state.mode !== "hidden" && (forced || !(state.pointerInside || state.editing));

// Falls back towards the resting mode once nothing holds the panel open.
export function settle(state) {
  if (state.mode === "minimal" && state.hasPins) return { ...state, mode: "glance" };
  if (state.pointerInside || state.editing || state.unsaved || state.nudging || state.wheelOpen) return state;
  if (state.mode === "glance" && !state.hasPins) return { ...state, mode: "minimal" };
  if (state.mode === "topTen" && state.hasPins) return { ...state, mode: "glance" };
  return state;
}

const openGlance = (mode) => (mode === "minimal" ? "glance" : mode);

// The focus has left the panel: editing ends and the top ten goes down, with
// any typing the user left behind.
const loseFocus = (state) =>
  state.mode === "topTen"
    ? { ...state, editing: false, unsaved: false, mode: restingMode(state.hasPins) }
    : settle({ ...state, editing: false, unsaved: false });

// Whether two states hold the same flags and mode.
const sameState = (a, b) => Object.keys(a).every((key) => a[key] === b[key]);

// One transition: {type} plus `hasPins` for "pinsChanged". A transition that
// changes nothing gives the same state object, so the page is not drawn
// again (the pointer crossing the panel's edge sends many).
export function panelReducer(state, transition) {
  const next = transit(state, transition);
  return sameState(state, next) ? state : next;
}

function transit(state, transition) {
  switch (transition.type) {
    case "toggleHidden":
      return state.mode === "hidden"
        ? { ...state, mode: restingMode(state.hasPins), pointerInside: false, editing: false, unsaved: false, nudging: false, lossHeld: false }
        : { ...state, mode: "hidden", editing: false, unsaved: false, nudging: false, lossHeld: false };
    case "pinsChanged": {
      const next = { ...state, hasPins: transition.hasPins };
      return next.mode === "hidden" ? next : settle(next);
    }
    default:
      break;
  }
  // The host hears the wheel's state in every mode: a wheel closed while the
  // panel was hidden must not keep the hover from opening it later.
  if (state.mode === "hidden") {
    if (transition.type === "wheelOpened") return { ...state, wheelOpen: true };
    if (transition.type === "wheelClosed") return { ...state, wheelOpen: false };
    return state;
  }
  // A loss while the wheel shows waits for the wheel to close: the wheel
  // taking the focus is no reason to close the panel, but a panel that never
  // gets it back must not stay open.
  if (state.wheelOpen && transition.type === "focusLost") return state.lossHeld ? state : { ...state, lossHeld: true };
  switch (transition.type) {
    case "pointerEntered":
      return { ...state, pointerInside: true, mode: openGlance(state.mode) };
    case "pointerLeft":
      return settle({ ...state, pointerInside: false });
    case "focusLost":
      return loseFocus(state);
    case "focusGained":
      return state.lossHeld ? { ...state, lossHeld: false } : state;
    case "showMore":
      return state.mode === "glance" ? { ...state, mode: "topTen" } : state;
    case "showLess":
      return state.mode === "topTen" && !state.wheelOpen ? { ...state, mode: "glance", editing: false, unsaved: false } : state;
    case "editingStarted":
      return { ...state, editing: true };
    case "editingEnded":
      return settle({ ...state, editing: false });
    // While the focus stays in the panel, unsaved typing holds the top ten
    // open wherever the focus went (a row's button, the header), as a field
    // with the focus does.
    case "unsavedChanged":
      return settle({ ...state, unsaved: transition.unsaved });
    case "nudgeStarted":
      return { ...state, nudging: true, mode: openGlance(state.mode) };
    case "nudgeEnded":
      return settle({ ...state, nudging: false });
    case "wheelOpened":
      return { ...state, wheelOpen: true };
    case "wheelClosed":
      return state.lossHeld
        ? loseFocus({ ...state, wheelOpen: false, lossHeld: false })
        : settle({ ...state, wheelOpen: false });
    default:
      return state;
  }
}

export const hasPinsIn = (items) => items.some((item) => item.pinned === true);

// The pinned items in list order; else the first item alone; else none.
export function glanceRows(items) {
  const pinned = items.filter((item) => item.pinned === true);
  if (pinned.length > 0) return pinned;
  return items.slice(0, 1);
}

// Whether a glance row draws its next action under a caption: row 0 gives
// its place to the banner while one shows.
export const hasCaption = (item, index, bannerShows) =>
  nextAction(item) !== undefined && !(index === 0 && bannerShows);

export const captionCount = (rows, bannerShows) =>
  rows.filter((item, index) => hasCaption(item, index, bannerShows)).length;
