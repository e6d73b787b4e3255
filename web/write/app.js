// Write mode's screen. `WriteModeApp` only wires the pieces together:
//   doc-life.js    the open document, saving, the poll, the chat log, opening and deleting
//   editor.js      the section boxes, typing, formatting, reshaping, chapter splits
//   layout.js      the arrangement, the header's height, the dock, busy flags
//   ai-hooks.js    where the AI collaboration plugs in (rewrite marks, caret, pause, negotiation)
//   io.js          import and export;  doc-list.js  the document list
// and draws the template picker or the workspace (header, notes, columns, dock).
import { e, useState, useRef, useEffect, useCallback, useMemo } from "../foundation/react.js";
import { L, uid } from "../foundation/lang.js";
import { hasHostStorage, hasShellBridge } from "../storage/store.js";
import { openSettings } from "../storage/settings.js";
import { collabName } from "../ai/providers.js";
import { useDocumentLife } from "./document/doc-life.js";
import { useWriteSettings } from "./write-settings.js";
import { useSectionEditor } from "./editor/editor.js";
import { useSectionCaches } from "./editor/caches.js";
import { useWorkspaceLayout } from "./layout/layout.js";
import { useWriteAi } from "./ai/ai-hooks.js";
import { Section, SectionDeleteConfirm, SplitBanner, isOnePage } from "./editor/sections-view.js";
import { SelectionBar } from "./editor/selection-bar.js";
import { renderTocItems, scrollToSection, scrollToChapter } from "./layout/toc.js";
import { WriteHeader } from "./layout/header.js";
import { TemplatePicker } from "./document/picker.js";
import { Dock, DockPanel } from "./layout/dock.js";
import { Dialog } from "./dialog.js";
import { DocumentList } from "./find/doc-list.js";
import { renderChatPlace, renderRefsPlace, busyNames, chatSearchButton } from "./chat/chat-place.js";
import { importFileForWriting, exportDocument } from "./transfer/io.js";
import { tooLongText } from "./refs/ref-files.js";
import { FindBar, useFindState } from "./find/find-bar.js";
import { openRefFile } from "./refs/ref-panel.js";

/**
 * The Write-mode screen. The root mounts it without props; `onWorkspace(w)`,
 * when given, hears the workspace after every render (a test harness uses it).
 */
export function WriteModeApp({ onWorkspace = null } = {}) {
  const [mountId] = useState(uid);
  const chatShowingRef = useRef(false);
  const resetExtrasRef = useRef(null);
  const life = useDocumentLife({ chatShowingRef, resetExtrasRef });
  const settings = useWriteSettings(life.reloadMemory);
  const aiRef = useRef(null);
  const editor = useSectionEditor(life, aiRef);
  const caches = useSectionCaches();
  const sectionIds = useCallback(() => (life.docRef.current ? life.docRef.current.sections.map((s) => s.id) : []), [life.docRef]);
  const layout = useWorkspaceLayout({ setUnread: life.setUnread, chatOpenRef: chatShowingRef, sectionWraps: editor.wraps, sectionIds });
  const [importError, setImportError] = useState("");
  // The line said over a document made of only the opening of a long text: { docId, text }.
  const [importNote, setImportNote] = useState(null);
  // The notes above the columns push them down: the side columns leave room for
  // them, so the chat's box stays inside the window.
  const [notesHeight, setNotesHeight] = useState(0);
  const notesObserver = useRef(null);
  const notesRef = useCallback((el) => {
    if (notesObserver.current) notesObserver.current.disconnect();
    notesObserver.current = null;
    if (!el || typeof ResizeObserver === "undefined") return;
    const ro = new ResizeObserver(() => requestAnimationFrame(() => setNotesHeight(el.offsetHeight || 0)));
    ro.observe(el);
    notesObserver.current = ro;
  }, []);
  useEffect(() => () => notesObserver.current && notesObserver.current.disconnect(), []);
  // the document list's search texts, kept while Write mode is mounted; the find's startFind
  const [docTextCache] = useState(() => new Map());
  const findApi = useRef(null);
  // the picker closed back to the document: the focus goes to the menu it was asked from
  const focusDocMenu = useRef(false);
  useEffect(() => {
    if (!focusDocMenu.current || life.pickerShowing) return;
    focusDocMenu.current = false;
    const menu = document.querySelector(".wr-doc-menu");
    if (menu) menu.focus({ preventScroll: true });
  });
  const find = useFindState();

  /** The whole workspace, as the pieces and the AI collaboration see it. */
  const w = { life, editor, layout, settings, caches, docTextCache, findApi };
  const ai = useWriteAi(w);
  aiRef.current = ai;
  w.ai = ai;
  resetExtrasRef.current = () => {
    editor.reset();
    ai.reset();
  };

  useEffect(() => {
    if (onWorkspace) onWorkspace(w);
  });

  // The reference-material dialog starts clean each time it opens: an error
  // of an earlier attempt goes with the dialog, however it was closed.
  const { clearRefError } = ai;
  useEffect(() => {
    if (!layout.refFilesOpen) clearRefError();
  }, [layout.refFilesOpen, clearRefError]);

  // Enter starts a new paragraph, not a DIV (an engine that refuses is ignored).
  useEffect(() => {
    try {
      document.execCommand("defaultParagraphSeparator", false, "p");
    } catch {
      // the filter turns DIV lines into paragraphs when they are read back
    }
  }, []);

  const { setActiveSectionId } = life;
  const onSection = useCallback((id) => scrollToSection(editor, setActiveSectionId, id), [editor.wraps, setActiveSectionId]);
  const onChapter = useCallback((id, heading) => scrollToChapter(editor, layout.stickyTop, id, heading), [editor.boxes, layout.stickyTop]);

  // One handler set for every section, unchanged between renders so that only
  // the section whose text changed is drawn again.
  const api = useMemo(
    () => ({
      boxRef: editor.boxRef,
      wrapRef: editor.wrapRef,
      input: (id, ev) => editor.handleEditorInput(id, ev, true),
      focus: editor.handleFocus,
      blur: editor.handleBlur,
      compositionStart: editor.handleCompositionStart,
      compositionEnd: editor.handleCompositionEnd,
      paste: editor.handlePaste,
      keyDown: editor.handleKeyDown,
      startRename: editor.startRenameSection,
      finishRename: editor.finishRenameSection,
      setDraft: (draft) => editor.setRenaming((r) => (r ? { ...r, draft } : r)),
      move: editor.moveSection,
      askDelete: editor.askDeleteSection,
      addAfter: editor.addSectionAfter,
      split: editor.splitSectionIntoChapters,
      dismissHint: editor.dismissChapterHint,
      undoRewrite: (id) => aiRef.current.undoRewrite(id),
    }),
    // every one of these is stable for the mount
    [editor.boxRef, editor.handleEditorInput, editor.handleFocus, editor.handleBlur, editor.finishRenameSection, editor.addSectionAfter],
  );

  const doc = life.doc;
  const documentCount = life.index.length;
  const menuItems = [
    {
      label: L("My documents", "我的文档") + (documentCount ? " (" + documentCount + ")" : ""),
      desc: L("Open or search what you’ve written", "打开或搜索写过的文档"),
      onClick: () => {
        life.refreshIndex();
        life.setDocListOpen(true);
      },
    },
    { label: L("New document", "新建文档"), desc: L("Start from a template", "从一个格式开始"), onClick: () => life.setPickerAsked(true) },
    "-",
    { label: L("Export as Markdown (.md)", "导出为 Markdown（.md）"), disabled: !exportDocument, onClick: () => exportDocument && exportDocument("md", life.docRef.current) },
    { label: L("Export as Word (.doc)", "导出为 Word（.doc）"), disabled: !exportDocument, onClick: () => exportDocument && exportDocument("doc", life.docRef.current) },
    {
      label: L("Export as PDF", "导出为 PDF"),
      desc: L("Opens the print window — choose “Save as PDF”", "会打开打印窗口 —— 选「存储为 PDF」"),
      disabled: !exportDocument,
      onClick: () => exportDocument && exportDocument("pdf", life.docRef.current),
    },
  ];

  const importFile = importFileForWriting
    ? (file) => {
        setImportError("");
        setImportNote(null);
        Promise.resolve()
          .then(() => importFileForWriting(file, w))
          .then((made) => made && made.cut && setImportNote({ docId: made.docId, text: tooLongText(file.name) }))
          .catch((err) => setImportError(err && err.message ? err.message : String(err)));
      }
    : null;

  const rootStyle = { "--sticky-top": layout.stickyTop() + "px", "--wr-notes-h": notesHeight + "px" };
  const root = (...children) =>
    e("main", { className: "wr-app" + (layout.wide ? " wide" : " narrow"), "data-mode": "write", "data-mount": mountId, style: rootStyle }, ...children);

  if (!life.initialized) return root(null);
  if (life.pickerShowing) {
    // over an open document the picker closes back to it, the focus on the menu it was asked from
    const closePicker = doc
      ? () => {
          focusDocMenu.current = true;
          life.setPickerAsked(false);
        }
      : null;
    return root(e(TemplatePicker, { onPick: life.startWithTemplate, onImport: importFile, importError, onClose: closePicker }));
  }
  if (!doc) return root(null);

  const onePage = isOnePage(doc);
  const tocCtx = { doc, viewSectionId: layout.wide ? layout.viewSectionId : null, activeSectionId: life.activeSectionId, headingsOf: caches.headingsOf, onSection, onChapter };
  const busyText = busyNames(settings.collaborators, layout.busy, collabName);
  const noKey = !settings.collaborators.some((c) => c && c.apiKey);
  const refCount = Array.isArray(doc.refFiles) ? doc.refFiles.length : 0;
  const split = editor.lastSplit && editor.lastSplit.docId === doc.docId ? editor.lastSplit : null;
  const showDockToc = doc.sections.length > 1 || caches.headingsOf(doc.sections[0]).length > 0;

  const rightColumn = () =>
    e(
      "aside",
      { className: "wr-right" },
      e(
        "div",
        { className: "wr-right-head" },
        e(
          "div",
          { className: "wr-tabs", role: "tablist" },
          e(
            "button",
            { type: "button", role: "tab", className: "wr-tab" + (layout.rightTab === "chat" ? " on" : ""), "aria-selected": layout.rightTab === "chat", onClick: () => layout.setRightTab("chat") },
            L("Chat", "聊天"),
            layout.rightTab !== "chat" && life.unread > 0 ? " " + life.unread : "",
          ),
          e(
            "button",
            { type: "button", role: "tab", className: "wr-tab" + (layout.rightTab === "refs" ? " on" : ""), "aria-selected": layout.rightTab === "refs", onClick: () => layout.setRightTab("refs") },
            L("References", "参考资料"),
            refCount ? " " + refCount : "",
          ),
        ),
        e("span", { className: "wr-head-tools" }, busyText ? e("span", { className: "wr-busy-names" }, busyText) : null, layout.rightTab === "chat" ? chatSearchButton(w) : null),
      ),
      e("div", { className: "wr-right-body" + (layout.rightTab === "chat" ? " chat" : "") }, layout.rightTab === "chat" ? renderChatPlace(w) : renderRefsPlace(w)),
    );

  return root(
    e(WriteHeader, { w, menuItems, findPlace: e(FindBar, { find, doc, apiRef: findApi, getBoxes: () => Array.from(document.querySelectorAll(".wr-app .wr-section .wr-box")) }) }),
    e(SelectionBar, { applyFormat: editor.applyFormat, stickyTop: layout.stickyTop, headerHeight: layout.headerHeight }),
    e(
      "div",
      { className: "wr-notes", ref: notesRef },
      !hasHostStorage && !hasShellBridge
      ? e(
          "p",
          { className: "wr-note wr-browser-note" },
          L(
            "Running in a browser — documents are saved in this browser only, and only Anthropic (Claude) can be called from here; other providers need the desktop app.",
            "现在是在浏览器里运行 —— 文档只保存在这个浏览器里，而且只能调用 Anthropic（Claude）；其他服务商需要用桌面版 App。",
          ),
        )
      : null,
    importNote && importNote.docId === doc.docId
      ? e(
          "p",
          { className: "wr-note wr-import-note", role: "status" },
          importNote.text + " ",
          e("button", { type: "button", className: "wr-link-btn", "aria-label": L("Dismiss", "关掉"), onClick: () => setImportNote(null) }, "✕"),
        )
      : null,
    noKey
      ? e(
          "p",
          { className: "wr-note wr-nokey-note" },
          L("No AI is connected yet. ", "还没有接上 AI。"),
          e("button", { type: "button", className: "wr-link-btn", onClick: openSettings }, L("Open Settings to add a key", "打开设置，填一个 key")),
        )
      : null,
    ),
    e(
      "div",
      { className: "wr-main" },
      layout.wide && layout.leftOpen
        ? e("aside", { className: "wr-left" }, e("div", { className: "wr-col-head" }, L("Contents", "目录")), e("nav", { className: "wr-toc" }, renderTocItems(tocCtx)))
        : null,
      e(
        "div",
        { className: "wr-pane" },
        ai.negotiating ? e("div", { className: "wr-banner wr-negotiation" }, L("⚖ Comparing your edit to the AI's version…", "⚖ 正在比较你的改动和 AI 的版本…")) : null,
        split ? e(SplitBanner, { count: split.count, onUndo: editor.undoSplit, onClose: () => editor.setLastSplit(null) }) : null,
        e(
          "div",
          { className: "wr-sections", key: doc.docId },
          doc.sections.map((sec, i) => {
            const lines = doc.chapterHintDismissed ? null : caches.chapterLinesOf(sec);
            return e(Section, {
              key: sec.id,
              sec,
              index: i,
              count: doc.sections.length,
              onePage,
              mark: ai.marks[sec.id] || null,
              renamingDraft: editor.renaming && editor.renaming.id === sec.id ? editor.renaming.draft : null,
              hintLines: lines && lines.length >= 2 ? lines : null,
              api,
            });
          }),
        ),
        ai.renderCursors(),
      ),
      layout.wide && layout.rightOpen ? rightColumn() : null,
    ),
    editor.deleteAsk
      ? e(SectionDeleteConfirm, {
          ask: editor.deleteAsk,
          onCancel: () => editor.setDeleteAsk(null),
          onDelete: () => {
            const id = editor.deleteAsk.id;
            editor.setDeleteAsk(null);
            editor.deleteSection(id);
          },
        })
      : null,
    !layout.wide ? e(Dock, { layout, unread: life.unread, showToc: showDockToc }) : null,
    !layout.wide && layout.tocOpen && showDockToc
      ? e(
          DockPanel,
          { layout, width: 250, maxHeight: Math.min(400, window.innerHeight - 100), className: "wr-toc-panel", title: L("Contents", "目录"), onClose: () => layout.setTocOpen(false) },
          e("nav", { className: "wr-toc" }, renderTocItems(tocCtx, () => layout.setTocOpen(false))),
        )
      : null,
    !layout.wide && layout.chatOpen
      ? e(
          DockPanel,
          {
            layout,
            width: 340,
            height: Math.min(520, window.innerHeight - 100),
            className: "wr-chat-panel",
            title: L("Chat", "聊天"),
            onClose: layout.closeChat,
            extra: e("span", { className: "wr-head-tools" }, busyText ? e("span", { className: "wr-busy-names" }, busyText) : null, chatSearchButton(w)),
          },
          renderChatPlace(w),
        )
      : null,
    !layout.wide && layout.refFilesOpen
      ? e(
          Dialog,
          { className: "wr-refs-dialog", onClose: () => layout.setRefFilesOpen(false), labelledBy: "wr-refs-title" },
          e(
            "div",
            { className: "wr-dialog-head" },
            e("h2", { id: "wr-refs-title", className: "wr-dialog-title" }, L("Reference material", "参考资料")),
            e("button", { type: "button", className: "pm-close-btn", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick: () => layout.setRefFilesOpen(false) }, "✕"),
          ),
          openRefFile(w)
            ? null
            : e(
                "p",
                { className: "pm-modal-sub wr-refs-lead" },
                L(
                  "Attach judgments, notes, an outline or other sources — the AI reads them while writing, commenting on and editing this document.",
                  "放判决、笔记、提纲或别的资料 —— AI 写、评论和修改这篇的时候都会参考。",
                ),
              ),
          renderRefsPlace(w),
        )
      : null,
    life.docListOpen ? e(DocumentList, { w }) : null,
  );
}
