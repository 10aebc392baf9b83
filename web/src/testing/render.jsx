// Renders React elements into a detached element for Vitest tests that run
// in the happy-dom environment (`// @vitest-environment happy-dom`).
import { act } from "react";
import { createRoot } from "react-dom/client";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

export function render(element) {
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  act(() => root.render(element));
  return {
    container,
    rerender: (next) => act(() => root.render(next)),
    unmount: () => {
      act(() => root.unmount());
      container.remove();
    },
  };
}

// Runs a hook inside a component; `result.current` is its latest value.
export function renderHook(useHook) {
  const result = { current: undefined };
  function Probe() {
    result.current = useHook();
    return null;
  }
  const { unmount } = render(<Probe />);
  return { result, unmount };
}
