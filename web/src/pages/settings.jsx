import { createRoot } from "react-dom/client";
import "../settings.css";
import "../lib/ipc.js";

function Settings() {
  return (
    <main className="p-6">
      <h1 className="text-lg font-semibold">Tovlane settings</h1>
    </main>
  );
}

createRoot(document.getElementById("root")).render(<Settings />);
