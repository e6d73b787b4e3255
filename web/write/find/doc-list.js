// The document list: every saved document, newest first, the open one marked,
// each with the time of its last save and a delete with its confirmation; a
// click on a row opens that document. Its search looks through every
// document's title and written text (doc-search.js loads the texts); opening
// a hit carries the search text into the find in the opened document.
import { e, useState } from "../../foundation/react.js";
import { L, relativeTime } from "../../foundation/lang.js";
import { highlightMatches } from "../../foundation/chat.js";
import { Dialog } from "../dialog.js";
import { readDocument } from "../document/records.js";
import { docSnippet, titleHolds } from "./find-model.js";
import { useDocTexts, unreadableCount } from "./doc-search.js";

function Row({ entry, isOpen, query, snippet, confirming, onOpen, onAskDelete, onDelete, onKeep }) {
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
        e("span", { className: "wr-doc-row-title" }, highlightMatches(entry.title || L("Untitled", "未命名"), query), isOpen ? L(" · current", " · 当前") : ""),
        snippet ? e("span", { className: "wr-doc-row-snippet" }, highlightMatches(snippet, query)) : null,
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

/**
 * The list dialog. `w.docTextCache` holds the documents' searchable texts for
 * the mount; `w.findApi.current.startFind(q)` starts the find in the open
 * document. Closing it (backdrop, Escape, the close button) withdraws the
 * delete confirmation and clears the search text.
 */
export function DocumentList({ w }) {
  const { life } = w;
  const [pendingDeleteId, setPendingDeleteId] = useState(null);
  const [docSearchQuery, setDocSearchQuery] = useState("");
  const [openFailed, setOpenFailed] = useState(false);
  const close = () => {
    setPendingDeleteId(null);
    setDocSearchQuery("");
    life.setDocListOpen(false);
  };
  const openId = life.doc ? life.doc.docId : null;
  const index = life.index;
  const cache = w.docTextCache;
  // The open document is taken as it is on screen: its newest save may still be on its way to the store.
  const read = (docId) => (life.docRef.current && life.docRef.current.docId === docId ? { doc: life.docRef.current } : readDocument(docId));
  useDocTexts({ cache, index, query: docSearchQuery, read });

  const q = docSearchQuery.trim();
  const rows = index.map((x) => ({ entry: x, snippet: q ? docSnippet(cache, x.docId, q) : null }));
  const kept = q ? rows.filter((r) => r.snippet !== null || titleHolds(r.entry.title, q)) : rows;
  const unreadable = q ? unreadableCount(index, cache) : 0;

  const openRow = async (docId) => {
    setOpenFailed(false);
    if (docId === openId && !q) return;
    if (docId !== openId) {
      const before = life.generationRef.current;
      const opened = await life.openDocument(docId);
      if (!opened) {
        // only this opening's own failure is said; one overtaken by another opening is not
        if (life.generationRef.current === before + 1) setOpenFailed(true);
        return;
      }
    }
    if (q) {
      setDocSearchQuery("");
      life.setDocListOpen(false);
      if (w.findApi && w.findApi.current) w.findApi.current.startFind(q);
    }
  };

  return e(
    Dialog,
    { className: "wr-doc-list", onClose: close, labelledBy: "wr-doc-list-title", initialFocus: ".wr-doc-search" },
    e(
      "div",
      { className: "wr-dialog-head" },
      e("h2", { id: "wr-doc-list-title", className: "wr-dialog-title" }, L("My Documents", "我的文档")),
      e("button", { type: "button", className: "pm-close-btn", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick: close }, "✕"),
    ),
    e("p", { className: "pm-modal-sub wr-doc-list-lead" }, L("Switch back to something you wrote earlier, or start something new.", "回到之前写的东西，或者开始写新的。")),
    index.length
      ? e("input", {
          type: "search",
          className: "wr-doc-search",
          value: docSearchQuery,
          placeholder: L("Search titles and what you’ve written…", "搜索标题和写过的内容…"),
          "aria-label": L("Search titles and what you’ve written…", "搜索标题和写过的内容…"),
          spellCheck: false,
          onChange: (ev) => {
            setOpenFailed(false);
            setDocSearchQuery(ev.target.value);
          },
        })
      : null,
    openFailed ? e("p", { className: "wr-doc-list-error", role: "alert" }, L("That document could not be read, so it was not opened.", "读不了这篇文档，所以没有打开。")) : null,
    !index.length
      ? e("p", { className: "wr-doc-list-empty" }, L("No saved documents yet.", "还没有保存的文档。"))
      : !kept.length
        ? e("p", { className: "wr-doc-list-empty" }, L("No documents match \"" + docSearchQuery + "\".", "没有文档匹配「" + docSearchQuery + "」。"))
        : null,
    kept.length
      ? e(
          "ul",
          { className: "wr-doc-rows" },
          kept.map(({ entry: x, snippet }) =>
            e(Row, {
              key: x.docId,
              entry: x,
              isOpen: x.docId === openId,
              query: q,
              snippet,
              confirming: pendingDeleteId === x.docId,
              onOpen: () => openRow(x.docId),
              onAskDelete: () => setPendingDeleteId(x.docId),
              onKeep: () => setPendingDeleteId(null),
              onDelete: () => {
                setPendingDeleteId(null);
                life.deleteDocument(x.docId);
              },
            }),
          ),
        )
      : null,
    unreadable
      ? e(
          "p",
          { className: "wr-doc-list-note" },
          unreadable === 1
            ? L("One document could not be read, so only its title was searched.", "有 1 篇文档读不出来，只搜了它的标题。")
            : L(unreadable + " documents could not be read, so only their titles were searched.", "有 " + unreadable + " 篇文档读不出来，只搜了它们的标题。"),
        )
      : null,
  );
}
