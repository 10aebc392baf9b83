// One context: its name, colour and nudge interval, and for every context
// but the default one its hours and a remove button that asks twice.
import { useState } from "../lib/react_hooks.js";
import { colourClass, colourNames } from "../lib/colours.js";
import { recolourContext, removeContext, renameContext, setContextNudge } from "../lib/commands.js";
import { limitedField } from "../lib/limited_field.js";
import { limits } from "../lib/text.js";
import { useSavedText } from "../lib/saved_text.js";
import { inheritLabel } from "./nudges.js";
import { NudgeSelect } from "./NudgeSelect.jsx";
import { ScheduleEditor } from "./ScheduleEditor.jsx";

// The name field keeps what was typed until it is saved (see saved_text.js).
function NameField({ context, attempt }) {
  const { text, setText, saved, saving } = useSavedText(context.name);
  const leave = () => {
    if (text.trim() !== "" && text !== saved) {
      saving(text, attempt(() => renameContext(context.id, text)).then((result) => result.ok));
    } else {
      setText(saved);
    }
  };
  return (
    <input
      aria-label="Context name"
      className="min-w-0 flex-1 rounded-md bg-transparent px-1 py-0.5 text-[14px] font-medium text-zinc-100 focus:bg-black/30"
      value={text}
      {...limitedField(limits.contextName, text, setText)}
      onKeyDown={(event) => {
        if (event.key === "Enter") event.currentTarget.blur();
      }}
      onBlur={leave}
    />
  );
}

function Swatches({ context, attempt }) {
  return (
    <div className="flex items-center gap-1.5">
      {colourNames.map((name) => {
        const current = name === context.colour;
        const look = current ? "ring-2 ring-white ring-offset-2 ring-offset-zinc-900" : "opacity-60 hover:opacity-100";
        return (
          <button
            key={name}
            type="button"
            aria-label={name}
            aria-pressed={current}
            title={name}
            className={`h-4 w-4 rounded-full ${colourClass(name)} ${look}`}
            onClick={() => attempt(() => recolourContext(context.id, name))}
          />
        );
      })}
    </div>
  );
}

function RemoveButton({ contextId, attempt }) {
  const [armed, setArmed] = useState(false);
  return (
    <button
      type="button"
      className="rounded-md bg-red-500/15 px-2 py-1 text-xs text-red-300 hover:bg-red-500/25"
      onClick={() => (armed ? attempt(() => removeContext(contextId)) : setArmed(true))}
      onBlur={() => setArmed(false)}
    >
      {armed ? "Click again to remove; its items move to the default context" : "Remove context"}
    </button>
  );
}

export function ContextCard({ context, defaultNudgeMinutes, attempt }) {
  const isDefault = context.id === null;
  return (
    <div role="group" aria-label={context.name} className="flex flex-col gap-3 rounded-lg border border-white/10 p-3">
      <div className="flex items-center gap-3">
        <NameField context={context} attempt={attempt} />
        <Swatches context={context} attempt={attempt} />
      </div>
      <NudgeSelect
        label="Nudges"
        value={context.nudgeMinutes ?? null}
        inherit={inheritLabel(defaultNudgeMinutes)}
        onChoose={(minutes) => attempt(() => setContextNudge(context.id, minutes))}
      />
      {isDefault ? (
        <p className="m-0 text-zinc-400">This context is active when no other context is scheduled.</p>
      ) : (
        <>
          <ScheduleEditor contextId={context.id} schedule={context.schedule ?? []} attempt={attempt} />
          <div className="flex justify-end">
            <RemoveButton contextId={context.id} attempt={attempt} />
          </div>
        </>
      )}
    </div>
  );
}
