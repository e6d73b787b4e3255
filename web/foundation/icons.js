// The line icons. Each is a component drawing in the current text colour on a
// 24-unit square, round caps and joins; size and class come from props (or
// from the CSS of the button that holds it).
import { e } from "./react.js";

/**
 * Makes an icon component from its shapes: a path's `d` text, or a
 * [tag, attributes] pair ("circle", "rect", …).
 */
export function lineIcon(name, shapes, { strokeWidth = 1.8, viewBox = "0 0 24 24", size = 16, filled = false } = {}) {
  const [, , vw, vh] = viewBox.split(/\s+/).map(Number);
  function Icon(props = {}) {
    const h = props.size ?? size; // a tall box keeps its shape: the size is its height
    const w = vw === vh ? h : (h * vw) / vh;
    return e(
      "svg",
      {
        className: "pm-icon" + (props.className ? " " + props.className : ""),
        width: w,
        height: h,
        viewBox,
        fill: filled ? "currentColor" : "none",
        stroke: filled ? "none" : "currentColor",
        strokeWidth: filled ? undefined : props.strokeWidth ?? strokeWidth,
        strokeLinecap: "round",
        strokeLinejoin: "round",
        "aria-hidden": "true",
        focusable: "false",
        style: props.style,
      },
      shapes.map((s, i) => (typeof s === "string" ? e("path", { key: i, d: s }) : e(s[0], { key: i, ...s[1] }))),
    );
  }
  Icon.displayName = name;
  return Icon;
}

/** A gear outline with `teeth` teeth, as a path around (12, 12). */
export function gearPath(teeth = 8, outer = 9.6, inner = 7.4) {
  const pts = [];
  const step = (Math.PI * 2) / teeth;
  const r2 = (n) => Math.round(n * 100) / 100;
  for (let i = 0; i < teeth; i++) {
    const a = i * step - Math.PI / 2;
    // each tooth: rise, flat top, fall, flat valley
    const marks = [
      [inner, a - step * 0.3],
      [outer, a - step * 0.18],
      [outer, a + step * 0.18],
      [inner, a + step * 0.3],
    ];
    for (const [r, t] of marks) pts.push(`${r2(12 + r * Math.cos(t))} ${r2(12 + r * Math.sin(t))}`);
  }
  return "M" + pts.join("L") + "Z";
}

export const ChatIcon = lineIcon("ChatIcon", [
  "M20 14.5a2.5 2.5 0 0 1-2.5 2.5H10l-4.5 3.5V17h-0.5A2.5 2.5 0 0 1 4 14.5v-8A2.5 2.5 0 0 1 6.5 4h11A2.5 2.5 0 0 1 20 6.5z",
]);

export const PenIcon = lineIcon("PenIcon", ["M4.5 19.5l1-4.2L16 4.8a2.1 2.1 0 0 1 3 3L8.7 18.5z", "M14.5 6.3l3 3", "M13 19.5h6.5"]);

export const BookIcon = lineIcon("BookIcon", [
  "M12 6.8C10.4 5.3 7.9 4.7 4 4.7v13.1c3.9 0 6.4.6 8 2.1 1.6-1.5 4.1-2.1 8-2.1V4.7c-3.9 0-6.4.6-8 2.1z",
  "M12 6.8v13.1",
]);

export const BulbIcon = lineIcon("BulbIcon", [
  "M9.2 17.5h5.6",
  "M10.2 20.5h3.6",
  "M12 3.2a5.8 5.8 0 0 0-3.5 10.4c.7.6 1 1.3 1 2.1v1.8h5v-1.8c0-.8.3-1.5 1-2.1A5.8 5.8 0 0 0 12 3.2z",
]);

export const ShelfIcon = lineIcon("ShelfIcon", [
  "M3.5 20.5h17",
  ["rect", { x: 5, y: 4.5, width: 3.5, height: 16, rx: 0.8 }],
  ["rect", { x: 10.2, y: 7.5, width: 3.5, height: 13, rx: 0.8 }],
  "M15.6 8.2l3-.8 2.9 12.3-3 .8z",
]);

export const ArchiveIcon = lineIcon("ArchiveIcon", [
  ["rect", { x: 3.5, y: 4.5, width: 17, height: 4, rx: 1 }],
  "M5 8.5V18a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8.5",
  "M10 12.5h4",
]);

export const PlusIcon = lineIcon("PlusIcon", ["M12 5v14", "M5 12h14"]);

export const SendIcon = lineIcon("SendIcon", ["M12 19V5.5", "M6.5 11 12 5.5l5.5 5.5"], { strokeWidth: 2.4 });

export const ChevronDownIcon = lineIcon("ChevronDownIcon", ["M6.5 9.5 12 15l5.5-5.5"]);

export const PinIcon = lineIcon("PinIcon", ["M9 3.8h6", "M10 3.8v5.4l-3 3.6h10l-3-3.6V3.8", "M12 12.8v7.4"]);

export const SearchIcon = lineIcon("SearchIcon", [["circle", { cx: 10.8, cy: 10.8, r: 6.3 }], "M20 20l-4.6-4.6"]);

export const PanelLeftIcon = lineIcon("PanelLeftIcon", [["rect", { x: 3.5, y: 4.5, width: 17, height: 15, rx: 2.5 }], "M9.5 4.5v15"]);

export const PanelRightIcon = lineIcon("PanelRightIcon", [["rect", { x: 3.5, y: 4.5, width: 17, height: 15, rx: 2.5 }], "M14.5 4.5v15"]);

export const TocIcon = lineIcon("TocIcon", ["M9 6.5h11", "M9 12h11", "M9 17.5h11", "M4.6 6.5h.01", "M4.6 12h.01", "M4.6 17.5h.01"]);

export const DragHandleIcon = lineIcon(
  "DragHandleIcon",
  [3, 8, 13].flatMap((cy) => [
    ["circle", { cx: 3, cy, r: 1.4 }],
    ["circle", { cx: 7, cy, r: 1.4 }],
  ]),
  { viewBox: "0 0 10 16", filled: true, size: 16 },
);

export const SettingsIcon = lineIcon("SettingsIcon", [gearPath(), ["circle", { cx: 12, cy: 12, r: 3 }]], { size: 14 });
