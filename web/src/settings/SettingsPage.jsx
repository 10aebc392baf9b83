// The settings window: one centred column of sections under the active
// context's line and the page's error note.
import { useCallback, useState } from "../lib/react_hooks.js";
import { colourClass } from "../lib/colours.js";
import { followSchedule } from "../lib/commands.js";
import { activeContextView, useSnapshot } from "../lib/snapshot.js";
import { AccountSection } from "./AccountSection.jsx";
import { Contexts, Export, NewItems, Nudges } from "./ListSections.jsx";
import { ShortcutSection } from "./ShortcutSection.jsx";
import { rejectionText } from "./texts.js";
import { ErrorNote, quietButtonClass, Section } from "./ui.jsx";
import { UsageSection } from "./UsageSection.jsx";

function ActiveContextLine({ snapshot, attempt }) {
  const active = activeContextView(snapshot);
  return (
    <div className="flex items-center gap-2 rounded-lg bg-white/5 px-3 py-2">
      <span aria-hidden="true" className={`h-2.5 w-2.5 shrink-0 rounded-full ${colourClass(active?.colour)}`} />
      <p className="m-0 flex-1">
        <span className="font-medium">{active?.name ?? "…"}</span> is active.
      </p>
      {snapshot.switchedByHand && (
        <button type="button" className={quietButtonClass} onClick={() => attempt(followSchedule)}>
          Follow the schedule
        </button>
      )}
    </div>
  );
}

// `attempt(run)`: clears the error note, runs the command and waits for it;
// a rejection's text becomes the note. Resolves to {ok, value}.
function useAttempt() {
  const [error, setError] = useState(null);
  const attempt = useCallback(async (run) => {
    setError(null);
    try {
      return { ok: true, value: await run() };
    } catch (reason) {
      setError(rejectionText(reason));
      return { ok: false };
    }
  }, []);
  return { error, attempt };
}

export function SettingsPage() {
  const { snapshot } = useSnapshot();
  const { error, attempt } = useAttempt();
  return (
    <main className="mx-auto flex max-w-[36rem] flex-col gap-6 p-6 text-[13px] text-zinc-200">
      <ActiveContextLine snapshot={snapshot} attempt={attempt} />
      <ErrorNote text={error} />
      <Section heading="Account">
        <AccountSection />
      </Section>
      <Section heading="Contexts">
        <Contexts snapshot={snapshot} attempt={attempt} />
      </Section>
      <Section heading="Nudges">
        <Nudges snapshot={snapshot} attempt={attempt} />
      </Section>
      <Section heading="New items">
        <NewItems snapshot={snapshot} attempt={attempt} />
      </Section>
      <Section heading="Shortcut">
        <ShortcutSection attempt={attempt} />
      </Section>
      <Section heading="Export">
        <Export attempt={attempt} />
      </Section>
      <Section heading="Anonymous usage">
        <UsageSection attempt={attempt} />
      </Section>
    </main>
  );
}
