// A sub-panel's text field: takes the focus when it appears, stops at the
// host's limit, and sends its text on Enter. The text stays until the
// command succeeds, so nothing typed is lost to a refusal.
import { useRef, useState } from "../lib/react_hooks.js";
import { limitedField } from "../lib/limited_field.js";

export function TextEntry({ placeholder, limit, send }) {
  const [text, setText] = useState("");
  const sending = useRef(false);

  const onKeyDown = (event) => {
    if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
    event.preventDefault();
    if (sending.current || text.trim() === "") return;
    sending.current = true;
    send(text)
      .then(() => setText(""), () => {})
      .finally(() => {
        sending.current = false;
      });
  };

  return (
    <input
      type="text"
      autoFocus
      value={text}
      placeholder={placeholder}
      aria-label={placeholder}
      {...limitedField(limit, text, setText)}
      onKeyDown={onKeyDown}
      className="h-7 w-full rounded-md border border-white/10 bg-zinc-800 px-2 text-xs text-zinc-100 outline-none placeholder:text-zinc-500 focus:border-orange-400/70"
    />
  );
}
