import { createRoot } from "react-dom/client";
import "../panel.css";
import "../lib/ipc.js";

function Wheel() {
  return <div className="h-full w-full" />;
}

createRoot(document.getElementById("root")).render(<Wheel />);
