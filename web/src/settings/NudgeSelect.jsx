import { fieldClass } from "./ui.jsx";
import { nudgeOptions } from "./nudges.js";

const INHERIT = "inherit";

// A drop-down of nudge intervals showing `value` (null: the inherit option,
// when `inherit` labels one). `onChoose` gets minutes, or null to inherit.
export function NudgeSelect({ label, value, inherit, onChoose }) {
  const options = nudgeOptions(value, inherit);
  return (
    <label className="flex items-center justify-between gap-3">
      <span>{label}</span>
      <select
        className={fieldClass}
        value={value === null ? INHERIT : String(value)}
        onChange={(event) => onChoose(event.target.value === INHERIT ? null : Number(event.target.value))}
      >
        {options.map((option) => (
          <option key={option.value ?? INHERIT} value={option.value ?? INHERIT}>
            {option.label}
          </option>
        ))}
      </select>
    </label>
  );
}
