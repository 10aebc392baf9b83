// The global show-or-hide shortcut: shows it, records a new one from the
// keyboard, and offers the default back. While recording, the host's
// present shortcut is paused so that pressing it does not hide the panel.
import { useEffect, useRef, useState } from "../lib/react_hooks.js";
import { pauseToggleShortcut, setToggleShortcut, toggleShortcut } from "./host.js";
import { DEFAULT_SHORTCUT_LABEL, readShortcut, recorderStep, shortcutViewFrom, SUPER_CODES } from "./shortcut.js";
import { quietButtonClass } from "./ui.jsx";

export const SHORTCUT_HINT = "Include Super, Ctrl, or Alt in the shortcut, so that its keys still type in other apps.";
const HELP =
  "Click the shortcut and press the new keys, with Super, Ctrl, or Alt among them. Esc keeps the old shortcut. " +
  "If another app uses the same keys, that app can get them first.";

const resume = () => pauseToggleShortcut(false).catch(() => {});

// Listens to the whole window while `recording`: every key press is taken
// (ahead of every control) and handed to `onPress` with Super read from the
// Super keys held when the engine leaves `metaKey` unset; the window losing
// the focus or the page going away calls `onEnd`. Pauses the host's shortcut
// for as long, and resumes it once, after whatever `onPress` sent.
function useKeyRecording(recording, onPress, onEnd) {
  const handlers = useRef({ onPress, onEnd });
  handlers.current = { onPress, onEnd };
  useEffect(() => {
    if (!recording) return undefined;
    pauseToggleShortcut(true).catch(() => {});
    const superHeld = new Set();
    let resumed = false;
    const resumeOnce = () => {
      if (!resumed) resume();
      resumed = true;
    };
    const keyDown = (event) => {
      event.preventDefault();
      event.stopPropagation();
      if (SUPER_CODES.has(event.code)) superHeld.add(event.code);
      const { shiftKey, ctrlKey, altKey, code } = event;
      handlers.current.onPress({ shiftKey, ctrlKey, altKey, metaKey: event.metaKey || superHeld.size > 0, code });
    };
    const keyUp = (event) => superHeld.delete(event.code);
    const lostFocus = () => handlers.current.onEnd();
    // An unloading page runs no effect clean-up: resume at once.
    const pageHidden = () => {
      resumeOnce();
      handlers.current.onEnd();
    };
    window.addEventListener("keydown", keyDown, true);
    window.addEventListener("keyup", keyUp, true);
    window.addEventListener("blur", lostFocus);
    window.addEventListener("pagehide", pageHidden);
    return () => {
      window.removeEventListener("keydown", keyDown, true);
      window.removeEventListener("keyup", keyUp, true);
      window.removeEventListener("blur", lostFocus);
      window.removeEventListener("pagehide", pageHidden);
      resumeOnce();
    };
  }, [recording]);
}

export function ShortcutSection({ attempt }) {
  // null until the host answers, and after a failed read.
  const [view, setView] = useState(null);
  const [recording, setRecording] = useState(false);
  const [hint, setHint] = useState(null);

  useEffect(() => {
    let mounted = true;
    toggleShortcut().then(
      (reply) => {
        const next = shortcutViewFrom(reply);
        if (mounted && next !== null) setView(next);
      },
      () => {},
    );
    return () => {
      mounted = false;
    };
  }, []);

  const change = async (accelerator) => {
    const outcome = await attempt(() => setToggleShortcut(accelerator));
    const next = outcome.ok ? shortcutViewFrom(outcome.value) : null;
    if (next !== null) setView(next);
  };

  const press = (keys) => {
    const step = recorderStep(keys);
    if (step === "cancel") setRecording(false);
    else if (step === "hint") setHint(SHORTCUT_HINT);
    else if (step === "record") {
      setHint(null);
      // Sent before recording ends, so before the host's shortcut resumes.
      change(readShortcut(keys));
      setRecording(false);
    }
  };
  useKeyRecording(recording, press, () => setRecording(false));

  const buttonLook = recording
    ? "bg-orange-500/15 text-orange-400 ring-1 ring-orange-400"
    : "bg-black/30 text-zinc-100 disabled:text-zinc-500";
  return (
    <>
      <div className="flex items-center justify-between gap-3">
        <span>Show or hide the panel</span>
        <div className="flex items-center gap-2">
          {view !== null && !view.isDefault && !recording && (
            <button type="button" className={quietButtonClass} onClick={() => change(null)}>
              Use {DEFAULT_SHORTCUT_LABEL}
            </button>
          )}
          <button
            type="button"
            aria-label="Change the show or hide shortcut"
            className={`min-w-[7rem] rounded-md px-3 py-1 text-center font-medium ${buttonLook}`}
            disabled={view === null}
            onClick={() => {
              setHint(null);
              setRecording(true);
            }}
          >
            {recording ? "Press the keys…" : (view?.label ?? "…")}
          </button>
        </div>
      </div>
      <p className={`m-0 ${hint ? "text-orange-400" : "text-zinc-400"}`}>{hint ?? HELP}</p>
    </>
  );
}
