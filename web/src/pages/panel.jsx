import { createRoot } from "react-dom/client";
import "../panel.css";
import "../lib/ipc.js";

function Panel() {
  return <div className="h-7 w-7 rounded-full bg-zinc-800" />;
}

createRoot(document.getElementById("root")).render(<Panel />);
