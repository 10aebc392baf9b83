// Where the rig finds the build: the build tree (TOVLANE_BUILD_DIR, else
// build/ at the top of the checkout), the test host in it and the folder for
// screenshots and call logs.
import { existsSync } from "node:fs";
import { resolve } from "node:path";

export const buildDir = resolve(process.env.TOVLANE_BUILD_DIR ?? resolve(import.meta.dirname, "../../build"));
export const testHostPath = resolve(buildDir, "desktop/tovlane-test-host");
export const pagesDistDir = resolve(buildDir, "desktop/pages/dist");
export const artefactsDir = resolve(buildDir, "artefacts/pages");
export const chromiumPath = process.env.TOVLANE_CHROMIUM ?? "/usr/bin/chromium";

export function requireBuilt(path, what) {
  if (!existsSync(path)) throw new Error(`${what} is missing at ${path}: build the tree first (cmake --build build)`);
}
