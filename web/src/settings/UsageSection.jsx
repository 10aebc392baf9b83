// Whether anonymous usage events are sent. The setting lives outside the
// snapshot: the section reads it once and shows a change once accepted.
import { useEffect, useState } from "../lib/react_hooks.js";
import { setUsageSharing, usageSharing } from "./host.js";
import { DEVICE } from "./texts.js";
import { greyTextClass, TickRow } from "./ui.jsx";

export function UsageSection({ attempt }) {
  // null until the host answers, and after a failed read: the box is then
  // unticked and cannot be changed.
  const [share, setShare] = useState(null);
  useEffect(() => {
    let mounted = true;
    usageSharing().then(
      (reply) => {
        if (mounted && typeof reply === "boolean") setShare(reply);
      },
      () => {},
    );
    return () => {
      mounted = false;
    };
  }, []);

  const change = async (next) => {
    const outcome = await attempt(() => setUsageSharing(next));
    if (outcome.ok) setShare(next);
  };
  return (
    <>
      <TickRow label="Share anonymous usage" checked={share === true} disabled={share === null} onChange={change} />
      <p className={greyTextClass}>
        Each event holds what happened, the app's version, and your {DEVICE}'s language and screen size, and never
        anything that you type.
      </p>
    </>
  );
}
