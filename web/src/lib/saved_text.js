// A field over a text the host keeps (a next action's text, a context's
// name): what the user types, what the host last agreed to, and the way
// back to it.
//
// The list's update for a save arrives a round trip after the save is sent.
// `saved` is therefore the newer of what this field sent and what the list
// last said, so Escape or an emptied field never puts back a text older than
// the one just saved; a refused save falls back to the list's. An update
// from the list replaces the field's text in the same render, and only while
// the field holds nothing unsaved: typing is never overwritten, and no
// handler ever sees the new text beside the old.
import { useRef, useState } from "./react_hooks.js";

export function useSavedText(listText) {
  const [text, setText] = useState(listText);
  const [saved, setSaved] = useState(listText);
  const [seen, setSeen] = useState(listText);
  const listed = useRef(listText);
  listed.current = listText;
  if (listText !== seen) {
    setSeen(listText);
    setSaved(listText);
    if (text === saved) setText(listText);
  }
  return {
    text,
    setText,
    saved,
    // `sent` is on its way; `done` resolves to whether the host took it.
    saving: (sent, done) => {
      setSaved(sent);
      done.then((taken) => {
        if (!taken) setSaved((current) => (current === sent ? listed.current : current));
      });
    },
  };
}
