// The account state as the host reports it (`account`'s reply) and the texts
// the account section makes of it.

// What the section holds before the host first answers.
export const signedOutView = Object.freeze({
  signedIn: false,
  email: null,
  syncing: false,
  lastSynced: null,
  problem: null,
  listEmail: null,
});

const isTextOrNull = (value) => value === null || typeof value === "string";
const isTime = (value) => typeof value === "string" && !Number.isNaN(Date.parse(value));

// The view a reply carries, or null when the reply is not one (which counts
// as a failed read).
export function accountViewFrom(reply) {
  if (reply === null || typeof reply !== "object" || Array.isArray(reply)) return null;
  const { signedIn, email, syncing, lastSynced, problem, listEmail } = reply;
  if (typeof signedIn !== "boolean" || typeof syncing !== "boolean") return null;
  if (![email, problem, listEmail].every(isTextOrNull)) return null;
  if (lastSynced !== null && !isTime(lastSynced)) return null;
  return { signedIn, email, syncing, lastSynced, problem, listEmail };
}

// The signed-in status line. `locale` is the user's own when undefined: the
// last sync time is the one time the pages show in the user's locale.
export function syncStatusText(view, locale) {
  if (view.syncing) return "Syncing…";
  if (view.problem) return view.problem;
  if (view.lastSynced) {
    const time = new Intl.DateTimeFormat(locale, { hour: "2-digit", minute: "2-digit" }).format(new Date(view.lastSynced));
    return `Synced at ${time}.`;
  }
  return "Not synced yet.";
}

// The address whose list this computer holds, when the typed address is
// another one (letter case aside); else null.
export function otherListEmail(typed, listEmail) {
  const address = typed.trim().toLowerCase();
  if (address === "" || listEmail === null || listEmail.toLowerCase() === address) return null;
  return listEmail;
}
