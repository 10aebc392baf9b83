// The icon set: inline drawings in a 16 by 16 box, in the current text
// colour, sized and coloured by the class they are given.

function Icon({ className, children, stroke }) {
  const lines = stroke === undefined ? {} : {
    fill: "none",
    stroke: "currentColor",
    strokeWidth: stroke,
    strokeLinecap: "round",
    strokeLinejoin: "round",
  };
  return (
    <svg viewBox="0 0 16 16" className={className} aria-hidden="true" focusable="false" {...lines}>
      {children}
    </svg>
  );
}

export const PinIcon = ({ className, filled = false }) => (
  <Icon className={className} stroke={1.4}>
    <path d="M5.5 2.5h5l-.8 4.2 2.3 2.3H4l2.3-2.3z" fill={filled ? "currentColor" : "none"} />
    <path d="M8 9v4.5" />
  </Icon>
);

export const CheckIcon = ({ className }) => (
  <Icon className={className} stroke={1.6}>
    <path d="M3.5 8.5l3 3 6-7" />
  </Icon>
);

export const ChevronIcon = ({ className, up = false }) => (
  <Icon className={className} stroke={1.6}>
    <path d={up ? "M4 10l4-4 4 4" : "M4 6l4 4 4-4"} />
  </Icon>
);

// Five dots on the upper half circle of radius 5.5 around (8, 11), and a
// half-opaque centre dot.
const wheelDots = [180, 135, 90, 45, 0].map((degrees) => {
  const angle = (degrees * Math.PI) / 180;
  return [8 + 5.5 * Math.cos(angle), 11 - 5.5 * Math.sin(angle)];
});

export const WheelIcon = ({ className }) => (
  <Icon className={className}>
    <g fill="currentColor">
      {wheelDots.map(([x, y]) => (
        <circle key={`${x}-${y}`} cx={x} cy={y} r="1.3" />
      ))}
      <circle cx="8" cy="11" r="1.1" opacity="0.5" />
    </g>
  </Icon>
);

export const PlusIcon = ({ className }) => (
  <Icon className={className} stroke={1.6}>
    <path d="M8 3.5v9M3.5 8h9" />
  </Icon>
);

export const ToTopIcon = ({ className }) => (
  <Icon className={className} stroke={1.6}>
    <path d="M3.5 3h9M8 13V6M5 9l3-3 3 3" />
  </Icon>
);

export const ListIcon = ({ className }) => (
  <Icon className={className} stroke={1.5}>
    <path d="M6.5 4.5h6M6.5 8h6M6.5 11.5h6" />
    <g fill="currentColor" stroke="none">
      <circle cx="3.5" cy="4.5" r="0.9" />
      <circle cx="3.5" cy="8" r="0.9" />
      <circle cx="3.5" cy="11.5" r="0.9" />
    </g>
  </Icon>
);

export const DoneIcon = ({ className }) => (
  <Icon className={className} stroke={1.4}>
    <circle cx="8" cy="8" r="5.5" />
    <path d="M5.6 8.2l1.7 1.7 3.1-3.6" />
  </Icon>
);

export const InfoIcon = ({ className }) => (
  <Icon className={className} stroke={1.4}>
    <circle cx="8" cy="8" r="5.5" />
    <path d="M8 7.3v3.4" />
    <circle cx="8" cy="5.2" r="0.35" fill="currentColor" />
  </Icon>
);

export const ClockIcon = ({ className }) => (
  <Icon className={className} stroke={1.4}>
    <circle cx="8" cy="8" r="5.5" />
    <path d="M8 5v3l2 1.5" />
  </Icon>
);

export const NoteIcon = ({ className, filled = false }) => (
  <Icon className={className} stroke={1.4}>
    <path
      d="M3.5 2.5h9v7l-3 4h-6z"
      fill={filled ? "currentColor" : "none"}
      fillOpacity={filled ? 0.25 : undefined}
    />
    <path d="M12.5 9.5h-3v4M5.5 5.5h5M5.5 8h3" />
  </Icon>
);

const gripDots = [4, 8, 12].flatMap((y) => [[6, y], [10, y]]);

export const GripIcon = ({ className }) => (
  <Icon className={className}>
    <g fill="currentColor">
      {gripDots.map(([x, y]) => (
        <circle key={`${x}-${y}`} cx={x} cy={y} r="1.1" />
      ))}
    </g>
  </Icon>
);
