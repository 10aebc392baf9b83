// Typing into a controlled field as React sees it: the value set past
// React's own tracking, then the input event.
import { act } from "react";

export function typeInto(field, text) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  act(() => {
    setter.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
