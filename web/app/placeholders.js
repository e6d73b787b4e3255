// Plain stand-ins for the screens and panels the root mounts until their own
// modules exist. Each takes the props the real one will take, so swapping one
// in is a one-line change in mounts.js.
import { e, useState, useEffect, useRef } from "../foundation/react.js";
import { useDialogFocus } from "../foundation/dialog.js";
import { L, uid } from "../foundation/lang.js";
import { PenIcon } from "../foundation/icons.js";
import { writeCollaboratorList } from "../storage/settings.js";
import { loadCollaborators } from "../ai/providers.js";

function Screen({ mode, icon, title, text, children }) {
  const [mount] = useState(uid);
  return e(
    "main",
    { className: `pm-placeholder-screen ${mode}-placeholder`, "data-mode": mode, "data-mount": mount },
    e("div", { className: "pm-placeholder-card" }, e(icon, { size: 28 }), e("h1", null, title), e("p", null, text), children),
  );
}

export function WritePlaceholder() {
  // Write mode writes its collaborator list back as it mounts; the stand-in does
  // the same, so the start-up order is exercised as it will be.
  useEffect(() => writeCollaboratorList(loadCollaborators()), []);
  return e(Screen, {
    mode: "write",
    icon: PenIcon,
    title: L("Write", "写作"),
    text: L("Documents written together with your AIs will open here.", "和 AI 一起写的文档会在这里打开。"),
  });
}

const closeButton = (onClose) =>
  e("button", { type: "button", className: "pm-placeholder-close", onClick: onClose, "aria-label": L("Close", "关闭"), title: L("Close", "关闭") }, "✕");

export function KnowledgePlaceholder({ tab, open, openWords, onClose, onOpenReading }) {
  const [mount] = useState(uid);
  const box = useRef(null);
  useDialogFocus(box, { onClose });
  const reading = open && (open.kind === "reading" || !open.kind) ? open.id ?? open.sessionId ?? open.docId : null;
  return e(
    "div",
    { className: "pm-modal-overlay pm-placeholder-overlay", onMouseDown: (ev) => ev.target === ev.currentTarget && onClose() },
    e(
      "section",
      { className: "kb-panel pm-modal pm-placeholder-dialog", role: "dialog", "aria-modal": "true", "aria-label": L("Knowledge base", "知识库"), "data-tab": tab, "data-mount": mount, ref: box },
      e("div", { className: "pm-placeholder-head" }, e("h2", null, L("Knowledge base", "知识库")), closeButton(onClose)),
      e("p", null, L("Your files and everything you have read will be listed here.", "你的文件和读过的文章会列在这里。")),
      reading
        ? e(
            "button",
            { type: "button", className: "pm-icon-btn pm-placeholder-choice", "data-words": (openWords || []).join(","), onClick: () => onOpenReading(reading, open.para ?? 0) },
            L("Open in Read mode", "在共读里打开"),
          )
        : null,
    ),
  );
}
