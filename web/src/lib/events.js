// Host events the pages share, and the one event that travels between pages.
import { emit, listen } from "./ipc.js";

export const ITEMS_CHANGED = "items-changed";
export const ITEM_COMPLETED = "item-completed";

export { listen };

// Tells every window that an item was completed ({id, title}).
export const emitItemCompleted = (payload) => emit(ITEM_COMPLETED, payload);

// Calls `handler` with the payload of each "item-completed"; resolves to the
// unsubscribe function.
export const onItemCompleted = (handler) => listen(ITEM_COMPLETED, (delivery) => handler(delivery.payload));
