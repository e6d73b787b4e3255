// The library of past readings (with the way into the knowledge base), the
// delete confirmation of a reading, and the resume toast.
import { e } from "../../foundation/react.js";
import { L, relativeTime } from "../../foundation/lang.js";
import { ShelfIcon, ArchiveIcon } from "../../foundation/icons.js";
import { openKnowledgeBase } from "../../foundation/navigation.js";
import { clock } from "../clock.js";
import { ReadDialog, ConfirmDialog } from "../dialog.js";
import { deleteDetails } from "./sessions-model.js";

export function LibraryButton({ count, onClick }) {
  return e(
    "button",
    { type: "button", className: "pm-icon-btn rd-library-btn", onClick },
    e(ShelfIcon, { size: 15 }),
    L("Library", "书架"),
    count > 0 ? e("span", { className: "rd-count" }, count) : null,
  );
}

export function LibraryDialog({ index, onClose, onOpen, onAskDelete }) {
  const list = index || [];
  return e(
    ReadDialog,
    { className: "rd-library", onClose, label: L("Library", "书架") },
    e(
      "header",
      { className: "rd-dialog-head" },
      e("h2", { className: "rd-dialog-title" }, L("Library", "书架")),
      e("button", { type: "button", className: "pm-close-btn", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick: onClose }, "✕"),
    ),
    e(
      "div",
      { className: "rd-library-tabs", role: "tablist" },
      e(
        "button",
        { type: "button", role: "tab", "aria-selected": true, className: "rd-library-tab on" },
        L("Articles", "文章列表") + (list.length ? " (" + list.length + ")" : ""),
      ),
      e(
        "button",
        {
          type: "button",
          role: "tab",
          "aria-selected": false,
          className: "rd-library-tab rd-library-ask",
          title: L("Opens the knowledge base, which also has the files you added", "会打开知识库，那里还能问你放进去的材料"),
          onClick: () => {
            onClose();
            openKnowledgeBase("ask");
          },
        },
        e(ArchiveIcon, { size: 14 }),
        L("Ask all articles — in the knowledge base", "问所有文章 —— 在知识库里"),
      ),
    ),
    list.length
      ? e(
          "ul",
          { className: "rd-library-list" },
          list.map((entry) =>
            e(
              "li",
              { key: entry.id, className: "rd-library-row", "data-id": entry.id },
              e(
                "button",
                { type: "button", className: "rd-library-open", onClick: () => onOpen(entry.id) },
                e("span", { className: "rd-library-name" }, entry.title || L("Untitled", "未命名")),
                e("span", { className: "rd-library-time" }, relativeTime(entry.updatedAt, clock.now())),
              ),
              e("button", { type: "button", className: "rd-library-delete", onClick: () => onAskDelete(entry) }, L("Delete", "删除")),
            ),
          ),
        )
      : e("p", { className: "rd-library-empty" }, L("No past readings yet.", "还没有读过的文章。")),
  );
}

export function DeleteReadingDialog({ ask, onCancel, onConfirm }) {
  return e(ConfirmDialog, {
    className: "rd-delete-reading",
    title: L("Delete the whole thing?", "删除整篇？"),
    text: deleteDetails(ask.notes, ask.messages),
    preview: e("p", { className: "rd-confirm-preview" }, ask.title || L("Untitled", "未命名")),
    cancelLabel: L("Cancel", "取消"),
    confirmLabel: L("Delete", "删除整篇"),
    onCancel,
    onConfirm: () => onConfirm(ask.id),
    onTop: true,
  });
}

export function ResumeToast({ para, onTop, onClose }) {
  return e(
    "div",
    { className: "rd-resume", role: "status" },
    e(
      "span",
      { className: "rd-resume-text" },
      L("Back where you left off — paragraph " + (para + 1), "回到了上次读到的地方（第 " + (para + 1) + " 段）"),
    ),
    e("button", { type: "button", className: "rd-resume-top", onClick: onTop }, L("Start from the top", "从头读")),
    e("button", { type: "button", className: "pm-close-btn rd-resume-close", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick: onClose }, "✕"),
  );
}
