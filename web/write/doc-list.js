// The document list: every saved document, newest first, the open one marked;
// a click opens one. Its search and deletion belong to the list's own work.
import { e } from "../foundation/react.js";
import { L, relativeTime } from "../foundation/lang.js";
import { Dialog } from "./dialog.js";

export function DocumentList({ w }) {
  const { life } = w;
  const close = () => life.setDocListOpen(false);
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
        e(
          "li",
          { key: x.docId },
          e(
            "button",
            {
              type: "button",
              className: "wr-doc-row" + (x.docId === openId ? " current" : ""),
              "data-doc": x.docId,
              onClick: () => (x.docId === openId ? close() : life.openDocument(x.docId)),
            },
            e("span", { className: "wr-doc-row-title" }, x.title || L("Untitled", "未命名")),
            e("span", { className: "wr-doc-row-time" }, relativeTime(x.updatedAt) + (x.docId === openId ? L(" · current", " · 当前") : "")),
          ),
        ),
      ),
    ),
  );
}
