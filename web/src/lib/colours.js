// The seven context colours in palette order, and the swatch class that
// paints each. Class names stand whole here so that the style sheets hold them.

export const colourClasses = Object.freeze({
  orange: { swatch: "bg-orange-400", colour: "oklch(75% .183 55.934)" },
  sky: { swatch: "bg-sky-400", colour: "oklch(74.6% .16 232.661)" },
  emerald: { swatch: "bg-emerald-400", colour: "oklch(76.5% .177 163.223)" },
  violet: { swatch: "bg-violet-400", colour: "oklch(70.2% .183 293.541)" },
  rose: { swatch: "bg-rose-400", colour: "oklch(71.2% .194 13.428)" },
  amber: { swatch: "bg-amber-400", colour: "oklch(82.8% .189 84.429)" },
  slate: { swatch: "bg-slate-400", colour: "oklch(70.4% .04 256.788)" },
});

export const colourNames = Object.freeze(Object.keys(colourClasses));

// The swatch class of a colour name; orange's for none or a name outside the palette.
export function colourClass(name) {
  const row = Object.hasOwn(colourClasses, name ?? "") ? colourClasses[name] : colourClasses.orange;
  return row.swatch;
}
