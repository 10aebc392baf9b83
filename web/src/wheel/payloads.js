// The wheel's host events as the page reads them. Anything else the host
// could send is kept out here, so the page never draws from a bad value.

const isNumber = (value) => typeof value === "number" && Number.isFinite(value);

// {itemId, x, y, up} of a "wheel-open", or null when the payload is not one.
export function openedFrom(payload) {
  if (payload === null || typeof payload !== "object" || Array.isArray(payload)) return null;
  const { itemId, x, y, up } = payload;
  if (typeof itemId !== "string" || !isNumber(x) || !isNumber(y) || typeof up !== "boolean") return null;
  return { itemId, x, y, up };
}

// {x, y} of a "wheel-pointer-at"; null (the pointer is not over the wheel)
// for null and for anything that is not two numbers.
export function pointFrom(payload) {
  if (!Array.isArray(payload) || payload.length !== 2 || !payload.every(isNumber)) return null;
  return { x: payload[0], y: payload[1] };
}
