// The snooze choices: three presets and a picked moment. The moment the
// sub-panel opened fixes the presets and the earliest moment that may be
// picked, however long it stays open.
import { useMemo, useRef, useState } from "../lib/react_hooks.js";
import { snoozePresets, toLocalInputText } from "../lib/dates.js";
import { pickedMoment } from "./picked.js";

const CHOICE =
  "h-6 rounded-md border border-white/10 bg-zinc-800 px-2 text-[11px] font-medium whitespace-nowrap text-zinc-200 outline-none hover:bg-zinc-700 focus-visible:ring-2 focus-visible:ring-orange-400";

// `snooze(moment)` returns the command's promise.
export function SnoozePanel({ snooze }) {
  const [now] = useState(() => new Date());
  const presets = useMemo(() => snoozePresets(now), [now]);
  const [picking, setPicking] = useState(false);
  const [picked, setPicked] = useState(() => toLocalInputText(presets[1].until));
  const moment = pickedMoment(picked, now);
  const sending = useRef(false);

  const snoozeUntil = (until) => {
    if (sending.current) return;
    sending.current = true;
    snooze(until)
      .catch(() => {})
      .finally(() => {
        sending.current = false;
      });
  };

  const onPickedKey = (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    if (moment) snoozeUntil(moment);
  };

  return (
    <div className="flex flex-col gap-1.5">
      {/* One row where the font allows; a wide font wraps whole buttons. */}
      <div className="flex flex-wrap gap-1 [&>button]:grow">
        {presets.map((preset, index) => (
          <button key={preset.label} type="button" autoFocus={index === 0} className={CHOICE} onClick={() => snoozeUntil(preset.until)}>
            {preset.label}
          </button>
        ))}
        <button type="button" aria-expanded={picking} className={CHOICE} onClick={() => setPicking(!picking)}>
          Pick…
        </button>
      </div>
      {picking && (
        <div className="flex gap-1">
          <input
            type="datetime-local"
            autoFocus
            aria-label="Snooze until"
            value={picked}
            min={toLocalInputText(now)}
            onChange={(event) => setPicked(event.target.value)}
            onKeyDown={onPickedKey}
            className="h-6 min-w-0 flex-1 rounded-md border border-white/10 bg-zinc-800 px-1.5 text-[11px] text-zinc-100 outline-none [color-scheme:dark] focus:border-orange-400/70"
          />
          <button type="button" disabled={!moment} className={`${CHOICE} disabled:opacity-40`} onClick={() => moment && snoozeUntil(moment)}>
            Snooze
          </button>
        </div>
      )}
    </div>
  );
}
