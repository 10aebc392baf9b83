// Catches a failed drawing of the panel's views: the page shows the minimal
// dot instead and tries again with the next snapshot.
import { Component } from "../lib/react_hooks.js";

export class PanelBoundary extends Component {
  state = { failedWith: null };

  static getDerivedStateFromError() {
    return { failedWith: undefined };
  }

  static getDerivedStateFromProps(props, state) {
    if (state.failedWith === undefined) return { failedWith: props.snapshot };
    if (state.failedWith !== null && state.failedWith !== props.snapshot) return { failedWith: null };
    return null;
  }

  componentDidUpdate(_props, previous) {
    const failed = this.state.failedWith !== null;
    if (failed !== (previous.failedWith !== null)) this.props.onFailed(failed);
  }

  componentDidCatch() {
    this.props.onFailed(true);
  }

  render() {
    return this.state.failedWith === null ? this.props.children : this.props.fallback;
  }
}
