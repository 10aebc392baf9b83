import { resolve } from "node:path";
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

const page = (name) => resolve(import.meta.dirname, name);

// Three page documents at the root; under /assets/ the three page scripts,
// the three shared modules and the two style sheets, each named after its
// module with a hash of eight letters and digits. The host embeds the output.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  base: "/",
  build: {
    target: "es2022",
    modulePreload: { polyfill: false },
    rolldownOptions: {
      input: {
        panel: page("index.html"),
        settings: page("settings.html"),
        wheel: page("wheel.html"),
      },
      output: {
        hashCharacters: "base36",
        entryFileNames: "assets/[name]-[hash:8].js",
        chunkFileNames: "assets/[name]-[hash:8].js",
        assetFileNames: "assets/[name]-[hash:8][extname]",
        codeSplitting: {
          // A group takes in the modules its own modules import, so the shared
          // page module goes first: else the helper module, whose icons use
          // React's JSX runtime, would take that runtime in with it.
          groups: [
            // The shared page module: React, the bridge, the snapshot and the page frame.
            {
              name: "useSnapshot",
              test: /node_modules|src[\\/]lib[\\/](?!(colours|dates|actions|icons)\.jsx?$)/,
              priority: 3,
            },
            // The colour module: the palette and its swatch classes.
            { name: "colours", test: /src[\\/]lib[\\/]colours\.js$/, priority: 2 },
            // The helper module: dates, actions and icons.
            { name: "helpers", test: /src[\\/]lib[\\/](dates|actions|icons)\.jsx?$/, priority: 1 },
          ],
        },
      },
    },
  },
  test: {
    pool: "forks",
    include: ["src/**/*.test.{js,jsx}"],
  },
});
