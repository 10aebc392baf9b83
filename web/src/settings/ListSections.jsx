// The sections that show and change list settings: contexts, nudges, where
// new items go, and the export. Each control goes through `attempt`.
import { useRef, useState } from "../lib/react_hooks.js";
import { createContext, setNewItems, setNudgeInterval, setNudgeSound } from "../lib/commands.js";
import { limitedField } from "../lib/limited_field.js";
import { limits } from "../lib/text.js";
import { ContextCard } from "./ContextCard.jsx";
import { exportList } from "./host.js";
import { NudgeSelect } from "./NudgeSelect.jsx";
import { fieldClass, greyTextClass, mainButtonClass, quietButtonClass, TickRow } from "./ui.jsx";

function NewContextField({ attempt }) {
  const [name, setName] = useState("");
  const submit = (event) => {
    event.preventDefault();
    if (name.trim() === "") return;
    attempt(() => createContext(name));
    // Emptied whatever the host answers: a refusal shows in the error note.
    setName("");
  };
  return (
    <form className="flex gap-2" onSubmit={submit}>
      <input
        aria-label="New context"
        className={`${fieldClass} min-w-0 flex-1`}
        placeholder="New context, such as Work"
        value={name}
        {...limitedField(limits.contextName, name, setName)}
      />
      <button type="submit" className={mainButtonClass}>
        Add
      </button>
    </form>
  );
}

export function Contexts({ snapshot, attempt }) {
  return (
    <>
      {snapshot.contexts.map((context) => (
        <ContextCard
          key={context.id ?? "default"}
          context={context}
          defaultNudgeMinutes={snapshot.defaultNudgeMinutes}
          attempt={attempt}
        />
      ))}
      <NewContextField attempt={attempt} />
    </>
  );
}

export function Nudges({ snapshot, attempt }) {
  return (
    <>
      <NudgeSelect
        label="Default interval"
        value={snapshot.defaultNudgeMinutes}
        onChoose={(minutes) => attempt(() => setNudgeInterval(minutes))}
      />
      <TickRow label="Play a sound" checked={snapshot.nudgeSound} onChange={(sound) => attempt(() => setNudgeSound(sound))} />
    </>
  );
}

export function NewItems({ snapshot, attempt }) {
  const { newItems } = snapshot;
  // Both fields are always sent. Until the snapshot moves on, the last
  // change sent is what the next one keeps: a second change made before the
  // re-read arrives must not send the first one's field back as it was.
  const storedKey = JSON.stringify(newItems);
  const lastSent = useRef(null);
  const change = async (settings) => {
    const base = lastSent.current?.over === storedKey ? lastSent.current.value : newItems;
    const sent = { over: storedKey, value: { placement: base.placement, pinned: base.pinned, ...settings } };
    lastSent.current = sent;
    const result = await attempt(() => setNewItems(sent.value));
    if (!result.ok && lastSent.current === sent) lastSent.current = null;
  };
  return (
    <>
      <label className="flex items-center justify-between gap-3">
        <span>Add to the</span>
        <select className={fieldClass} value={newItems.placement} onChange={(event) => change({ placement: event.target.value })}>
          <option value="top">Top of the list</option>
          <option value="bottom">Bottom of the list</option>
        </select>
      </label>
      <TickRow label="Pin them" checked={newItems.pinned} onChange={(pinned) => change({ pinned })} />
      <p className={greyTextClass}>These apply on this device only.</p>
    </>
  );
}

export function Export({ attempt }) {
  return (
    <>
      <div>
        <button type="button" className={quietButtonClass} onClick={() => attempt(exportList)}>
          Export list…
        </button>
      </div>
      <p className={greyTextClass}>Tovlane saves the whole list as a markdown file, with its notes and next actions.</p>
    </>
  );
}
