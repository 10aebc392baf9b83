// The offer to undo a completion: one item at a time, for six seconds.
import { useEffect, useRef, useState } from "../lib/react_hooks.js";
import { reopenItem } from "../lib/commands.js";

export const UNDO_MS = 6000;

export class UndoOffer {
  // publish(offer or null) tells the page; reopen(id) sends the reopen.
  constructor(publish, reopen = reopenItem) {
    this.publish = publish;
    this.reopen = reopen;
    this.current = null;
    this.timer = null;
  }

  offer(offer) {
    this.cancelTimer();
    this.current = { id: offer.id, title: offer.title };
    this.timer = setTimeout(() => this.clear(), UNDO_MS);
    this.publish(this.current);
  }

  take() {
    if (this.current === null) return;
    const { id } = this.current;
    this.clear();
    this.reopen(id).catch(() => {});
  }

  withdraw(id) {
    if (this.current?.id === id) this.clear();
  }

  dispose() {
    this.cancelTimer();
  }

  clear() {
    this.cancelTimer();
    this.current = null;
    this.publish(null);
  }

  cancelTimer() {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}

// {offered, controller}: one controller for the life of the page.
export function useUndoOffer() {
  const [offered, setOffered] = useState(null);
  const controller = useRef(null);
  controller.current ??= new UndoOffer(setOffered);
  useEffect(() => () => controller.current.dispose(), []);
  return { offered, controller: controller.current };
}

// Whether focus sits where typing goes: Ctrl+Z there is the field's own undo.
export function isTypingTarget(element) {
  if (!element || element.nodeType !== 1) return false;
  if (element.isContentEditable) return true;
  const tag = element.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT";
}

// Ctrl+Z alone (no Shift, Alt or Super): Super is left to the desktop.
export const isUndoKey = (event) =>
  (event.key === "z" || event.key === "Z") && event.ctrlKey && !event.shiftKey && !event.altKey && !event.metaKey;
