import "../panel.css";
import { colourClass } from "../lib/colours.js";
import { nextAction } from "../lib/actions.js";
import { mountPage } from "../lib/page.jsx";
import { activeContextView, useSnapshot } from "../lib/snapshot.js";

// Still a placeholder: the minimal dot in the active context's colour.
function Panel() {
  const { snapshot } = useSnapshot();
  const context = activeContextView(snapshot);
  const first = snapshot.items[0];
  return (
    <div
      className={`h-7 w-7 rounded-full ${colourClass(context?.colour)}`}
      data-items={snapshot.items.length}
      title={first ? (nextAction(first)?.text ?? first.title) : undefined}
    />
  );
}

mountPage(<Panel />);
