// The page files the build gives the host to embed: three documents, six
// modules and two style sheets, each hashed, and no inline script.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { pagesDistDir, requireBuilt } from "./paths.js";

const HASHED = /^(?<name>[A-Za-z]+)-[a-z0-9]{8}\.(?<ext>js|css)$/;

const documents = {
  "index.html": { title: "Tovlane", script: "panel", preloads: ["colours", "helpers", "useSnapshot"], sheet: "panel" },
  "settings.html": { title: "Tovlane settings", script: "settings", preloads: ["colours", "useSnapshot"], sheet: "settings" },
  "wheel.html": { title: "Tovlane wheel", script: "wheel", preloads: ["helpers", "useSnapshot"], sheet: "panel" },
};

const assetName = (href) => HASHED.exec(href.replace(/^\/assets\//, ""))?.groups.name;

test("eleven files: three documents, six modules, two style sheets", () => {
  requireBuilt(pagesDistDir, "The built pages");
  assert.deepEqual(readdirSync(pagesDistDir).sort(), ["assets", "index.html", "settings.html", "wheel.html"]);
  const assets = readdirSync(join(pagesDistDir, "assets")).map((file) => {
    const match = HASHED.exec(file);
    assert.ok(match, `${file} is not named after its module with an 8-letter-or-digit hash`);
    return `${match.groups.name}.${match.groups.ext}`;
  });
  assert.deepEqual(assets.sort(), [
    "colours.js",
    "helpers.js",
    "panel.css",
    "panel.js",
    "settings.css",
    "settings.js",
    "useSnapshot.js",
    "wheel.js",
  ]);
});

for (const [file, expected] of Object.entries(documents)) {
  test(`${file} is the page skeleton`, () => {
    const html = readFileSync(join(pagesDistDir, file), "utf8");
    assert.match(html, /^<!doctype html>\s*<html lang="en">/i);
    assert.match(html, /<meta charset="UTF-8" \/>/);
    assert.match(html, /<meta name="viewport" content="width=device-width, initial-scale=1.0" \/>/);
    assert.equal(/<title>(.*)<\/title>/.exec(html)[1], expected.title);

    const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
    assert.equal(scripts.length, 1, "one script");
    assert.match(scripts[0][1], /type="module"/);
    assert.equal(scripts[0][2].trim(), "", "no inline script");
    assert.equal(assetName(/src="([^"]+)"/.exec(scripts[0][1])[1]), expected.script);

    const preloads = [...html.matchAll(/<link rel="modulepreload"[^>]*href="([^"]+)"/g)].map((m) => assetName(m[1]));
    assert.deepEqual(preloads.sort(), expected.preloads);
    const sheets = [...html.matchAll(/<link rel="stylesheet"[^>]*href="([^"]+)"/g)].map((m) => assetName(m[1]));
    assert.deepEqual(sheets, [expected.sheet]);
    assert.match(html, /<body>\s*<div id="root"><\/div>\s*<\/body>/);
    assert.doesNotMatch(html, /\son[a-z]+=/i, "no inline event handlers");
  });
}

test("the panel style sheet holds the swatches, the animations and the list rules", () => {
  const assets = join(pagesDistDir, "assets");
  const sheet = (name) => readFileSync(join(assets, readdirSync(assets).find((f) => assetName(f) === name && f.endsWith(".css"))), "utf8");
  const panel = sheet("panel");
  for (const colour of ["orange", "sky", "emerald", "violet", "rose", "amber", "slate"]) {
    assert.match(panel, new RegExp(`\\.bg-${colour}-400\\{`), `bg-${colour}-400`);
  }
  for (const name of ["nudge-flash", "wheel-pop", "action-rise"]) {
    assert.match(panel, new RegExp(`@keyframes ${name}`));
    assert.match(panel, new RegExp(`\\.${name}\\{animation:`));
  }
  const stillUnderReducedMotion = /prefers-reduced-motion:\s*reduce\)\{([^{]*)\{animation:none/.exec(panel)?.[1];
  assert.deepEqual(stillUnderReducedMotion?.split(",").sort(), [".action-rise", ".wheel-pop"]);
  assert.match(panel, /\.item-rules>li\+li:not\(\.dragging\):before/);
  assert.match(sheet("settings"), /html\{[^}]*color-scheme:dark\}/);
});
