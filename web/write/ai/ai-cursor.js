// The AI cursors: per collaborator an arrow and a name tag in its colour that
// glide to the section being edited, show a click, and fade out.
import { e } from "../../foundation/react.js";
import { colorForCollaborator } from "../../foundation/lang.js";

export function AiCursor({ cursor, color }) {
  return e(
    "div",
    {
      className: "wr-ai-cursor" + (cursor.visible ? " visible" : "") + (cursor.clicking ? " clicking" : ""),
      style: { top: (cursor.top || 0) + "px", left: (cursor.left || 0) + "px", "--cursor-color": color },
      "aria-hidden": "true",
    },
    e(
      "svg",
      { className: "wr-ai-arrow", width: 18, height: 18, viewBox: "0 0 24 24" },
      e("path", { d: "M4 2l16 10-7 1.5L9.5 21z", fill: "currentColor", stroke: "white", strokeWidth: 1.2 }),
    ),
    e("span", { className: "wr-ai-tag" }, (cursor.name || "AI") + " " + (cursor.label || "")),
  );
}

/** Every collaborator's cursor, drawn inside the document pane. */
export function renderAiCursors(cursors, collabs) {
  const ids = Object.keys(cursors || {});
  if (!ids.length) return null;
  return e(
    "div",
    { className: "wr-ai-cursors" },
    ids.map((id) => e(AiCursor, { key: id, cursor: cursors[id], color: colorForCollaborator(id, collabs) })),
  );
}
