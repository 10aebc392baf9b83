// Where the wheel's parts lie and what the pointer points at. Lengths are
// page pixels; the centre is the point the host opened the wheel for.

export const ENTRY_COUNT = 7;
export const RADIUS = 76;
export const STEP_DEGREES = 180 / (ENTRY_COUNT - 1);
// Closer than this to the centre nothing is pointed at; the pointer may also
// stray this far behind the centre line.
export const DEAD_ZONE = 16;
// Beyond this the pointer has left the wheel.
export const CLOSE_DISTANCE = RADIUS + 44;
export const BUTTON_SIZE = 34;
export const LABEL_DISTANCE = RADIUS + BUTTON_SIZE / 2 + 6;
export const LABEL_HEIGHT = 18;
export const SUB_PANEL_WIDTH = 260;
export const SUB_PANEL_MARGIN = 6;
export const SUB_PANEL_OFFSET = 14;

// A direction this close to halfway between two entries counts as halfway:
// the angle goes through atan2 and a division, so an exact half can arrive
// as 0.4999999999.
const HALF_TOLERANCE = 1e-9;

const radians = (degrees) => (degrees * Math.PI) / 180;

// How far `point` lies towards the ring's side of the centre line.
const ahead = (point, centre, up) => (up ? centre.y - point.y : point.y - centre.y);

// The centre of entry `position` (0 far left, 6 far right): on the upper half
// circle when the wheel opens upward, on the lower one otherwise.
export function entryCentre(position, centre, up) {
  const angle = radians(180 - STEP_DEGREES * position);
  const rise = RADIUS * Math.sin(angle);
  return { x: centre.x + RADIUS * Math.cos(angle), y: up ? centre.y - rise : centre.y + rise };
}

// The position of the entry that `point` points at, or null for none.
export function pointedEntry(point, centre, up) {
  const dx = point.x - centre.x;
  const dy = ahead(point, centre, up);
  const distance = Math.hypot(dx, dy);
  if (distance < DEAD_ZONE || distance > CLOSE_DISTANCE || dy < -DEAD_ZONE) return null;
  const degrees = (Math.atan2(Math.max(dy, 0), dx) * 180) / Math.PI;
  const steps = (180 - degrees) / STEP_DEGREES;
  const below = Math.floor(steps);
  const position = steps - below >= 0.5 - HALF_TOLERANCE ? below + 1 : below;
  return Math.min(Math.max(position, 0), ENTRY_COUNT - 1);
}

// Whether the pointer has left the wheel: unknown, or beyond the close distance.
export function isOutside(point, centre) {
  return point == null || Math.hypot(point.x - centre.x, point.y - centre.y) > CLOSE_DISTANCE;
}

// The top edge of the pointed entry's label, just beyond the middle button.
export function labelTop(centre, up) {
  return up ? centre.y - LABEL_DISTANCE - LABEL_HEIGHT : centre.y + LABEL_DISTANCE;
}

// A sub-panel's left edge: centred on the centre, kept inside the page.
export function subPanelLeft(centreX, pageWidth) {
  const rightmost = pageWidth - SUB_PANEL_WIDTH - SUB_PANEL_MARGIN;
  return Math.max(SUB_PANEL_MARGIN, Math.min(centreX - SUB_PANEL_WIDTH / 2, rightmost));
}

// The sub-panel's vertical anchor as style: with `up` its bottom edge lies
// the offset below the centre and it grows upward; otherwise its top edge
// lies the offset above the centre and it grows downward.
export function subPanelEdge(centreY, up, pageHeight) {
  return up ? { bottom: pageHeight - (centreY + SUB_PANEL_OFFSET) } : { top: centreY - SUB_PANEL_OFFSET };
}
