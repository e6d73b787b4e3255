// The template picker: it stands in for the whole workspace while no document
// is open or a new one was asked for. Asked for over an open document it
// closes as every dialog does (its ✕, Escape, a click beside it); with no
// document open it stays until a template is chosen, a file is imported or
// Write mode is left.
import { e, useRef } from "../../foundation/react.js";
import { L, tr } from "../../foundation/lang.js";
import { TEMPLATES } from "./templates.js";
import { Dialog } from "../dialog.js";

export const IMPORT_ACCEPT = ".docx,.txt,application/vnd.openxmlformats-officedocument.wordprocessingml.document,text/plain";

/**
 * `onImport(file)`: the import (absent until it exists); `importError`: its
 * message; `onClose`: closes the picker (absent while no document is open).
 */
export function TemplatePicker({ onPick, onImport, importError, onClose = null }) {
  const fileRef = useRef(null);
  const title = e("h2", { id: "wr-picker-title", className: "wr-dialog-title" }, L("Pick a template to start", "选一个模板开始"));
  return e(
    Dialog,
    { className: "wr-picker", overlayClass: "wr-picker-overlay", screen: true, labelledBy: "wr-picker-title", onClose },
    onClose
      ? e(
          "div",
          { className: "wr-dialog-head" },
          title,
          e("button", { type: "button", className: "pm-close-btn wr-picker-close", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick: onClose }, "✕"),
        )
      : title,
    e(
      "p",
      { className: "pm-modal-sub" },
      L(
        "This is only a starting point — you can add, remove, rename and reorder sections any time.",
        "这只是一个起点 —— 之后随时可以加节、删节、改节名、调顺序。",
      ),
    ),
    e(
      "div",
      { className: "wr-template-grid" },
      Object.entries(TEMPLATES).map(([id, t]) =>
        e(
          "button",
          { key: id, type: "button", className: "wr-template-card", "data-template": id, onClick: () => onPick(id) },
          e("span", { className: "wr-template-label" }, tr(t.label)),
          e("span", { className: "wr-template-desc" }, tr(t.desc)),
        ),
      ),
    ),
    e(
      "div",
      { className: "wr-import-row" },
      e("span", null, L("Or import an existing document and keep writing:", "或者，导入一份已有文档继续写：")),
      e(
        "label",
        {
          className: "wr-file-btn" + (onImport ? "" : " disabled"),
          title: L("Word (.docx) or plain text (.txt)", "Word（.docx）或纯文本（.txt）"),
        },
        L("Choose a file…", "选择文件…"),
        e("input", {
          ref: fileRef,
          type: "file",
          className: "wr-file-input",
          accept: IMPORT_ACCEPT,
          disabled: !onImport,
          onChange: (ev) => {
            const file = ev.target.files && ev.target.files[0];
            ev.target.value = ""; // the same file can be chosen again
            if (file && onImport) onImport(file);
          },
        }),
      ),
    ),
    importError ? e("p", { className: "wr-import-error", role: "alert" }, importError) : null,
  );
}
