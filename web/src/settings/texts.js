// The one word for the machine the app runs on, in every page text that
// names it.
export const DEVICE = "computer";

// The text of a failed command: the host rejects with plain text.
export function rejectionText(reason) {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}
