// The wheel itself: a small ring on the centre, the seven round buttons on
// the half ring, and the pointed entry's label. The buttons take no clicks
// of their own: the page decides by the click's sector.
import { CheckIcon, ClockIcon, DoneIcon, ListIcon, NoteIcon, PlusIcon, ToTopIcon } from "../lib/icons.jsx";
import { ENTRIES, isAvailable } from "./entries.js";
import { BUTTON_SIZE, entryCentre, labelTop } from "./geometry.js";

const ICONS = [NoteIcon, ClockIcon, PlusIcon, ToTopIcon, ListIcon, DoneIcon, CheckIcon];

const RING_SIZE = 12;

function buttonClass(highlighted, available) {
  const look = highlighted
    ? "border-orange-300 bg-orange-500 text-zinc-950"
    : "border-white/15 bg-zinc-900/95 text-zinc-300";
  return `wheel-pop absolute flex items-center justify-center rounded-full border shadow-lg outline-none focus-visible:ring-2 focus-visible:ring-orange-400 ${look} ${available ? "" : "opacity-40"}`;
}

export function WheelRing({ centre, up, item, pointed }) {
  return (
    <>
      <div
        className="pointer-events-none absolute rounded-full border border-orange-400/70"
        style={{ left: centre.x - RING_SIZE / 2, top: centre.y - RING_SIZE / 2, width: RING_SIZE, height: RING_SIZE }}
      />
      {ENTRIES.map((entry, position) => {
        const Icon = ICONS[position];
        const available = isAvailable(position, item);
        const at = entryCentre(position, centre, up);
        return (
          <button
            key={entry.label}
            type="button"
            data-entry={position}
            aria-label={entry.label}
            aria-disabled={available ? undefined : "true"}
            className={buttonClass(available && pointed === position, available)}
            style={{ left: at.x - BUTTON_SIZE / 2, top: at.y - BUTTON_SIZE / 2, width: BUTTON_SIZE, height: BUTTON_SIZE }}
          >
            <Icon className="size-4" />
          </button>
        );
      })}
      {pointed !== null && (
        <div
          role="status"
          className="pointer-events-none absolute -translate-x-1/2 rounded-full bg-zinc-800 px-2 py-0.5 text-[11px] leading-[14px] font-medium whitespace-nowrap text-zinc-100 shadow-md ring-1 ring-white/10"
          style={{ left: centre.x, top: labelTop(centre, up) }}
        >
          {ENTRIES[pointed].label}
        </div>
      )}
    </>
  );
}
