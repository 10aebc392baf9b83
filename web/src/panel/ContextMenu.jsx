// The context menu at the left of the top-ten header: shows the active
// context and switches it.
import { useEffect, useRef, useState } from "../lib/react_hooks.js";
import { colourClass } from "../lib/colours.js";
import { CheckIcon, ChevronIcon } from "../lib/icons.jsx";
import { ContextDot, FOCUS_RING } from "./controls.jsx";

const ENTRY = `flex w-full items-center gap-2 px-3 py-1.5 text-left hover:bg-white/10 ${FOCUS_RING}`;

// Closes the menu on a press outside `areas`.
function useOutsidePress(open, areas, close) {
  useEffect(() => {
    if (!open) return undefined;
    const onPress = (event) => {
      if (!areas.some((area) => area.current?.contains(event.target))) close();
    };
    document.addEventListener("mousedown", onPress, true);
    return () => document.removeEventListener("mousedown", onPress, true);
  }, [open, areas, close]);
}

export function ContextMenu({ contexts, activeContextId, switchedByHand, ops }) {
  const [open, setOpen] = useState(false);
  const button = useRef(null);
  const menu = useRef(null);
  const areas = useRef([button, menu]).current;
  const close = useRef(() => setOpen(false)).current;
  useOutsidePress(open, areas, close);

  const active = contexts.find((context) => context.id === activeContextId);
  const choose = (run) => () => {
    setOpen(false);
    run();
  };
  const onKeyDown = (event) => {
    if (event.key === "Escape") setOpen(false);
  };
  return (
    <div className="relative shrink-0" onKeyDown={onKeyDown}>
      <button
        ref={button}
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        className={`flex items-center gap-1.5 rounded-md px-1.5 py-0.5 text-xs font-medium uppercase tracking-wide text-zinc-300 hover:bg-white/10 ${FOCUS_RING}`}
      >
        <ContextDot swatch={colourClass(active?.colour)} />
        <span className="max-w-[10rem] truncate">{active ? active.name : "Home"}</span>
        <ChevronIcon className="h-3 w-3 text-zinc-500" />
      </button>
      {open && (
        <div
          ref={menu}
          role="menu"
          className="absolute left-0 top-7 z-20 w-56 rounded-lg border border-white/10 bg-zinc-800 py-1 text-[13px] shadow-[0_20px_25px_-5px_rgb(0_0_0/0.1),0_8px_10px_-6px_rgb(0_0_0/0.1)]"
        >
          {contexts.map((context) => (
            <button
              key={context.id ?? ""}
              type="button"
              role="menuitem"
              onClick={choose(() => ops.switchContext(context.id ?? null))}
              className={`${ENTRY} text-zinc-100`}
            >
              <ContextDot swatch={colourClass(context.colour)} />
              <span className="min-w-0 flex-1 truncate">{context.name}</span>
              {context.id === activeContextId && <CheckIcon className="h-3.5 w-3.5 text-zinc-400" />}
            </button>
          ))}
          <div className="my-1 h-px bg-white/10" />
          {switchedByHand && (
            <button type="button" role="menuitem" onClick={choose(ops.followSchedule)} className={`${ENTRY} text-zinc-300`}>
              Follow the schedule
            </button>
          )}
          <button type="button" role="menuitem" onClick={choose(ops.openSettings)} className={`${ENTRY} text-zinc-300`}>
            Manage contexts…
          </button>
        </div>
      )}
    </div>
  );
}
