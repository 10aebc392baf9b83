import "../panel.css";
import { nextAction } from "../lib/actions.js";
import { mountPage } from "../lib/page.jsx";
import { useSnapshot } from "../lib/snapshot.js";

// Still a placeholder: the wheel draws nothing until it opens for an item.
function Wheel() {
  const { snapshot } = useSnapshot();
  const first = snapshot.items[0];
  return <div className="h-full w-full" data-items={snapshot.items.length} title={first && nextAction(first)?.text} />;
}

mountPage(<Wheel />);
