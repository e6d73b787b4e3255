// The document list: every saved document, newest first, the open one marked,
// each with the time of its last save and a delete with its confirmation; a
// click on a row opens that document. The search over titles and text joins
// the list's rows with the find work.
import { e, useState } from "../foundation/react.js";
import { L, relativeTime } from "../foundation/lang.js";
import { Dialog } from "./dialog.js";

function Row({ entry, isOpen, confirming, onOpen, onAskDelete, onDelete, onKeep }) {
  return e(
    "li",
    { className: "wr-doc-row-wrap" },
    e(
      "div",
      {
        className: "wr-doc-row" + (isOpen ? " current" : ""),
        role: "button",
        tabIndex: 0,
        "data-doc": entry.docId,
        onClick: () => !confirming && onOpen(),
        onKeyDown: (ev) => {
          if ((ev.key === "Enter" || ev.key === " ") && ev.target === ev.currentTarget) {
            ev.preventDefault();
            if (!confirming) onOpen();
          }
        },
      },
      e(
        "span",
        { className: "wr-doc-row-main" },
        e("span", { className: "wr-doc-row-title" }, entry.title || L("Untitled", "未命名"), isOpen ? L(" · current", " · 当前") : ""),
        e("span", { className: "wr-doc-row-time" }, relativeTime(entry.updatedAt)),
      ),
      confirming
        ? e(
            "span",
            { className: "wr-doc-row-confirm", onClick: (ev) => ev.stopPropagation() },
            L("Delete?", "删除？"),
            e("button", { type: "button", className: "wr-chip-btn danger", onClick: onDelete }, L("Yes", "删除")),
            e("button", { type: "button", className: "wr-chip-btn", onClick: onKeep }, L("No", "取消")),
          )
        : e(
            "button",
            {
              type: "button",
              className: "wr-chip-btn wr-doc-delete",
              "aria-label": L("Delete document", "删除文档"),
              onClick: (ev) => {
                ev.stopPropagation();
                onAskDelete();
              },
            },
            L("Delete", "删除"),
          ),
    ),
  );
}

export function DocumentList({ w }) {
  const { life } = w;
  const [pendingDeleteId, setPendingDeleteId] = useState(null);
  const close = () => {
    setPendingDeleteId(null);
    life.setDocListOpen(false);
  };
  const openId = life.doc ? life.doc.docId : null;
  return e(
    Dialog,
    { className: "wr-doc-list", onClose: close, labelledBy: "wr-doc-list-title" },
    e(
      "div",
      { className: "wr-dialog-head" },
      e("h2", { id: "wr-doc-list-title", className: "wr-dialog-title" }, L("My documents", "我的文档")),
      e("button", { type: "button", className: "pm-close-btn", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick: close }, "✕"),
    ),
    e(
      "ul",
      { className: "wr-doc-rows" },
      life.index.map((x) =>
        e(Row, {
          key: x.docId,
          entry: x,
          isOpen: x.docId === openId,
          confirming: pendingDeleteId === x.docId,
          onOpen: () => x.docId !== openId && life.openDocument(x.docId),
          onAskDelete: () => setPendingDeleteId(x.docId),
          onKeep: () => setPendingDeleteId(null),
          onDelete: () => {
            setPendingDeleteId(null);
            life.deleteDocument(x.docId);
          },
        }),
      ),
    ),
  );
}
