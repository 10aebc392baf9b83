// A context's weekly hours. Edits go to a working copy; a commit sends the
// whole copy, and only while every window in it is valid.
import { useId, useState } from "../lib/react_hooks.js";
import { scheduleContext } from "../lib/commands.js";
import { copyWindows, defaultWindow, describeWindow, endUnreadable, readEndTime, toggleDay, weekDays, windowProblem } from "./schedule.js";
import { fieldClass, quietButtonClass } from "./ui.jsx";

function DayButton({ day, on, onToggle }) {
  const look = on ? "bg-orange-500/80 text-zinc-950" : "bg-white/5 text-zinc-500 hover:text-zinc-300";
  return (
    <button
      type="button"
      aria-label={day.name}
      aria-pressed={on}
      className={`h-6 w-6 rounded text-xs font-medium ${look}`}
      onClick={onToggle}
    >
      {day.letter}
    </button>
  );
}

function TimeField({ label, value, onChange, onBlur }) {
  return (
    <input
      type="time"
      aria-label={label}
      className={fieldClass}
      value={value}
      onChange={(event) => onChange(event.target.value)}
      onBlur={onBlur}
    />
  );
}

// A text field rather than a time field: no engine's time field holds 24:00,
// the end of a day. It shows what is typed, whole; the window gets the time
// that reads as (a 12-hour time too, as the start field beside it may show
// one), or the typed text itself while it reads as no time, so that the
// window has a problem and is never stored with another time. Whenever the
// window's end changes from elsewhere, the field takes it.
function EndTimeField({ value, onChange, onBlur, problemId }) {
  const [typed, setTyped] = useState({ value, text: value });
  let text = typed.text;
  if (typed.value !== value) {
    text = value;
    setTyped({ value, text });
  }
  const unreadable = problemId !== null;
  return (
    <input
      type="text"
      inputMode="numeric"
      aria-label="End time"
      aria-invalid={unreadable}
      aria-describedby={unreadable ? problemId : undefined}
      placeholder="HH:MM"
      size={8}
      className={fieldClass}
      value={text}
      onChange={(event) => {
        const typedText = event.target.value;
        const end = readEndTime(typedText) ?? typedText.trim();
        setTyped({ value: end, text: typedText });
        onChange(end);
      }}
      onBlur={() => {
        // A time typed as 9:30 or 5:30 PM shows as the window holds it.
        if (value !== "") setTyped({ value, text: value });
        onBlur();
      }}
    />
  );
}

// One window: `onEdit` changes the working copy only, `onCommitWith` changes
// it and commits, `onCommit` commits it as it stands.
function WindowBlock({ window, onEdit, onCommitWith, onCommit, onRemove }) {
  const problem = windowProblem(window);
  const lineId = useId();
  return (
    <div className="flex flex-col gap-1.5 rounded-md bg-black/25 p-2">
      <div className="flex flex-wrap items-center gap-2">
        <div className="flex gap-1">
          {weekDays.map((day) => (
            <DayButton
              key={day.day}
              day={day}
              on={window.days.includes(day.day)}
              onToggle={() => onCommitWith({ ...window, days: toggleDay(window.days, day.day) })}
            />
          ))}
        </div>
        <div className="flex flex-1 items-center gap-2">
          <TimeField label="Start time" value={window.start} onChange={(start) => onEdit({ ...window, start })} onBlur={onCommit} />
          <span className="text-zinc-400">to</span>
          <EndTimeField
            value={window.end}
            onChange={(end) => onEdit({ ...window, end })}
            onBlur={onCommit}
            problemId={endUnreadable(window) ? lineId : null}
          />
          <button type="button" aria-label="Remove these hours" className={`${quietButtonClass} ml-auto`} onClick={onRemove}>
            ×
          </button>
        </div>
      </div>
      <p id={lineId} className={`m-0 text-xs ${problem ? "text-amber-400" : "text-zinc-400"}`}>{problem ?? describeWindow(window)}</p>
    </div>
  );
}

const windowsKey = (windows) => JSON.stringify(copyWindows(windows));

export function ScheduleEditor({ contextId, schedule, attempt }) {
  // The working copy follows the stored schedule whenever that changes, and
  // otherwise keeps the user's edits across snapshot re-reads. One of the
  // page's own commits coming back (`sent`, oldest first) is no change of
  // that kind: it keeps the edits made while the commits were on their way.
  const storedKey = windowsKey(schedule);
  const [copy, setCopy] = useState(() => ({ key: storedKey, windows: copyWindows(schedule), sent: [] }));
  let windows = copy.windows;
  if (copy.key !== storedKey) {
    const own = copy.sent.indexOf(storedKey);
    if (own < 0) windows = copyWindows(schedule);
    setCopy({ key: storedKey, windows, sent: own < 0 ? [] : copy.sent.slice(own + 1) });
  }

  const edit = (next) => setCopy((current) => ({ ...current, key: storedKey, windows: next }));
  const commit = (next) => {
    if (next.some((window) => windowProblem(window) !== null)) return edit(next);
    setCopy((current) => ({ key: storedKey, windows: next, sent: [...current.sent, windowsKey(next)] }));
    attempt(() => scheduleContext(contextId, next));
  };
  const replaced = (index, window) => windows.map((w, i) => (i === index ? window : w));

  return (
    <div className="flex flex-col gap-2">
      <h3 className="m-0 text-xs font-medium text-zinc-400">Active during</h3>
      {windows.length === 0 && (
        <p className="m-0 text-zinc-400">This context has no hours. It is active only when you switch to it in the panel.</p>
      )}
      {windows.map((window, index) => (
        <WindowBlock
          // Blocks are positions in the list: a block keeps its fields while its window is edited.
          key={index}
          window={window}
          onEdit={(next) => edit(replaced(index, next))}
          onCommitWith={(next) => commit(replaced(index, next))}
          onCommit={() => commit(windows)}
          onRemove={() => commit(windows.filter((_, i) => i !== index))}
        />
      ))}
      <div>
        <button type="button" className={quietButtonClass} onClick={() => commit([...windows, copyWindows([defaultWindow])[0]])}>
          Add hours
        </button>
      </div>
    </div>
  );
}
