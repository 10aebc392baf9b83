// What every page does at start: mount its interface in the empty #root
// element, inside the one error boundary that all pages share.
import { Component } from "react";
import { createRoot } from "react-dom/client";
import { watchFieldLimits } from "./limited_field.js";

// A failing drawing leaves a quiet message instead of a blank or broken
// window; React reports the error itself. `message` replaces the whole
// window's text where a boundary guards only a part of it; `onError`, when
// given, lets the page put its window right (the wheel closes itself).
export class ErrorBoundary extends Component {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error) {
    this.props.onError?.(error);
  }

  render() {
    if (this.state.failed) {
      return (
        <p role="alert" className="m-0 p-2 text-xs text-zinc-300">
          {this.props.message ?? "Something went wrong. Close and open this window again."}
        </p>
      );
    }
    return this.props.children;
  }
}

export function mountPage(element) {
  watchFieldLimits(document);
  createRoot(document.getElementById("root")).render(
    <ErrorBoundary>{element}</ErrorBoundary>,
  );
}
