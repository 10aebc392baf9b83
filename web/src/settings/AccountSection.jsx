// Sign-in to sync by an e-mailed link or a pasted code, whom this computer
// is signed in as, how the last sync went, and signing out. The host does
// the account work; the section sends the commands and shows the account
// state that the host reports, with its own error line.
import { useEffect, useState } from "../lib/react_hooks.js";
import { listen } from "../lib/events.js";
import { accountViewFrom, otherListEmail, signedOutView, syncStatusText } from "./account.js";
import { account, requestSignInLink, signInWithCode, signOut } from "./host.js";
import { DEVICE, rejectionText } from "./texts.js";
import { ErrorNote, fieldClass, greyTextClass, mainButtonClass, quietButtonClass } from "./ui.jsx";

export const ACCOUNT_CHANGED = "account-changed";

// The host's account view, read at start and on every "account-changed". A
// failed or malformed read leaves the view as it was. Replies may come back
// in any order: only the latest read's counts, since an earlier one was
// built before a change that came after it.
function useAccountView() {
  const [view, setView] = useState(signedOutView);
  useEffect(() => {
    let mounted = true;
    let latestRead = 0;
    const read = () => {
      const thisRead = ++latestRead;
      account().then(
        (reply) => {
          const next = accountViewFrom(reply);
          if (mounted && thisRead === latestRead && next !== null) setView(next);
        },
        () => {},
      );
    };
    const subscription = listen(ACCOUNT_CHANGED, read);
    subscription.catch(() => {});
    read();
    return () => {
      mounted = false;
      subscription.then((unsubscribe) => unsubscribe(), () => {});
    };
  }, []);
  return view;
}

function SignedIn({ view, onSignOut }) {
  return (
    <>
      <p className="m-0">
        Signed in as <span className="font-medium text-white">{view.email ?? "an unknown address"}</span>.
      </p>
      <p className={greyTextClass}>{syncStatusText(view)}</p>
      <div>
        <button type="button" className={quietButtonClass} onClick={onSignOut}>
          Sign out
        </button>
      </div>
    </>
  );
}

function LinkSent({ address, code, setCode, busy, onSignIn, onForget }) {
  return (
    <>
      <p className="m-0">
        Tovlane sent a sign-in link to <span className="font-medium">{address}</span>. Open the link on this {DEVICE}.
      </p>
      <form
        className="flex flex-col gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          onSignIn();
        }}
      >
        <p className={greyTextClass}>If Tovlane does not open, paste the code from the sign-in page.</p>
        <div className="flex gap-2">
          <input
            aria-label="Sign-in code"
            className={`${fieldClass} min-w-0 flex-1`}
            placeholder="Sign-in code"
            autoComplete="off"
            spellCheck={false}
            value={code}
            onChange={(event) => setCode(event.target.value)}
          />
          <button type="submit" className={mainButtonClass} disabled={busy}>
            Sign in
          </button>
        </div>
      </form>
      <div>
        <button type="button" className={quietButtonClass} onClick={onForget}>
          Use another email address
        </button>
      </div>
    </>
  );
}

function SignedOut({ email, setEmail, listEmail, busy, onRequest }) {
  const other = otherListEmail(email, listEmail);
  return (
    <>
      <p className="m-0">Sign in to sync this list with your other devices.</p>
      <form
        className="flex gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          onRequest();
        }}
      >
        <input
          type="email"
          aria-label="Email address"
          className={`${fieldClass} min-w-0 flex-1`}
          placeholder="Email address"
          autoComplete="email"
          value={email}
          onChange={(event) => setEmail(event.target.value)}
        />
        <button type="submit" className={mainButtonClass} disabled={busy}>
          Email me a sign-in link
        </button>
      </form>
      {other !== null && (
        <p className="m-0 rounded-md bg-amber-500/10 px-3 py-2 text-amber-300">
          This {DEVICE} holds the list for <span className="font-medium">{other}</span>. If you sign in to another
          account, Tovlane saves a copy of that list in a backup file and then shows the other account's list. Changes
          that have not synced stay only in the backup.
        </p>
      )}
    </>
  );
}

export function AccountSection() {
  const view = useAccountView();
  const [email, setEmail] = useState("");
  const [remembered, setRemembered] = useState(null);
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(null);

  // Runs one account command: busy while it runs, its rejection in the
  // section's error line. Resolves to whether it succeeded.
  const runAccountCommand = async (run) => {
    setBusy(true);
    setError(null);
    try {
      await run();
      return true;
    } catch (reason) {
      setError(rejectionText(reason));
      return false;
    } finally {
      setBusy(false);
    }
  };

  const requestLink = async () => {
    if (email.trim() === "") return;
    if (await runAccountCommand(() => requestSignInLink(email))) setRemembered(email.trim());
  };
  const signIn = async () => {
    if (code.trim() === "") return;
    if (await runAccountCommand(() => signInWithCode(code))) {
      setCode("");
      setRemembered(null);
    }
  };

  let body;
  if (view.signedIn) {
    body = <SignedIn view={view} onSignOut={() => runAccountCommand(signOut)} />;
  } else if (remembered !== null) {
    body = (
      <LinkSent
        address={remembered}
        code={code}
        setCode={setCode}
        busy={busy}
        onSignIn={signIn}
        onForget={() => setRemembered(null)}
      />
    );
  } else {
    body = <SignedOut email={email} setEmail={setEmail} listEmail={view.listEmail} busy={busy} onRequest={requestLink} />;
  }
  return (
    <>
      <ErrorNote text={error ?? (view.signedIn ? null : view.problem)} />
      {body}
    </>
  );
}
