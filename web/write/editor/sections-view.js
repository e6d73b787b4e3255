// The open document's sections on screen: each one's chapter hint, head,
// rewrite mark and box, the add button, and the section-delete confirmation.
import { e, memo, useEffect, useRef } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { cssString } from "./box-dom.js";
import { Dialog } from "../dialog.js";
import { useLang } from "../../foundation/lang-view.js";

const START_WRITING = () => L("Start writing…", "开始写吧…");

/** Whether a document shows as one page: blank, with exactly one section. */
export const isOnePage = (doc) => !!doc && doc.templateId === "blank" && doc.sections.length === 1;

function ChapterHint({ lines, onSplit, onDismiss }) {
  const first = lines[0];
  const last = lines[lines.length - 1];
  return e(
    "div",
    { className: "wr-chapter-hint" },
    e(
      "span",
      { className: "wr-chapter-hint-text" },
      L(`Found ${lines.length} chapter headings (${first} … ${last}).`, `这里找到 ${lines.length} 个章节标题（${first} … ${last}）。`),
    ),
    e("button", { type: "button", className: "wr-chip-btn", onClick: onSplit }, L("Split by chapter", "按章节拆开")),
    e(
      "button",
      {
        type: "button",
        className: "wr-x-btn",
        title: L("Don’t suggest this again for this document", "这篇文档不再提示"),
        "aria-label": L("Dismiss", "不用了"),
        onClick: onDismiss,
      },
      "✕",
    ),
  );
}

function RenameField({ draft, api }) {
  const ref = useRef(null);
  useEffect(() => {
    if (ref.current) ref.current.focus();
  }, []);
  return e("input", {
    ref,
    className: "wr-sec-rename",
    value: draft,
    placeholder: L("Section name, e.g. Background", "节名，比如：背景"),
    onChange: (ev) => api.setDraft(ev.target.value),
    // Enter and Escape send the typing on into the section's text; leaving
    // the field for nothing (a click beside it) does too, once the click is over.
    onKeyDown: (ev) => {
      if (ev.key === "Enter" && !ev.nativeEvent.isComposing && ev.keyCode !== 229) {
        ev.preventDefault();
        api.finishRename(true, "now");
      } else if (ev.key === "Escape") {
        ev.preventDefault();
        api.finishRename(false, "now");
      }
    },
    onBlur: (ev) => api.finishRename(true, ev.relatedTarget ? null : "if-idle"),
  });
}

function SectionHead({ sec, index, count, renamingDraft, api }) {
  const untitled = !sec.title;
  return e(
    "div",
    { className: "wr-sec-head" },
    renamingDraft !== null
      ? e(RenameField, { draft: renamingDraft, api })
      : e(
          "button",
          {
            type: "button",
            className: "wr-sec-title" + (untitled ? " untitled" : ""),
            title: L("Click to rename", "点一下改名"),
            onClick: () => api.startRename(sec),
          },
          untitled ? L("Untitled section — click to name it", "未命名的一节 —— 点这里起个名字") : sec.title,
        ),
    e(
      "div",
      { className: "wr-sec-tools" },
      e("button", { type: "button", className: "wr-tool-btn", title: L("Move up", "上移"), "aria-label": L("Move up", "上移"), disabled: index === 0, onClick: () => api.move(sec.id, -1) }, "↑"),
      e(
        "button",
        { type: "button", className: "wr-tool-btn", title: L("Move down", "下移"), "aria-label": L("Move down", "下移"), disabled: index === count - 1, onClick: () => api.move(sec.id, 1) },
        "↓",
      ),
      e("button", { type: "button", className: "wr-tool-btn danger", disabled: count <= 1, onClick: () => api.askDelete(sec) }, L("Delete", "删除")),
    ),
  );
}

/** One section; redrawn only when its own props change, never its box's content. */
export const Section = memo(function Section({ sec, index, count, onePage, mark, renamingDraft, hintLines, api }) {
  useLang(); // redrawn on a language switch
  const placeholder = onePage || !sec.hint ? START_WRITING() : sec.hint;
  return e(
    "section",
    { className: "wr-section" + (onePage ? " one-page" : "") + (index === count - 1 ? " last" : ""), "data-section": sec.id, ref: (el) => api.wrapRef(sec.id, el) },
    !onePage && hintLines ? e(ChapterHint, { lines: hintLines, onSplit: () => api.split(sec.id), onDismiss: api.dismissHint }) : null,
    onePage ? null : e(SectionHead, { sec, index, count, renamingDraft, api }),
    mark
      ? e(
          "div",
          { className: "wr-rewrite-row" },
          L("Edited by ", "改动来自 "),
          e("span", { className: "wr-rewrite-name" }, mark.name || "AI"),
          e("button", { type: "button", className: "wr-chip-btn", onClick: () => api.undoRewrite(sec.id) }, L("Undo", "撤销")),
        )
      : null,
    e("div", {
      ref: api.boxRef(sec.id),
      className: "wr-box" + (mark ? " rewritten" : ""),
      contentEditable: true,
      role: "textbox",
      "aria-multiline": "true",
      "aria-label": sec.title || placeholder,
      spellCheck: true,
      style: { "--ph": cssString(placeholder) },
      onInput: (ev) => api.input(sec.id, ev),
      onFocus: () => api.focus(sec.id),
      onBlur: () => api.blur(sec.id),
      onCompositionStart: () => api.compositionStart(sec.id),
      onCompositionEnd: (ev) => api.compositionEnd(sec.id, ev),
      onPaste: (ev) => api.paste(sec.id, ev),
      onKeyDown: (ev) => api.keyDown(sec.id, ev),
    }),
    onePage
      ? null
      : e("button", { type: "button", className: "wr-add-sec", onClick: () => api.addAfter(sec.id) }, L("+ Add a section here", "＋ 在这里加一节")),
  );
});

/** The confirmation before a written section is deleted. */
export function SectionDeleteConfirm({ ask, onCancel, onDelete }) {
  const title = ask.title
    ? L("Delete “" + ask.title + "”?", "删除「" + ask.title + "」这一节？")
    : L("Delete this section?", "删除这一节？");
  return e(
    Dialog,
    { className: "wr-confirm", onClose: onCancel, onTop: true, labelledBy: "wr-del-title", initialFocus: ".wr-danger-btn" },
    e("h2", { id: "wr-del-title", className: "wr-dialog-title" }, title),
    e("p", { className: "pm-modal-sub" }, L("What’s written in it goes too, and it can’t be undone.", "里面写的内容会一起删掉，删了没法撤销。")),
    e("blockquote", { className: "wr-preview" }, ask.preview + (ask.preview.length === 120 ? "…" : "")),
    e(
      "div",
      { className: "wr-dialog-actions" },
      e("button", { type: "button", className: "wr-plain-btn", onClick: onCancel }, L("Cancel", "取消")),
      e("button", { type: "button", className: "wr-danger-btn", onClick: onDelete }, L("Delete", "删除")),
    ),
  );
}

/** The banner after a chapter split, with its undo. */
export function SplitBanner({ count, onUndo, onClose }) {
  return e(
    "div",
    { className: "wr-banner wr-split-banner", role: "status" },
    e(
      "span",
      null,
      L(
        "Split into " + count + " sections — one per chapter. The contents list now jumps between them.",
        "已按章节拆成 " + count + " 节，可以用「目录」在各章之间跳转。",
      ),
    ),
    e("button", { type: "button", className: "wr-chip-btn", onMouseDown: (ev) => ev.preventDefault(), onClick: onUndo }, L("Undo", "撤销")),
    e(
      "button",
      { type: "button", className: "wr-x-btn", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onMouseDown: (ev) => ev.preventDefault(), onClick: onClose },
      "✕",
    ),
  );
}
