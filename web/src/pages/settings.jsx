import "../settings.css";
import { colourClass } from "../lib/colours.js";
import { mountPage } from "../lib/page.jsx";
import { useSnapshot } from "../lib/snapshot.js";

// Still a placeholder: the heading and the list of contexts.
function Settings() {
  const { snapshot } = useSnapshot();
  return (
    <main className="p-6">
      <h1 className="text-lg font-semibold">Tovlane settings</h1>
      <ul className="mt-4 space-y-2" data-contexts={snapshot.contexts.length}>
        {snapshot.contexts.map((context) => (
          <li key={context.id ?? "default"} className="flex items-center gap-2">
            <span className={`inline-block h-3 w-3 rounded-full ${colourClass(context.colour)}`} />
            {context.name}
          </li>
        ))}
      </ul>
    </main>
  );
}

mountPage(<Settings />);
