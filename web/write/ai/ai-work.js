// How the collaborators change the open document: small edits with their
// report and one-click undo, the section edit of a judgment call (a rewrite,
// or small edits for a long section), the undo of a rewrite, the negotiation
// when the person changes a rewritten section, and the AI cursors.
//
// Every job keeps the id of the document it began for; with another document
// open by the time it ends it changes and posts nothing. Edits in the section
// that has the person's focus are made in the live box, so no keystroke is
// lost and the caret stays; every other change starts from the latest saved
// document. Undo steps are stored cleaned and compared cleaned, so an undo
// still works after a restart.
import { useState, useRef, useCallback, useEffect } from "../../foundation/react.js";
import { L, APP_NAME, uid, nowLabel } from "../../foundation/lang.js";
import { isActive } from "../../ai/providers.js";
import { extractJson } from "../../ai/replies.js";
import { cleanSectionHtml, htmlTextContent, parseInert, plainTextOf } from "../document/model.js";
import { boxHtml } from "../editor/box-dom.js";
import { findSection, emptyWant } from "./ai-context.js";
import {
  applyTextEditsToNode,
  describeTextEdits,
  groupEditsBySection,
  stillMissed,
  stripCodeFence,
  verdictOf,
  smallEditsPrompt,
  rewritePrompt,
  negotiatePrompt,
  SMALL_EDITS_SYSTEM,
  REWRITE_SYSTEM,
  NEGOTIATE_SYSTEM,
  REWRITE_LIMIT,
  editingLabel,
  editErrorText,
  heldGroundText,
  editedSinceText,
  sectionLabel,
} from "./ai-edits.js";
import { aiMessage } from "./ai-calls.js";
import { hintedError } from "../../ai/error-hints.js";

export const CURSOR_SHOW_MS = 300;
export const CURSOR_CLICK_AFTER_MS = 650;
export const CURSOR_CLICK_MS = 350;
export const CURSOR_HIDE_MS = 900;

/** `w`: the workspace; `calls`: the pieces of `useAiCalls`; `marks`: the rewrite marks. */
export function useAiWork(w, calls, marks) {
  const { life, editor, layout, settings } = w;
  const { stillOpen, postFor } = calls;
  const [negotiating, setNegotiatingState] = useState(null);
  const negotiatingRef = useRef(null);
  const setNegotiating = (v) => {
    negotiatingRef.current = v;
    setNegotiatingState(v);
  };
  const [cursors, setCursors] = useState({});
  const cursorTimers = useRef(new Map()); // collaborator id → timers

  const liveBoxOf = (sectionId) => {
    const box = editor.boxes.current.get(sectionId);
    if (!box || typeof document === "undefined") return null;
    const active = document.activeElement;
    return active && (box === active || box.contains(active)) ? box : null;
  };

  // ---- the cursors ---------------------------------------------------------------------------------

  const patchCursor = (id, patch) => setCursors((all) => ({ ...all, [id]: { ...(all[id] || {}), ...patch } }));
  const later = (id, ms, fn) => {
    let list = cursorTimers.current.get(id);
    if (!list) cursorTimers.current.set(id, (list = []));
    list.push(setTimeout(fn, ms));
  };
  const clearCursorTimers = (id) => {
    for (const t of cursorTimers.current.get(id) || []) clearTimeout(t);
    cursorTimers.current.delete(id);
  };

  const moveAiCursorTo = (collab, sectionId, label) => {
    if (!collab) return;
    life.setActiveSectionId(sectionId);
    clearCursorTimers(collab.id);
    later(collab.id, CURSOR_SHOW_MS, () => {
      let top = 20;
      let left = 20;
      const box = editor.boxes.current.get(sectionId);
      const pane = box && box.closest(".wr-pane");
      if (box && pane) {
        const b = box.getBoundingClientRect();
        const p = pane.getBoundingClientRect();
        top = b.top - p.top;
        left = b.left - p.left;
      }
      patchCursor(collab.id, { visible: true, top, left, label, clicking: false, name: calls.collabNameOf(collab) });
      later(collab.id, CURSOR_CLICK_AFTER_MS, () => {
        patchCursor(collab.id, { clicking: true });
        later(collab.id, CURSOR_CLICK_MS, () => patchCursor(collab.id, { clicking: false }));
      });
    });
  };

  const hideAiCursor = (collab) => {
    if (!collab) return;
    later(collab.id, CURSOR_HIDE_MS, () => patchCursor(collab.id, { visible: false, clicking: false }));
  };

  // ---- small edits ---------------------------------------------------------------------------------

  /**
   * Applies a collaborator's edits to the open document (when `docId` is
   * given, only while that document is open), saves, posts the report.
   * Returns the number of edits applied.
   */
  const applyAiTextEdits = (collab, edits, docId) => {
    const d = life.docRef.current;
    if (!d || (docId && !stillOpen(docId))) return 0;
    const { groups, missed } = groupEditsBySection(d, edits);
    const sections = d.sections.slice();
    const undo = [];
    const applied = [];
    for (const [sectionId, list] of groups) {
      const at = sections.findIndex((s) => s.id === sectionId);
      const sec = sections[at];
      const live = liveBoxOf(sectionId);
      let before;
      let after;
      let result;
      if (live) {
        before = boxHtml(live);
        result = applyTextEditsToNode(live, list);
        after = boxHtml(live);
      } else {
        before = sec.text || "";
        const body = parseInert(before);
        result = applyTextEditsToNode(body, list, null);
        after = body.innerHTML;
      }
      applied.push(...result.applied);
      missed.push(...result.missed);
      if (result.applied.length) {
        sections[at] = { ...sec, text: after };
        undo.push({ sectionId, before: cleanSectionHtml(before), after: cleanSectionHtml(after) });
      }
    }
    if (undo.length) life.saveDoc({ ...d, sections });
    const plainAll = sections.map((s) => plainTextOf(s.text)).join("\n");
    const left = stillMissed(missed, plainAll);
    if (applied.length || left.length) {
      life.pushMessage(aiMessage(collab, describeTextEdits(applied, left), { tag: "edited", ...(undo.length ? { undo } : {}) }));
    }
    return applied.length;
  };

  /** The undo of an edit report: all of it, or nothing when a touched section changed since. */
  const undoTextEdits = (msg) => {
    const d = life.docRef.current;
    if (!d || !msg || !Array.isArray(msg.undo) || msg.reverted) return false;
    const holds = msg.undo.every((step) => {
      const sec = findSection(d, step.sectionId);
      return sec && cleanSectionHtml(sec.text) === cleanSectionHtml(step.after);
    });
    if (!holds) {
      life.pushMessage({ id: uid(), role: "ai", name: APP_NAME, tag: "setup", text: editedSinceText(), time: nowLabel() });
      return false;
    }
    const back = new Map(msg.undo.map((step) => [step.sectionId, cleanSectionHtml(step.before)]));
    life.saveDoc({ ...d, sections: d.sections.map((s) => (back.has(s.id) ? { ...s, text: back.get(s.id) } : s)) });
    for (const [id, html] of back) editor.forceEditorHtml(id, html);
    life.changeMessage(msg.id, { reverted: true });
    return true;
  };

  // ---- rewrites ------------------------------------------------------------------------------------

  /**
   * Puts a collaborator's HTML into a section of the job's document: filtered,
   * saved, shown in the box even while the person is in it (after an input
   * composition), and marked "Edited by" with the text it replaced (what the
   * person typed meanwhile included) for the Undo. Returns whether it landed.
   */
  const applyAiRewrite = (collab, sectionId, html, docId) => {
    const d = life.docRef.current;
    if (!d || (docId && !stillOpen(docId))) return false;
    const at = d.sections.findIndex((s) => s.id === sectionId);
    if (at < 0) return false;
    const clean = cleanSectionHtml(html);
    const live = liveBoxOf(sectionId);
    const before = live ? boxHtml(live) : d.sections[at].text || "";
    const sections = d.sections.slice();
    sections[at] = { ...sections[at], text: clean };
    editor.cancelNegotiationTimer(sectionId);
    editor.pendingAiVersion.current.delete(sectionId);
    life.saveDoc({ ...d, sections });
    const box = editor.boxes.current.get(sectionId);
    if (box && editor.composingRef.current && live) {
      // The composition's own end would save the old text over the new: the box
      // takes the new text first, and that is what the end then saves.
      box.addEventListener("compositionend", () => editor.forceEditorHtml(sectionId, clean), { once: true });
    } else {
      editor.forceEditorHtml(sectionId, clean);
    }
    marks.setMark(sectionId, { collabId: collab.id, name: calls.collabNameOf(collab), before: cleanSectionHtml(before) });
    return true;
  };

  const busy = (collab) => layout.isCollaboratorBusy(collab.id);

  const aiSmallEditsToSection = async (collab, sectionId, hint) => {
    const d0 = life.docRef.current;
    const sec0 = findSection(d0, sectionId);
    if (!collab || !sec0) return;
    const docId = d0.docId;
    layout.setCollaboratorBusy(collab.id, true);
    moveAiCursorTo(collab, sectionId, editingLabel());
    try {
      const want = calls.contextWant(null);
      if (!want.full && !want.sections.has(sectionId) && !want.spans.some((s) => s.sectionId === sectionId)) want.sections.add(sectionId);
      const view = calls.buildDocContext(d0, want);
      const ref = calls.refBlock(d0, { focus: calls.caretFocusText(sectionId) + (hint ? "\n" + hint : ""), budget: 4000 });
      const system = calls.buildPersonaPrefix(collab) + SMALL_EDITS_SYSTEM;
      const answer = await calls.callAIWithSearch(collab, system, smallEditsPrompt(view.text, ref.text, sec0, view.partial, hint), {
        feature: "write-edit",
        docId,
      });
      if (!stillOpen(docId)) return;
      const parsed = extractJson(answer);
      if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return;
      if (typeof parsed.summary === "string" && parsed.summary.trim()) postFor(docId, aiMessage(collab, parsed.summary.trim(), { spontaneous: true }));
      const edits = Array.isArray(parsed.edits) ? parsed.edits.filter((x) => x && typeof x === "object").map((x) => ({ ...x, sectionId })) : [];
      if (edits.length) applyAiTextEdits(collab, edits, docId);
    } catch (err) {
      postFor(docId, aiMessage(collab, editErrorText(hintedError(err))));
    } finally {
      hideAiCursor(collab);
      layout.setCollaboratorBusy(collab.id, false);
    }
  };

  /** The judgment call's edit of one section: a rewrite, or small edits for a long section. */
  const aiEditSection = async (collab, sectionId, hint) => {
    if (!collab || busy(collab) || !collab.apiKey) return;
    const d0 = life.docRef.current;
    const sec0 = findSection(d0, sectionId);
    if (!sec0) return;
    if (plainTextOf(sec0.text).length > REWRITE_LIMIT) return aiSmallEditsToSection(collab, sectionId, hint);
    const docId = d0.docId;
    layout.setCollaboratorBusy(collab.id, true);
    const revised = sec0.text || "";
    moveAiCursorTo(collab, sectionId, editingLabel());
    try {
      const want = emptyWant();
      want.sections.add(sectionId);
      const view = calls.buildDocContext(d0, want);
      const focus = (sec0.title || "") + "\n" + plainTextOf(revised) + (hint ? "\n" + hint : "");
      const ref = calls.refBlock(d0, { focus, budget: 4000 });
      const system = calls.buildPersonaPrefix(collab) + REWRITE_SYSTEM;
      const answer = await calls.callAIWithSearch(collab, system, rewritePrompt(view.text, ref.text, sec0, revised, hint), {
        feature: "write-edit",
        docId,
      });
      if (!stillOpen(docId)) return;
      const html = stripCodeFence(answer);
      if (html && htmlTextContent(html) !== htmlTextContent(revised)) applyAiRewrite(collab, sectionId, html, docId);
    } catch (err) {
      postFor(docId, aiMessage(collab, editErrorText(hintedError(err))));
    } finally {
      hideAiCursor(collab);
      layout.setCollaboratorBusy(collab.id, false);
    }
  };

  /** The "Undo" of a rewrite: the text before it comes back; the collaborator is not asked. */
  const undoAiEdit = (sectionId) => {
    const mark = marks.marksRef.current[sectionId];
    editor.cancelNegotiationTimer(sectionId);
    editor.pendingAiVersion.current.delete(sectionId);
    marks.dropMark(sectionId);
    const d = life.docRef.current;
    if (!mark || !d) return;
    const at = d.sections.findIndex((s) => s.id === sectionId);
    if (at < 0) return;
    const before = cleanSectionHtml(mark.before || "");
    const sections = d.sections.slice();
    sections[at] = { ...sections[at], text: before };
    life.saveDoc({ ...d, sections });
    editor.forceEditorHtml(sectionId, before);
  };

  // ---- the negotiation ------------------------------------------------------------------------------

  /** Settles a verdict, unless the rewrite was undone or settled, the section deleted or another document opened meanwhile. */
  const applyNegotiationResult = (sectionId, mark, collab, verdict, aiVersion, docId) => {
    if (!stillOpen(docId) || marks.marksRef.current[sectionId] !== mark) return;
    const d = life.docRef.current;
    const at = d.sections.findIndex((s) => s.id === sectionId);
    if (at < 0) return;
    const section = sectionLabel(d.sections[at]);
    if (verdict.accept) {
      marks.dropMark(sectionId);
      if (verdict.reason) postFor(docId, aiMessage(collab, verdict.reason, { tag: "agreed", section }));
      return;
    }
    editor.cancelNegotiationTimer(sectionId);
    editor.pendingAiVersion.current.delete(sectionId);
    const sections = d.sections.slice();
    sections[at] = { ...sections[at], text: aiVersion };
    life.saveDoc({ ...d, sections });
    editor.forceEditorHtml(sectionId, aiVersion);
    postFor(docId, aiMessage(collab, verdict.reason || heldGroundText(), { tag: "held ground", section }));
  };

  /** The person changed a rewritten section: the collaborator accepts it or puts its own version back. */
  const negotiateEdit = async (sectionId, aiVersion, userVersion) => {
    const d = life.docRef.current;
    const mark = marks.marksRef.current[sectionId];
    if (!d || !mark) return;
    const docId = d.docId;
    const collab = settings.collaboratorsRef.current.find((c) => c && c.id === mark.collabId);
    if (!isActive(collab)) {
      marks.dropMark(sectionId);
      return;
    }
    const token = { sectionId, deciding: true };
    setNegotiating(token);
    let verdict;
    try {
      const answer = await calls.callAI(collab, NEGOTIATE_SYSTEM, negotiatePrompt(aiVersion, userVersion), { feature: "write-edit" });
      verdict = verdictOf(extractJson(answer));
    } catch {
      verdict = { accept: true, reason: "" };
    }
    if (negotiatingRef.current === token) setNegotiating(null);
    applyNegotiationResult(sectionId, mark, collab, verdict, aiVersion, docId);
  };

  const resetWork = () => {
    for (const id of [...cursorTimers.current.keys()]) clearCursorTimers(id);
    setCursors({});
    setNegotiating(null);
  };

  useEffect(
    () => () => {
      for (const list of cursorTimers.current.values()) for (const t of list) clearTimeout(t);
    },
    [],
  );

  return {
    negotiating,
    setNegotiating,
    cursors,
    moveAiCursorTo,
    hideAiCursor,
    applyAiTextEdits,
    undoTextEdits,
    applyAiRewrite,
    aiEditSection,
    aiSmallEditsToSection,
    undoAiEdit,
    negotiateEdit,
    applyNegotiationResult,
    resetWork,
  };
}

/** The edit report's undo button, before and after. */
export const undoTextsLabel = () => L("Undo these changes", "撤销这些修改");
export const undoneLabel = () => L("Undone", "已撤销");
