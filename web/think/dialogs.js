// Think mode's two dialogs: the history of past sessions and the question
// before a session is deleted.
import { e, useRef } from "../foundation/react.js";
import { L, relativeTime } from "../foundation/lang.js";
import { deleteQuestionText } from "./model.js";
import { useDialogFocus, openDialogCount } from "../foundation/dialog.js";

const closeOnOutside = (onClose) => (ev) => {
  if (ev.target === ev.currentTarget) onClose();
};

/** "Past sessions": one row per index entry; a click opens it, its Delete asks first. */
export function HistoryDialog({ index, problem, onOpen, onAskDelete, onClose }) {
  const box = useRef(null);
  useDialogFocus(box, { onClose });
  const list = Array.isArray(index) ? index.filter(Boolean) : [];
  return e(
    "div",
    { className: "pm-modal-overlay tk-history-overlay", onMouseDown: closeOnOutside(onClose) },
    e(
      "section",
      { className: "pm-modal tk-history", role: "dialog", "aria-modal": "true", "aria-labelledby": "tk-history-title", ref: box },
      e(
        "header",
        { className: "tk-dialog-head" },
        e("h2", { id: "tk-history-title", className: "tk-dialog-title" }, L("Past sessions", "以前的对话")),
        e("button", { type: "button", className: "pm-close-btn", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick: onClose }, "✕"),
      ),
      problem
        ? e(
            "p",
            { className: "tk-problem", role: "alert" },
            L(
              "The list of past sessions could not be read, so it is not changed until it can be. The sessions themselves are kept.",
              "以前的对话列表读不出来，在能读出来之前不会改动它。对话本身都还在。",
            ),
          )
        : null,
      list.length === 0
        ? e("p", { className: "tk-history-empty" }, L("No past sessions yet.", "还没有以前的对话。"))
        : e(
            "ul",
            { className: "tk-history-list" },
            list.map((entry) =>
              e(
                "li",
                { key: entry.id, className: "tk-history-row", "data-id": entry.id },
                e(
                  "button",
                  { type: "button", className: "tk-history-open", onClick: () => onOpen(entry.id) },
                  e("span", { className: "tk-history-title" }, entry.title || L("Untitled", "未命名")),
                  e("span", { className: "tk-history-time" }, relativeTime(entry.updatedAt)),
                ),
                e("button", { type: "button", className: "tk-history-delete", onClick: () => onAskDelete(entry) }, L("Delete", "删除")),
              ),
            ),
          ),
    ),
  );
}

/** "Delete the whole thing?" with the counts of what goes with it; Delete has the focus. */
export function DeleteSessionDialog({ entry, counts, onConfirm, onCancel }) {
  const box = useRef(null);
  const confirm = useRef(null);
  const onTop = useRef(openDialogCount() > 0).current;
  useDialogFocus(box, { onClose: onCancel, initial: confirm });
  return e(
    "div",
    { className: "pm-modal-overlay on-top tk-delete-overlay" + (onTop ? " over-dialog" : ""), onMouseDown: closeOnOutside(onCancel) },
    e(
      "section",
      { className: "pm-modal tk-delete", role: "alertdialog", "aria-modal": "true", "aria-labelledby": "tk-delete-title", ref: box },
      e("h2", { id: "tk-delete-title", className: "tk-dialog-title" }, L("Delete the whole thing?", "删除整篇？")),
      e("p", { className: "tk-delete-text" }, deleteQuestionText(counts)),
      e("p", { className: "tk-delete-name" }, (entry && entry.title) || L("Untitled", "未命名")),
      e(
        "div",
        { className: "tk-dialog-buttons" },
        e("button", { type: "button", className: "tk-btn tk-cancel", onClick: onCancel }, L("Cancel", "取消")),
        e("button", { type: "button", className: "tk-btn tk-danger", ref: confirm, onClick: onConfirm }, L("Delete", "删除整篇")),
      ),
    ),
  );
}
