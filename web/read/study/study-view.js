// The study-notes dialog and the article's map dialog of the open reading.
// Notes and map labels are AI text: drawn as text, never as HTML or Markdown.
import { e } from "../../foundation/react.js";
import { L, tr, relativeTime } from "../../foundation/lang.js";
import { MindMapModal } from "../../mindmap/index.js";
import { clock } from "../clock.js";
import { ReadDialog } from "../dialog.js";
import { deriveReadingTitle } from "../session/sessions-model.js";
import { NOTE_STYLES } from "./study-model.js";

const closeButton = (onClick) =>
  e("button", { type: "button", className: "pm-close-btn", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick }, "✕");

function NotesBody({ note, busy }) {
  return e(
    "div",
    { className: "sn-body" + (busy ? " busy" : "") },
    note.sections.map((sec, i) =>
      e(
        "section",
        { key: i, className: "sn-section" },
        e("h3", null, sec.heading),
        sec.points.length ? e("ul", null, sec.points.map((p, k) => e("li", { key: k }, p))) : null,
      ),
    ),
  );
}

/** The notes dialog (`renderStudyNoteModal`). */
export function StudyNoteModal({ rc, session }) {
  const st = rc.v.study;
  const actions = rc.study;
  const busy = st.notesBusyFor === session.id;
  const error = st.notesError && st.notesError.id === session.id ? st.notesError.text : "";
  const note = session.studyNote && Array.isArray(session.studyNote.sections) ? session.studyNote : null;
  const goLabel = busy ? L("Writing…", "整理中…") : note ? L("Redo", "重新整理") : L("Make notes", "开始整理");
  let body;
  if (note) body = e(NotesBody, { note, busy });
  else if (busy)
    body = e(
      "div",
      { className: "sn-empty" },
      e("p", { className: "lq-stage" }, e("span", { className: "rd-tr-spin" }), L("Reading the whole article and your notes…", "正在通读全文和你的批注…")),
    );
  else body = e("div", { className: "sn-empty" }, e("p", null, L("Pick a style and press “Make notes”.", "选一个样式，点「开始整理」。")));

  return e(
    ReadDialog,
    { className: "sn-modal", onClose: actions.closeNotes, label: L("Study notes", "整理笔记") },
    e("header", { className: "sn-head" }, e("h2", null, L("Study notes", "整理笔记")), e("span", { className: "rd-grow" }), closeButton(actions.closeNotes)),
    e(
      "p",
      { className: "sn-intro" },
      L(
        "The AI turns the article, your annotations and your questions into notes you can come back to.",
        "AI 会把这篇文章、你的批注和你问过的问题，整理成以后能回头看的笔记。",
      ),
    ),
    e(
      "div",
      { className: "sn-controls" },
      e(
        "div",
        { className: "sn-styles", role: "group", "aria-label": L("Structure", "结构") },
        NOTE_STYLES.map((s) =>
          e(
            "button",
            {
              key: s.id,
              type: "button",
              className: "sn-style" + (st.style === s.id ? " on" : ""),
              "aria-pressed": st.style === s.id,
              disabled: busy,
              onClick: () => actions.setStyle(s.id),
            },
            tr(s.label),
          ),
        ),
      ),
      e("button", { type: "button", className: "sn-go", "data-autofocus": true, disabled: busy, onClick: actions.generateStudyNote }, goLabel),
    ),
    error ? e("p", { className: "pm-reffile-error sn-error", role: "alert" }, error) : null,
    body,
    note
      ? e(
          "footer",
          { className: "sn-foot" },
          e(
            "span",
            { className: "sn-meta", role: "status" },
            st.flash ? st.flash.text : L("Made ", "整理于 ") + relativeTime(note.createdAt, clock.now()),
          ),
          e("button", { type: "button", className: "sn-copy", onClick: actions.copyNotes }, L("Copy", "复制")),
          e("button", { type: "button", className: "sn-save", onClick: actions.saveNotes }, L("Save as .md", "存成 .md 文件")),
        )
      : null,
  );
}

/** The article's map in the mind-map dialog; a box's "Go to ¶" closes it and goes to the paragraph. */
export function ReadMapDialog({ rc, session }) {
  const st = rc.v.study;
  const actions = rc.study;
  const id = session.id;
  const title = deriveReadingTitle(session);
  return e(MindMapModal, {
    title,
    fileName: title,
    map: session.mindMap || null,
    busy: st.mapBusyFor === id,
    error: st.mapError && st.mapError.id === id ? st.mapError.text : "",
    onGenerate: actions.generateReadMap,
    onSave: (root) => actions.saveEditedMap(id, root),
    onClose: actions.closeMap,
    onJump: (para) => actions.jumpFromMap(id, para),
  });
}
