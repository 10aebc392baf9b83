import { describe, expect, test } from "vitest";
import { ENTRIES } from "./entries.js";
import { entryCentre, isOutside, pointedEntry, subPanelLeft } from "./geometry.js";

// The centres the host gives: 24 px below the window's top, or 216 when the
// wheel opens upward.
const CENTRES = [
  ["down", false, { x: 150, y: 24 }],
  ["up", true, { x: 150, y: 216 }],
];

// A point `right` px right of the centre and `ahead` px towards the ring
// (negative: behind the centre line).
const at = (centre, up, right, ahead) => ({ x: centre.x + right, y: up ? centre.y - ahead : centre.y + ahead });
const inDirection = (centre, up, degrees, distance) => {
  const angle = (degrees * Math.PI) / 180;
  return at(centre, up, distance * Math.cos(angle), distance * Math.sin(angle));
};
const labelOf = (position) => (position === null ? null : ENTRIES[position].label);

describe.each(CENTRES)("pointedEntry, %s", (_, up, centre) => {
  test.each([
    ["the centre itself", 0, 0, null],
    ["15 px ahead", 0, 15, null],
    ["16 px ahead", 0, 16, "New next action"],
    ["120 px ahead", 0, 120, "New next action"],
    ["121 px ahead", 0, 121, null],
    ["20 right and 10 behind", 20, 10 * -1, "Complete"],
    ["20 right and 16 behind", 20, -16, "Complete"],
    ["20 right and 17 behind", 20, -17, null],
    ["20 left and 10 behind", -20, -10, "Add a note"],
    ["straight left", -60, 0, "Add a note"],
    ["straight right", 60, 0, "Complete"],
  ])("%s", (__, right, ahead, expected) => {
    expect(labelOf(pointedEntry(at(centre, up, right, ahead), centre, up))).toBe(expected);
  });

  test.each([
    [170, "Add a note"],
    [165, "Snooze"],
    [150, "Snooze"],
    [135, "Add an action"],
    [105, "New next action"],
    [75, "Choose the next action"],
    [45, "Next action done"],
    [15, "Complete"],
  ])("%s° points at %s", (degrees, expected) => {
    for (const distance of [16.5, 37, 60, 76, 99.9, 119]) {
      expect(labelOf(pointedEntry(inDirection(centre, up, degrees, distance), centre, up)), `${distance} px`).toBe(expected);
    }
  });
});

test("a direction a hair short of halfway still picks the lower position", () => {
  const centre = { x: 150, y: 24 };
  expect(labelOf(pointedEntry(inDirection(centre, false, 165 + 1e-6, 60), centre, false))).toBe("Add a note");
});

describe("isOutside", () => {
  const centre = { x: 150, y: 24 };
  test.each([
    ["no pointer", null, true],
    ["undefined pointer", undefined, true],
    ["the centre", { x: 150, y: 24 }, false],
    ["120 px away, diagonally", { x: 150 + 72, y: 24 + 96 }, false],
    ["120 px behind the centre line", { x: 150, y: 24 - 120 }, false],
    ["a hair past 120 px", { x: 150 + 120.01, y: 24 }, true],
    ["121 px away", { x: 150, y: 24 + 121 }, true],
  ])("%s", (_, point, expected) => {
    expect(isOutside(point, centre)).toBe(expected);
  });
});

describe.each(CENTRES)("entry centres, %s", (_, up, centre) => {
  test("all seven lie at radius 76, left to right, mirrored on the ring's side", () => {
    const centres = ENTRIES.map((__, position) => entryCentre(position, centre, up));
    for (const point of centres) expect(Math.hypot(point.x - centre.x, point.y - centre.y)).toBeCloseTo(76, 9);
    for (let i = 1; i < centres.length; i++) expect(centres[i].x).toBeGreaterThan(centres[i - 1].x);
    expect(centres[0].x).toBeCloseTo(74, 9);
    expect(centres[0].y).toBeCloseTo(centre.y, 9);
    expect(centres[3].x).toBeCloseTo(150, 9);
    expect(centres[3].y).toBeCloseTo(up ? 140 : 100, 9);
    expect(centres[6].x).toBeCloseTo(226, 9);
    expect(centres[6].y).toBeCloseTo(centre.y, 9);
    // Each button sits in its own sector.
    centres.forEach((point, position) => expect(pointedEntry(point, centre, up)).toBe(position));
  });
});

describe("subPanelLeft", () => {
  test.each([
    ["centred on the centre", 150, 300, 20],
    ["held 6 px from the left edge", 40, 300, 6],
    ["held at width - 266 on the right", 280, 300, 34],
    ["exactly at the right limit", 164, 300, 34],
    ["a wider page leaves it centred", 280, 800, 150],
    ["a page narrower than the panel keeps the left margin", 100, 250, 6],
  ])("%s", (_, centreX, width, expected) => {
    expect(subPanelLeft(centreX, width)).toBe(expected);
  });
});
