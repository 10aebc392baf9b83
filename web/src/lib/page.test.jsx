// @vitest-environment happy-dom
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { expect, test, vi } from "vitest";
import { render } from "../testing/render.jsx";
import { ErrorBoundary } from "./page.jsx";

test("a drawing that throws leaves the boundary's message, not a blank window", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  function Broken() {
    throw new Error("broken");
  }
  const { container } = render(
    <ErrorBoundary>
      <Broken />
    </ErrorBoundary>,
  );
  expect(container.querySelector('[role="alert"]')?.textContent).toMatch(/Something went wrong/);
  vi.restoreAllMocks();
});

// User text is drawn as text only: no page source may turn text into markup.
test("no page source writes markup from text", () => {
  const root = join(import.meta.dirname, "..");
  const sources = readdirSync(root, { recursive: true })
    .filter((file) => /\.(js|jsx)$/.test(file) && !/\.test\.jsx?$/.test(file))
    .map((file) => [file, readFileSync(join(root, file), "utf8")]);
  expect(sources.length).toBeGreaterThan(0);
  for (const [file, text] of sources) {
    expect(text, file).not.toMatch(/dangerouslySetInnerHTML|innerHTML|outerHTML|insertAdjacentHTML|document\.write/);
  }
});
