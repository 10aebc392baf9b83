// A sub-panel in place of the wheel: the item's title, then the content of
// the entry that opened it. `run` sends a command; for the sub-panels whose
// command ends the wheel, `finish` sends it and closes on success.
import { nextAction } from "../lib/actions.js";
import { addAction, addNextAction, addNote, makeNextAction, snoozeItem } from "../lib/commands.js";
import { limits } from "../lib/text.js";
import { ENTRIES, openActions } from "./entries.js";
import { subPanelEdge, subPanelLeft } from "./geometry.js";
import { NotesList, OpenActionsList } from "./lists.jsx";
import { SnoozePanel } from "./SnoozePanel.jsx";
import { TextEntry } from "./TextEntry.jsx";

function Content({ kind, item, finish }) {
  const id = item.id;
  switch (kind) {
    case "note":
      return (
        <>
          <NotesList notes={item.notes} />
          <TextEntry placeholder="Add a note…" limit={limits.note} send={(text) => addNote(id, text)} />
        </>
      );
    case "action":
      return (
        <>
          <TextEntry placeholder="Add an action…" limit={limits.nextAction} send={(text) => addAction(id, text)} />
          <div className="mt-1.5">
            <OpenActionsList actions={openActions(item)} next={nextAction(item)} />
          </div>
        </>
      );
    case "next":
      return (
        <TextEntry
          placeholder="New next action…"
          limit={limits.nextAction}
          send={(text) => finish(addNextAction(id, text))}
        />
      );
    case "choose":
      return (
        <OpenActionsList
          actions={openActions(item)}
          next={nextAction(item)}
          onChoose={(action) => finish(makeNextAction(id, action.id)).catch(() => {})}
        />
      );
    case "snooze":
      return <SnoozePanel snooze={(until) => finish(snoozeItem(id, until))} />;
    default:
      return null;
  }
}

const titleOf = (kind) => ENTRIES.find((entry) => entry.subPanel === kind)?.label;

export function SubPanel({ kind, item, centre, up, finish }) {
  const place = { left: subPanelLeft(centre.x, window.innerWidth), ...subPanelEdge(centre.y, up, window.innerHeight) };
  return (
    <div
      role="dialog"
      aria-label={titleOf(kind)}
      className="absolute w-[260px] rounded-xl border border-white/10 bg-zinc-900/95 p-2 shadow-2xl"
      style={place}
    >
      <p className="m-0 mb-1.5 truncate text-[11px] text-zinc-400">{item.title}</p>
      <Content kind={kind} item={item} finish={finish} />
    </div>
  );
}
