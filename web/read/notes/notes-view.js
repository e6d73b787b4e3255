// The Annotations tab: every note of the open reading as a card in reading
// order, the composer of the reader's own note, and the note's delete
// confirmation. Notes and quotes are drawn as text.
import { e, useRef, useEffect } from "../../foundation/react.js";
import { L, KEY_ENTER, colorForCollaborator, personName } from "../../foundation/lang.js";
import { inboxSend } from "../../foundation/chat.js";
import { ANNOTATION_KINDS, annotationKindLabel, annotationKindOf } from "./anchoring.js";
import { ConfirmDialog } from "../dialog.js";

/** The notes in reading order: by paragraph, then by start. */
export function notesInReadingOrder(annotations) {
  return (annotations || []).slice().sort((a, b) => a.paraIndex - b.paraIndex || a.start - b.start);
}

function NoteCard({ a, active, collabs, userName, rc, slots }) {
  const ai = a.role === "ai";
  const author = a.byName || (ai ? "AI" : personName(userName));
  const stop = (fn) => (ev) => {
    ev.stopPropagation();
    fn();
  };
  return e(
    "div",
    {
      ref: (el) => rc.registerCard(a.id, el),
      className: "rd-note-card" + (active ? " active" : "") + (ai ? " ai" : " mine"),
      "data-ann": a.id,
      style: { borderLeftColor: ai ? colorForCollaborator(a.collabId, collabs) : "var(--plain-note)" },
      onClick: () => rc.focusAnnotationFromList(a),
    },
    a.quote ? e("div", { className: "rd-note-quote" }, "“" + a.quote + "”") : null,
    e("div", { className: "rd-note-text" }, a.note),
    slots.cardCheck ? slots.cardCheck(a) : null,
    e(
      "div",
      { className: "rd-note-foot", onClick: (ev) => ev.stopPropagation() },
      e("span", { className: "rd-note-kind rd-kind-" + annotationKindOf(a.kind) }, annotationKindLabel(a.kind)),
      e("span", { className: "rd-note-author" }, author),
      e("span", { className: "rd-note-para" }, L("¶ " + (a.paraIndex + 1), "第 " + (a.paraIndex + 1) + " 段")),
      e("span", { className: "rd-grow" }),
      slots.cardButtons ? slots.cardButtons(a) : null,
      // the term list's button, once the term list is there
      slots.openTermDraft
        ? e(
        "button",
        {
          type: "button",
          className: "rd-note-term" + (a.termSaved ? " kept" : ""),
          title: L("Keep this term in your term list", "把这个词记进术语本"),
          onClick: stop(() => rc.keepTermFromNote(a)),
        },
        a.termSaved ? L("Kept ✓", "已记 ✓") : L("Keep term", "记术语"),
      )
        : null,
      e(
        "button",
        {
          type: "button",
          className: "rd-note-delete",
          title: L("Delete annotation", "删除注释"),
          "aria-label": L("Delete annotation", "删除注释"),
          onClick: stop(() => rc.askRemoveAnnotation(a)),
        },
        "✕",
      ),
    ),
  );
}

function Composer({ draft, draftNote, draftKind, rc }) {
  const box = useRef(null);
  useEffect(() => {
    if (box.current) box.current.focus({ preventScroll: true });
  }, [draft]);
  const blank = !draftNote.trim();
  return e(
    "div",
    { className: "rd-composer" },
    e("div", { className: "rd-composer-quote" }, "“" + draft.quote + "”"),
    e(
      "div",
      { className: "rd-composer-kinds", role: "radiogroup" },
      ANNOTATION_KINDS.map((k) =>
        e(
          "button",
          {
            key: k.id,
            type: "button",
            role: "radio",
            "aria-checked": draftKind === k.id,
            className: "rd-kind-btn rd-kind-" + k.id + (draftKind === k.id ? " on" : ""),
            // the note's text keeps the focus
            onMouseDown: (ev) => ev.preventDefault(),
            onClick: () => rc.setDraftKind(k.id),
          },
          annotationKindLabel(k.id),
        ),
      ),
    ),
    inboxSend(
      e("textarea", {
        ref: box,
        className: "pm-chat-input rd-composer-text",
        rows: 3,
        value: draftNote,
        placeholder: L("Write something… (" + KEY_ENTER + " to save, Esc to cancel)", "写点什么…（" + KEY_ENTER + " 保存，Esc 取消）"),
        onChange: (ev) => rc.setDraftNote(ev.target.value),
        onKeyDown: (ev) => {
          if (ev.key === "Enter" && (ev.metaKey || ev.ctrlKey)) {
            ev.preventDefault();
            rc.saveDraftAnnotation();
          } else if (ev.key === "Escape") {
            ev.preventDefault();
            ev.stopPropagation();
            rc.cancelDraft();
          }
        },
      }),
      { onSend: rc.saveDraftAnnotation, disabled: blank, title: L("Save (" + KEY_ENTER + ")", "保存（" + KEY_ENTER + "）") },
    ),
  );
}

export function NotesColumn({ session, activeId, draft, draftNote, draftKind, collabs, userName, rc, slots }) {
  const notes = notesInReadingOrder(session ? session.annotations : []);
  return e(
    "div",
    { className: "rd-notes" },
    e(
      "div",
      {
        className: "rd-notes-list",
        ref: rc.notesListRef,
        onWheel: rc.noteManualScroll,
        onMouseDown: rc.noteManualScroll,
      },
      notes.length
        ? notes.map((a) => e(NoteCard, { key: a.id, a, active: a.id === activeId, collabs, userName, rc, slots }))
        : e(
            "p",
            { className: "rd-notes-empty" },
            L(
              "No annotations yet. Keep reading and the AI will mark the key sentences; you can also select any sentence and write your own.",
              "还没有注释。往下读，AI 会在关键句上标注；你也可以选中任意一句自己写。",
            ),
          ),
    ),
    draft ? e(Composer, { draft, draftNote, draftKind, rc }) : null,
  );
}

export function DeleteNoteDialog({ note, onCancel, onConfirm }) {
  return e(ConfirmDialog, {
    className: "rd-delete-note",
    title: L("Delete this annotation?", "删除这条注释？"),
    text: L("It can't be undone.", "删掉之后没法撤销。"),
    preview: e(
      "div",
      { className: "rd-confirm-preview" },
      note.quote ? e("div", { className: "rd-confirm-quote" }, "「" + note.quote + "」") : null,
      e("div", { className: "rd-confirm-note" }, note.note),
    ),
    cancelLabel: L("Cancel", "取消"),
    confirmLabel: L("Delete", "删除"),
    onCancel,
    onConfirm: () => onConfirm(note.id),
  });
}
