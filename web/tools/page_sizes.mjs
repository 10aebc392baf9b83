// Prints each page's size as the host embeds it (brotli, best quality): the
// document, the modules it loads (its own script and the preloaded shared
// ones) and its style sheet. Shared files count for every page that loads them.
//   node page_sizes.mjs <built pages folder>
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const GOALS_KB = { "index.html": 150, "wheel.html": 120, "settings.html": 120 };
const dist = process.argv[2];

const brotliSize = (path) =>
  brotliCompressSync(readFileSync(join(dist, path)), {
    params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY },
  }).length;

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

let over = false;
for (const [page, goal] of Object.entries(GOALS_KB)) {
  const html = readFileSync(join(dist, page), "utf8");
  const linked = (pattern) => [...html.matchAll(pattern)].map((match) => match[1].replace(/^\//, ""));
  const modules = [
    ...linked(/<script type="module"[^>]*src="([^"]+)"/g),
    ...linked(/<link rel="modulepreload"[^>]*href="([^"]+)"/g),
  ];
  const sheets = linked(/<link rel="stylesheet"[^>]*href="([^"]+)"/g);
  const documentSize = brotliSize(page);
  const moduleSize = modules.reduce((sum, path) => sum + brotliSize(path), 0);
  const sheetSize = sheets.reduce((sum, path) => sum + brotliSize(path), 0);
  const total = documentSize + moduleSize + sheetSize;
  const verdict = total <= goal * 1024 ? "within" : "OVER";
  over ||= verdict === "OVER";
  console.log(
    `${page.padEnd(14)} document ${kb(documentSize).padStart(8)}  modules ${kb(moduleSize).padStart(9)}  ` +
      `style sheet ${kb(sheetSize).padStart(8)}  total ${kb(total).padStart(9)}  (${verdict} the ${goal} KB goal)`,
  );
  for (const path of modules) console.log(`    ${path.padEnd(34)} ${kb(brotliSize(path)).padStart(9)}`);
}
process.exitCode = over ? 1 : 0;
