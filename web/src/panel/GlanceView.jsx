// The glance: the pinned items (or the first item) with their next actions,
// and the add field while the pointer is over the panel or a field is in use.
import { nextAction } from "../lib/actions.js";
import { colourClass } from "../lib/colours.js";
import { CheckIcon, ChevronIcon } from "../lib/icons.jsx";
import { AddField, ContextDot, IconButton, NextActionLine, UndoLine, WheelSpot } from "./controls.jsx";
import { hasCaption } from "./panel_state.js";
import { startWindowDrag } from "./window_drag.js";

const ShowMoreButton = ({ onShowMore }) => (
  <IconButton label="Show top 10" onClick={onShowMore}>
    <ChevronIcon className="h-4 w-4" />
  </IconButton>
);

function EmptyLine({ context, banner, onShowMore }) {
  return (
    <li className="flex h-7 items-center gap-1">
      <span className="mx-1 flex">
        <ContextDot swatch={colourClass(context?.colour)} title={context?.name} />
      </span>
      <span className="flex min-w-0 flex-1 text-sm">
        {banner ?? <span className="truncate text-zinc-500">Nothing on your list</span>}
      </span>
      <ShowMoreButton onShowMore={onShowMore} />
    </li>
  );
}

function GlanceRow({ item, index, context, banner, offerRow, showsAddField, onComplete, onActionDone, onShowMore }) {
  const captioned = hasCaption(item, index, banner !== null);
  const next = nextAction(item);
  return (
    <li className="flex items-start gap-1">
      <span className="flex h-7 w-4 shrink-0 items-center justify-center">
        <ContextDot swatch={colourClass(context?.colour)} title={context?.name} />
      </span>
      {captioned ? (
        <div className="flex min-w-0 flex-1 flex-col">
          <span
            title={item.title}
            className="h-4 truncate text-[10.5px] font-medium uppercase leading-4 tracking-[0.06em] text-zinc-500"
          >
            {item.title}
          </span>
          <div className="flex h-7 items-center">
            <NextActionLine actions={item.actions} next={next} onDone={() => onActionDone(item.id, next.id)} large />
          </div>
        </div>
      ) : (
        <div className="flex h-7 min-w-0 flex-1 items-center text-sm">
          {(index === 0 && banner) || (
            <span title={item.title} className="truncate font-medium text-zinc-50">
              {item.title}
            </span>
          )}
        </div>
      )}
      <div className="flex h-7 shrink-0 items-center self-end">
        {showsAddField && !offerRow && <WheelSpot id={item.id} />}
        {!offerRow && (
          <IconButton label="Complete" onClick={() => onComplete(item.id)}>
            <CheckIcon className="h-4 w-4" />
          </IconButton>
        )}
        {index === 0 ? <ShowMoreButton onShowMore={onShowMore} /> : <span className="w-7 shrink-0" />}
      </div>
    </li>
  );
}

// `notice` and `offer` come from the page; the offer counts only while no
// notice shows.
export function GlanceView({
  rows,
  context,
  notice,
  offer,
  onUndo,
  onComplete,
  onActionDone,
  onShowMore,
  onAdd,
  onEditing,
  showsAddField,
  growsUp,
}) {
  const shownOffer = notice === null ? offer : null;
  const banner =
    notice !== null ? <span className="truncate text-zinc-300">{notice}</span> : shownOffer && <UndoLine title={shownOffer.title} onUndo={onUndo} />;
  const list = (
    <ul className="item-rules flex flex-col gap-[13px]" style={{ "--item-gap": "13px" }}>
      {rows.length === 0 ? (
        <EmptyLine context={context} banner={banner || null} onShowMore={onShowMore} />
      ) : (
        rows.map((item, index) => (
          <GlanceRow
            key={item.id}
            item={item}
            index={index}
            context={context}
            banner={banner || null}
            offerRow={index === 0 && Boolean(shownOffer)}
            showsAddField={showsAddField}
            onComplete={onComplete}
            onActionDone={onActionDone}
            onShowMore={onShowMore}
          />
        ))
      )}
    </ul>
  );
  const add = (
    <div hidden={!showsAddField}>
      <AddField onAdd={onAdd} onEditing={onEditing} />
    </div>
  );
  return (
    <div
      onMouseDown={startWindowDrag}
      className={`flex h-full flex-col gap-2 p-2.5 ${growsUp ? "justify-end" : ""}`}
    >
      {growsUp ? add : list}
      {growsUp ? list : add}
    </div>
  );
}
