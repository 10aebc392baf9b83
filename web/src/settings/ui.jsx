// The settings page's building blocks: sections, the error note and the
// looks of its fields and buttons. Every control's orange focus ring comes
// from the settings style sheet.
import { useId } from "../lib/react_hooks.js";
import { ErrorBoundary } from "../lib/page.jsx";

export const fieldClass = "rounded-md bg-black/30 px-2 py-1 text-zinc-100 ring-1 ring-white/10 placeholder:text-zinc-500";
export const mainButtonClass =
  "rounded-md bg-orange-500/80 px-3 py-1 font-medium text-zinc-950 hover:bg-orange-500 disabled:cursor-not-allowed disabled:opacity-50";
export const quietButtonClass = "rounded-md px-2 py-1 text-zinc-300 hover:bg-white/10 disabled:opacity-50";
export const greyTextClass = "m-0 text-zinc-400";

// A headed block of the page. A block that fails to draw shows a note in
// its place and leaves the other blocks working.
export function Section({ heading, children }) {
  const headingId = useId();
  return (
    <section aria-labelledby={headingId} className="flex flex-col gap-3">
      <h2 id={headingId} className="m-0 text-[15px] font-semibold text-zinc-100">
        {heading}
      </h2>
      <ErrorBoundary message="Tovlane could not show this section.">{children}</ErrorBoundary>
    </section>
  );
}

// A failed command's text, in a red-tinted box.
export function ErrorNote({ text }) {
  if (!text) return null;
  return (
    <p role="alert" className="m-0 rounded-md bg-red-500/15 px-3 py-2 text-red-300">
      {text}
    </p>
  );
}

// A tick box with its label on the left, as one row.
export function TickRow({ label, checked, disabled = false, onChange }) {
  return (
    <label className="flex items-center justify-between gap-3">
      <span>{label}</span>
      <input
        type="checkbox"
        className="h-4 w-4 accent-orange-500"
        checked={checked}
        disabled={disabled}
        onChange={(event) => onChange(event.target.checked)}
      />
    </label>
  );
}
