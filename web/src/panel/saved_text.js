// A field over a text the host keeps (a next action's text): what the user
// types, what the host last agreed to, and the way back to it.
//
// The list's update for a save arrives a round trip after the save is sent.
// `saved` is therefore the newer of what this field sent and what the list
// last said, so Escape or an emptied field never puts back a text older than
// the one just saved. An update from the list replaces the field's text in
// the same render, and only while the field holds nothing unsaved: typing is
// never overwritten, and no handler ever sees the new text beside the old.
import { useState } from "../lib/react_hooks.js";

export function useSavedText(listText) {
  const [text, setText] = useState(listText);
  const [saved, setSaved] = useState(listText);
  const [seen, setSeen] = useState(listText);
  if (listText !== seen) {
    setSeen(listText);
    setSaved(listText);
    if (text === saved) setText(listText);
  }
  return {
    text,
    setText,
    saved,
    // Records `sent` as saved: the list will say so once its update arrives.
    markSaved: (sent) => setSaved(sent),
  };
}
