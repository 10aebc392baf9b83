// The panel at rest without pins: a small dot in the active context's colour.
import { colourClass } from "../lib/colours.js";

export function MinimalDot({ count, colour }) {
  const inner = count > 0 ? colourClass(colour) : "bg-zinc-500";
  return (
    <div className="flex h-full w-full items-center justify-center">
      <div
        title={`${count} open`}
        data-items={count}
        className="flex h-[22px] w-[22px] items-center justify-center rounded-full bg-zinc-900/90 ring-1 ring-white/15"
      >
        <span className={`h-2.5 w-2.5 rounded-full ${inner}`} />
      </div>
    </div>
  );
}
