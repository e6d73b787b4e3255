// The two screens before a reading shows: the importer (paste box and file
// choice) and the tidy-up screen (edit, split, merge, insert, delete and
// style paragraphs, with undo). Their state lives in import-state.js. A long
// draft is drawn as the reading view draws a long article: the paragraphs at
// the top first, the rest a chunk per task, standing in meanwhile as a block
// of about their height.
import { e, useRef, useState, useEffect, useLayoutEffect, memo } from "../../foundation/react.js";
import { L, KEY, KEY_ENTER } from "../../foundation/lang.js";
import { PARA_STYLES, paraStyleLabel, draftSetStyle, draftMergeWithPrevious, draftReplace } from "./draft.js";
import { ConfirmDialog } from "../dialog.js";
import { LibraryButton } from "../session/library-view.js";
import { CHUNK, EAGER_CHUNKS, estimatedHeight } from "../article/article-chunks.js";
import { paraLang } from "../article/para-lang.js";
import { READ_FILE_TYPES as FILE_TYPES } from "./import-files.js";

function StartButton({ imp, disabled }) {
  return e(
    "button",
    { type: "button", className: "rd-btn-primary rd-start", disabled, onClick: imp.startImport },
    L("Start reading", "开始阅读"),
  );
}

/** In place of the box, a file's text too long for it: what it is, its opening lines, and a way to let it go. */
function HeldText({ imp }) {
  const { name, paragraphs, head } = imp.importHeld;
  // (grouped by hand: the engine's number formatting loads its locale data on first use, a frame or two)
  const count = String(paragraphs).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  return e(
    "div",
    { className: "rd-import-held" },
    e(
      "p",
      { className: "rd-import-held-line" },
      L(
        "“" + name + "” is too long to show in the box (" + count + " paragraphs). It will be read as it is; Tidy up lets you edit it first.",
        "「" + name + "」太长，框里放不下（共 " + count + " 段），会照原样读；要先改字，用“整理排版”。",
      ),
    ),
    e("p", { className: "rd-import-held-preview" }, head.trim() + "…"),
    e("button", { type: "button", className: "pm-icon-btn rd-import-held-clear", onClick: imp.clearHeld }, L("Clear", "清空")),
  );
}

export function ImporterScreen({ imp, readingCount, onOpenLibrary }) {
  const fileInput = useRef(null);
  const box = useRef(null);
  const blank = !imp.importHeld && !imp.importText.trim();
  // The box keeps its own text, and the state follows it at each key. Given
  // the text to hold, the view would also copy all of it into the box's
  // default text at every key, a whole long article (3 MB) read and written
  // again per keystroke; a text put in from elsewhere (a file, Clear) is set
  // here instead.
  useLayoutEffect(() => {
    const t = box.current;
    if (t && t.value !== imp.importText) t.value = imp.importText;
  }, [imp.importText, imp.importHeld]);
  return e(
    "div",
    { className: "rd-screen rd-importer" },
    e(
      "header",
      { className: "pm-topbar rd-topbar" },
      e("div", { className: "pm-brand" }, e("span", { className: "pm-brand-dot" }), e("span", { className: "pm-brand-title" }, L("Read together", "共读"))),
      e("div", { className: "pm-topbar-controls" }, e(LibraryButton, { count: readingCount, onClick: onOpenLibrary })),
    ),
    e(
      "div",
      { className: "rd-import-scroll" },
      e(
        "section",
        { className: "rd-import-card" },
        e("h1", { className: "rd-import-title" }, L("Paste an article to read together", "贴一篇文章，一起读")),
        e(
          "p",
          { className: "rd-import-lead" },
          L(
            "Paste text, or drop in a PDF, Word, or text file — the AI will read along with you, paragraph by paragraph, as you scroll. Long articles are welcome — there's no length limit here.",
            "粘贴文字，或者选一个 PDF、Word、文本文件 —— 你往下读，AI 就一段一段陪你读。长文章也没问题，这里没有长度限制。",
          ),
        ),
        imp.importHeld
          ? e(HeldText, { imp })
          : e("textarea", {
              ref: box,
              className: "rd-import-box",
              placeholder: L("Paste article text here…", "把文章内容粘贴到这里…"),
              onChange: (ev) => imp.setImportText(ev.target.value),
              spellCheck: false,
            }),
        e(
          "div",
          { className: "rd-import-row" },
          e("input", {
            ref: fileInput,
            type: "file",
            className: "rd-file-input",
            accept: FILE_TYPES,
            hidden: true,
            onChange: (ev) => {
              const file = ev.target.files && ev.target.files[0];
              ev.target.value = ""; // the same file can be chosen again
              imp.chooseFile(file);
            },
          }),
          e(
            "button",
            { type: "button", className: "pm-icon-btn rd-choose-file", disabled: imp.importBusy, onClick: () => fileInput.current && fileInput.current.click() },
            L("Choose a file…", "选择文件…"),
          ),
          e("span", { className: "rd-import-hint" }, L("PDF, Word (.docx) or plain text (.txt)", "PDF、Word（.docx）或纯文本（.txt）")),
          e("span", { className: "rd-grow" }),
          e(
            "button",
            {
              type: "button",
              className: "pm-icon-btn rd-open-tidy",
              disabled: blank,
              title: L("Edit text, split paragraphs and set headings before you start reading", "开始阅读之前改字、拆段、设标题"),
              onClick: imp.openTidy,
            },
            L("Tidy up", "整理排版"),
          ),
          e(StartButton, { imp, disabled: blank }),
        ),
        imp.importError ? e("p", { className: "rd-import-error", role: "alert" }, imp.importError) : null,
      ),
    ),
  );
}

function TidyEditor({ imp, insert }) {
  const box = useRef(null);
  useLayoutEffect(() => {
    const t = box.current;
    if (!t) return;
    t.style.height = "auto";
    t.style.height = t.scrollHeight + 2 + "px";
  }, [imp.tidyText]);
  useEffect(() => {
    const t = box.current;
    if (t) {
      t.focus({ preventScroll: false });
      t.setSelectionRange(t.value.length, t.value.length);
    }
  }, []);
  const hint = insert
    ? L("Blank line = several paragraphs · " + KEY_ENTER + " save · esc cancel", "空一行＝多插几段 · " + KEY_ENTER + " 保存 · esc 取消")
    : L(
        "Blank line = split in two · delete everything = remove it · " + KEY_ENTER + " save · esc cancel",
        "空一行＝拆成两段 · 全部删掉＝删除这段 · " + KEY_ENTER + " 保存 · esc 取消",
      );
  return e(
    "div",
    { className: "rd-tidy-editor" },
    e("textarea", {
      ref: box,
      className: "rd-tidy-text",
      value: imp.tidyText,
      placeholder: insert ? L("Text of the new paragraph…", "新段落的内容…") : undefined,
      onChange: (ev) => imp.setTidyText(ev.target.value),
      onKeyDown: (ev) => {
        if (ev.key === "Enter" && (ev.metaKey || ev.ctrlKey)) {
          ev.preventDefault();
          imp.commitTidyEdit();
        } else if (ev.key === "Escape") {
          ev.preventDefault();
          imp.cancelTidyEdit();
        }
      },
    }),
    e(
      "div",
      { className: "rd-tidy-editor-row" },
      e("span", { className: "rd-tidy-editor-hint" }, hint),
      e("button", { type: "button", className: "rd-btn-cancel", onClick: imp.cancelTidyEdit }, L("Cancel", "取消")),
      e("button", { type: "button", className: "rd-btn-primary", onClick: imp.commitTidyEdit }, L("Save", "保存")),
    ),
  );
}

// `live.current` is the screen's latest state: a chunk that was not drawn
// again still acts on the draft as it is now.
function TidyTools({ live, i, style }) {
  const imp = { tidyAction: (...a) => live.current.tidyAction(...a), openInsert: (...a) => live.current.openInsert(...a) };
  const btn = (cls, label, onClick, extra = {}) =>
    e("button", { type: "button", className: "rd-tidy-tool " + cls, onMouseDown: (ev) => ev.preventDefault(), onClick, ...extra }, label);
  return e(
    "div",
    { className: "rd-tidy-tools", role: "toolbar" },
    PARA_STYLES.map((s) =>
      btn("rd-tidy-style" + (s.id === style ? " on" : ""), paraStyleLabel(s.id), () => imp.tidyAction(i, (d, at) => draftSetStyle(d, at, s.id)), {
        key: s.id || "body",
        "aria-pressed": s.id === style,
        "data-style": s.id,
      }),
    ),
    e("span", { className: "rd-tidy-sep", "aria-hidden": "true" }),
    i > 0 ? btn("rd-tidy-merge", L("Merge up", "并入上一段"), () => imp.tidyAction(i, (d, at) => draftMergeWithPrevious(d, at))) : null,
    btn("rd-tidy-insert", L("Insert below", "下方插入"), () => imp.openInsert(i)),
    btn("rd-tidy-delete danger", L("Delete", "删除"), () => imp.tidyAction(i, (d, at) => draftReplace(d, at, ""))),
  );
}

/**
 * How many of a draft's `n` paragraphs are drawn: a short draft all at once,
 * a long one its first chunk, then one chunk more per task until all are.
 * What is counted is the part not yet drawn, at the end: an edit (always of
 * a drawn paragraph) that adds or removes paragraphs shows at once.
 */
function useDrawnParas(n) {
  const [left, setLeft] = useState(() => (n <= EAGER_CHUNKS * CHUNK ? 0 : n - CHUNK));
  useEffect(() => {
    if (left <= 0) return undefined;
    const t = setTimeout(() => setLeft((l) => Math.max(0, l - CHUNK)), 0);
    return () => clearTimeout(t);
  }, [left]);
  return Math.max(0, n - left);
}

/** Whether the open editor (a paragraph index, or "after:" and one) stands in [from, to). */
function editingIn(editing, from, to) {
  if (editing === null || editing === undefined) return null;
  const at = typeof editing === "string" ? Number(editing.slice(6)) : editing;
  return at >= from && at < to ? editing : null;
}

/**
 * One chunk of the draft's paragraphs, from `from` on. It is drawn again only
 * when its paragraphs or their styles change or the open editor is in it, so
 * neither the chunk steps of a long draft nor an edit far away redraw it.
 */
const TidyChunk = memo(
  function TidyChunk({ live, from, paras, styles, editing }) {
    const imp = live.current;
    const rows = [];
    paras.forEach((text, k) => {
      const i = from + k;
      const style = styles[k];
      const open = editing === i;
      rows.push(
        e(
          "div",
          { key: "p" + i + ":" + text.length, className: "rd-tidy-para" + (open ? " editing" : ""), "data-index": i },
          open ? null : e(TidyTools, { live, i, style }),
          open
            ? e(TidyEditor, { imp, insert: false })
            : e(
                "div",
                { className: "rd-para rd-tidy-text-view" + (style ? " st-" + style : ""), lang: paraLang(text) || undefined, onClick: () => live.current.openParagraph(i) },
                text,
              ),
        ),
      );
      if (editing === "after:" + i) rows.push(e("div", { key: "ins" + i, className: "rd-tidy-para editing insert" }, e(TidyEditor, { imp, insert: true })));
    });
    return rows;
  },
  (a, b) => {
    // the open editor follows every keystroke of its text
    if (a.editing !== null || b.editing !== null) return false;
    if (a.live !== b.live || a.from !== b.from || a.paras.length !== b.paras.length) return false;
    for (let k = 0; k < a.paras.length; k++) if (a.paras[k] !== b.paras[k] || a.styles[k] !== b.styles[k]) return false;
    return true;
  },
);

export function TidyScreen({ imp }) {
  const d = imp.tidy;
  const live = useRef(imp);
  live.current = imp;
  const drawn = useDrawnParas(d.paras.length);
  const chunks = [];
  for (let from = 0; from < drawn; from += CHUNK) {
    const to = Math.min(drawn, from + CHUNK);
    const paras = d.paras.slice(from, to);
    chunks.push(
      e(TidyChunk, { key: from, live, from, paras, styles: paras.map((_, k) => d.styles[from + k] || ""), editing: editingIn(imp.tidyEditing, from, to) }),
    );
  }
  return e(
    "div",
    { className: "rd-screen rd-tidy" },
    e(
      "header",
      { className: "pm-topbar rd-topbar" },
      e(
        "div",
        { className: "pm-brand" },
        e("span", { className: "pm-brand-dot" }),
        e("span", { className: "pm-brand-title" }, L("Tidy up", "整理排版")),
        e("span", { className: "rd-tidy-count" }, d.paras.length + L(" paragraphs", " 段")),
      ),
      e(
        "div",
        { className: "pm-topbar-controls" },
        e("button", { type: "button", className: "pm-icon-btn rd-tidy-undo", disabled: !imp.canUndo, title: KEY + "Z", onClick: imp.undoTidy }, L("Undo", "撤销")),
        e("button", { type: "button", className: "pm-icon-btn rd-tidy-discard", onClick: imp.askDiscard }, L("Discard changes", "放弃整理")),
        e(StartButton, { imp, disabled: false }),
      ),
    ),
    e(
      "div",
      { className: "rd-import-scroll" },
      e(
        "p",
        { className: "rd-tidy-hint" },
        L(
          "Click any paragraph to edit its text; a blank line splits it in two. Hover over a paragraph to change its style, merge it into the one above, insert one below, or delete it. Made a mistake? Undo (" + KEY + "Z).",
          "点任意一段就能改字，空一行把它拆成两段。鼠标移到段落上，右上角可以改样式、并入上一段、在下面插一段或删掉。改错了按撤销（" + KEY + "Z）。",
        ),
      ),
      imp.importError ? e("p", { className: "rd-import-error", role: "alert" }, imp.importError) : null,
      e(
        "div",
        { className: "rd-tidy-article" },
        chunks,
        drawn < d.paras.length
          ? e("div", { className: "rd-tidy-rest", "aria-hidden": "true", style: { height: estimatedHeight(d.paras, drawn, d.paras.length) + "px" } })
          : null,
      ),
    ),
    imp.discardAsk
      ? e(ConfirmDialog, {
          title: L("Discard your tidying?", "放弃整理？"),
          text: L(
            "Every change made here will be lost, and you'll be back to the text as it was imported.",
            "这次整理做的修改都会丢掉，回到刚导入时的原文。",
          ),
          cancelLabel: L("Keep tidying", "继续整理"),
          confirmLabel: L("Discard", "放弃修改"),
          onCancel: () => imp.setDiscardAsk(false),
          onConfirm: imp.discardTidy,
          onTop: false,
        })
      : null,
  );
}

