// What the reading view does, as functions over the mode's context `rc`:
// reveal, scrolling, find, the selection box, the notes (add, save, remove,
// focus both ways, the list following the article), the busy counts and the
// jump to a paragraph. The view state lives in `rc.v`, changed only through
// `rc.patch`, which updates it at once (AI jobs and timers read it when they
// run) and then redraws.
import { L, uid, personName } from "../../foundation/lang.js";
import { FRESH_ANN } from "../../foundation/theme.js";
import { clock } from "../clock.js";
import { addableAnnotations } from "../notes/anchoring.js";
import { findHits, currentHitIndex, steppedHitIndex } from "./find.js";
import { offsetWithinPara } from "./article-text.js";
import { notesInReadingOrder } from "../notes/notes-view.js";
import { stampedId } from "../session/sessions-model.js";
import { firstParaBelow } from "../session/reading-store.js";

const FRESH_MS = 2500;
const FLASH_NOTE_MS = 1300;
const FLASH_PARA_MS = 1800;
const NOTES_MANUAL_MS = 1500;
const JUMP_STEP_MS = 60;
const JUMP_TRIES = 25;
const FIND_SCROLL_MS = 40;
const SIDE_TAB_KEY = "pm:read-side-tab";

function centreIn(scroller, el, smooth) {
  const top = el.offsetTop - Math.max(0, (scroller.clientHeight - el.offsetHeight) / 2);
  scroller.scrollTo({ top: Math.max(0, top), behavior: smooth ? "smooth" : "auto" });
}

export function createReadActions(rc, store) {
  let frame = 0;
  let findTimer = 0;
  let flashTimer = 0;
  let jumpTimer = 0;

  // ---- busy counts ----

  function setCollaboratorBusy(id, busy) {
    const counts = { ...rc.busyRef.current };
    counts[id] = Math.max(0, (counts[id] || 0) + (busy ? 1 : -1));
    if (!counts[id]) delete counts[id];
    rc.busyRef.current = counts;
    rc.patch({ busy: counts });
  }

  // ---- reveal ----

  function revealTo(n) {
    rc.patch({ revealedCount: n });
  }

  /** Shows paragraphs up to and including `i` (never past the last). */
  function revealUpTo(i) {
    const s = rc.sessionRef.current;
    if (!s) return;
    const want = Math.min(i + 1, s.paras.length);
    if (want > rc.v.revealedCount) rc.patch({ revealedCount: want });
  }

  function revealNext() {
    const s = rc.sessionRef.current;
    if (!s) return;
    const next = Math.min(rc.v.revealedCount + 1, s.paras.length);
    if (next === rc.v.revealedCount) return;
    rc.patch({ revealedCount: next });
    for (const fn of rc.hooks.onReveal) fn(next - 1, s.id);
  }

  // ---- the per-reading view state ----

  function resetPerReading() {
    clock.clearTimeout(findTimer);
    rc.patch({
      find: { open: false, query: "", index: 0 },
      selAction: null,
      activeAnnId: null,
      flashAnnId: null,
      draft: null,
      draftNote: "",
      draftKind: "note",
      pendingDeleteNote: null,
    });
    for (const fn of rc.hooks.onReadingChange) fn();
  }

  function setSideTab(tab) {
    const next = tab === "notes" ? "notes" : "discussion";
    rc.patch({ sideTab: next });
    try {
      localStorage.setItem(SIDE_TAB_KEY, next); // a local setting that announces nothing
    } catch {
      // kept for this visit only
    }
  }

  // ---- scrolling ----

  function handleArticleScroll() {
    if (rc.v.selAction) rc.patch({ selAction: null });
    store.schedulePositionSave();
    if (frame) return;
    frame = requestAnimationFrame(() => {
      frame = 0;
      syncNotesToArticle();
      for (const fn of rc.hooks.onScrollFrame) fn();
    });
  }

  // ---- the selection box ----

  function hideSelection() {
    if (rc.v.selAction) rc.patch({ selAction: null });
  }

  function handleArticleMouseUp() {
    const sel = window.getSelection();
    const scroller = rc.scrollerRef.current;
    if (!sel || sel.isCollapsed || !sel.rangeCount || !scroller || !sel.toString().trim()) return hideSelection();
    const range = sel.getRangeAt(0);
    const anc = range.commonAncestorContainer;
    const el = (anc.nodeType === 1 ? anc : anc.parentElement)?.closest("[data-para-index]");
    if (!el || !scroller.contains(el)) return hideSelection();
    const start = offsetWithinPara(el, range.startContainer, range.startOffset);
    const end = offsetWithinPara(el, range.endContainer, range.endOffset);
    if (start < 0 || end < 0 || end <= start) return hideSelection();
    const rect = range.getBoundingClientRect();
    const box = scroller.getBoundingClientRect();
    rc.patch({
      selAction: {
        paraIndex: Number(el.dataset.paraIndex),
        start,
        end,
        quote: sel.toString().trim(),
        top: rect.top - box.top + scroller.scrollTop - 42,
        left: Math.max(8, rect.left - box.left + scroller.scrollLeft),
      },
    });
  }

  function clearPageSelection() {
    const sel = window.getSelection();
    if (sel) sel.removeAllRanges();
  }

  function askAboutSelection(sel) {
    const text = L('About this sentence: "' + sel.quote + '"\n\n', "关于这一句：“" + sel.quote + "”\n\n");
    rc.patch({ chatText: text, chatAsk: (rc.v.chatAsk || 0) + 1, selAction: null });
    setSideTab("discussion");
    clearPageSelection();
  }

  // ---- find ----

  function hitsNow() {
    const s = rc.sessionRef.current;
    return s ? findHits(s.paras, rc.v.find.query) : [];
  }

  function showCurrentHit() {
    const hits = hitsNow();
    const at = currentHitIndex(rc.v.find.index, hits.length);
    if (at < 0) return;
    const hit = hits[at];
    revealUpTo(hit.para);
    if (rc.slots.openGuidePara) rc.slots.openGuidePara(hit.para);
    clock.clearTimeout(findTimer);
    findTimer = clock.setTimeout(() => {
      const scroller = rc.scrollerRef.current;
      const mark = scroller && scroller.querySelector('[data-find-current="1"]');
      if (mark) centreIn(scroller, { offsetTop: mark.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop, offsetHeight: mark.offsetHeight }, false);
    }, FIND_SCROLL_MS);
  }

  function openFind() {
    rc.patch({ find: { ...rc.v.find, open: true } });
    requestAnimationFrame(() => rc.focusFindField && rc.focusFindField());
  }

  function setFindQuery(query) {
    rc.patch({ find: { open: true, query, index: 0 } });
    showCurrentHit();
  }

  function closeFind(clear) {
    rc.patch({ find: { open: false, query: clear ? "" : rc.v.find.query, index: 0 } });
  }

  function gotoFind(delta) {
    const count = hitsNow().length;
    if (!count) return;
    rc.patch({ find: { ...rc.v.find, index: steppedHitIndex(rc.v.find.index, delta, count) } });
    showCurrentHit();
  }

  // ---- notes ----

  function saveAnnotations(list) {
    const s = rc.sessionRef.current;
    if (!s) return;
    store.saveSession({ ...s, annotations: list, updatedAt: clock.now() });
  }

  function markFresh(ids) {
    for (const id of ids) FRESH_ANN.add(id);
    rc.patch({ freshIds: [...FRESH_ANN] });
    clock.setTimeout(() => {
      for (const id of ids) FRESH_ANN.delete(id);
      rc.patch({ freshIds: [...FRESH_ANN] });
    }, FRESH_MS);
  }

  /** Adds notes to the open reading under the overlap rule; returns the notes kept. */
  function addAnnotations(fresh) {
    const s = rc.sessionRef.current;
    if (!s || !Array.isArray(fresh) || !fresh.length) return [];
    const kept = addableAnnotations(s.annotations, fresh);
    if (!kept.length) return [];
    markFresh(kept.map((a) => a.id));
    saveAnnotations([...(s.annotations || []), ...kept]);
    return kept;
  }

  /** Adds notes to reading `id`, open or not (a closed one's stored copy, in its key's queue). */
  function addAnnotationsTo(id, fresh) {
    return store.forReading(
      id,
      () => addAnnotations(fresh),
      (stored) => {
        const kept = addableAnnotations(stored.annotations, fresh);
        if (!kept.length) return undefined;
        return { ...stored, annotations: [...(stored.annotations || []), ...kept], updatedAt: clock.now() };
      },
    );
  }

  function startDraftFromSelection() {
    const sel = rc.v.selAction;
    if (!sel) return;
    rc.patch({ draft: { paraIndex: sel.paraIndex, start: sel.start, end: sel.end, quote: sel.quote }, draftNote: "", draftKind: "note", selAction: null });
    setSideTab("notes");
    clearPageSelection();
  }

  function saveDraftAnnotation() {
    const { draft, draftNote, draftKind } = rc.v;
    if (!draft || !draftNote.trim() || !rc.sessionRef.current) return;
    const note = {
      id: stampedId(clock.now()),
      paraIndex: draft.paraIndex,
      start: draft.start,
      end: draft.end,
      quote: draft.quote,
      note: draftNote.trim(),
      kind: draftKind,
      role: "user",
      byName: personName(rc.nameRef.current),
      createdAt: clock.now(),
    };
    rc.patch({ draft: null, draftNote: "" });
    addAnnotations([note]);
    rc.patch({ activeAnnId: note.id });
  }

  const cancelDraft = () => rc.patch({ draft: null, draftNote: "" });

  function removeAnnotation(id) {
    const s = rc.sessionRef.current;
    rc.patch({ pendingDeleteNote: null, ...(rc.v.activeAnnId === id ? { activeAnnId: null } : {}) });
    if (!s) return;
    saveAnnotations((s.annotations || []).filter((a) => a.id !== id));
  }

  function afterDraw(fn) {
    requestAnimationFrame(() => requestAnimationFrame(fn));
  }

  function focusAnnotationFromText(id) {
    rc.patch({ activeAnnId: id });
    setSideTab("notes");
    afterDraw(() => {
      const card = rc.cards.get(id);
      if (card) card.scrollIntoView({ block: "nearest", behavior: "smooth" });
    });
  }

  function focusAnnotationFromList(a) {
    rc.patch({ activeAnnId: a.id });
    if (rc.slots.openGuidePara) rc.slots.openGuidePara(a.paraIndex);
    revealUpTo(a.paraIndex);
    afterDraw(() => {
      const scroller = rc.scrollerRef.current;
      const el = rc.paraEls.get(a.paraIndex);
      if (!scroller || !el) return;
      centreIn(scroller, el, true);
      clock.clearTimeout(flashTimer);
      rc.patch({ flashAnnId: null });
      requestAnimationFrame(() => {
        rc.patch({ flashAnnId: a.id });
        flashTimer = clock.setTimeout(() => rc.patch({ flashAnnId: null }), FLASH_NOTE_MS);
      });
    });
  }

  function noteManualScroll() {
    rc.notesManualScrollAt = clock.now();
  }

  /** Brings the notes list to the notes at the top of the article (never moves the article). */
  function syncNotesToArticle() {
    const list = rc.notesListRef.current;
    if (!rc.scrollerRef.current || !list || rc.v.sideTab !== "notes") return;
    if (clock.now() - (rc.notesManualScrollAt || 0) < NOTES_MANUAL_MS) return;
    const s = rc.sessionRef.current;
    const notes = notesInReadingOrder(s ? s.annotations : []);
    if (!notes.length) return;
    const top = Math.max(0, firstParaBelow(rc, 8));
    const target = notes.find((a) => a.paraIndex >= top) || notes[notes.length - 1];
    const card = rc.cards.get(target.id);
    if (!card) return;
    const want = Math.max(0, card.offsetTop - 8);
    if (Math.abs(list.scrollTop - want) > 4) list.scrollTop = want;
  }

  // ---- jumps to a paragraph ----

  function flashParagraph(el) {
    el.classList.remove("flash");
    void el.offsetWidth; // a flash under way starts again
    el.classList.add("flash");
    clock.setTimeout(() => el.classList.remove("flash"), FLASH_PARA_MS);
  }

  /** Opens reading `src.sessionId` at paragraph `src.para` (from 0); stops when that reading cannot be opened. */
  async function jumpToSource(src) {
    if (!src || !src.sessionId) return false;
    const target = { sessionId: src.sessionId, para: Math.max(0, Number(src.para) || 0), tries: 0 };
    rc.jumpTarget = target;
    clock.clearTimeout(jumpTimer);
    const open = rc.sessionRef.current;
    if (!open || open.id !== target.sessionId || rc.v.showImporter) {
      const opened = await store.openSession(target.sessionId, { restore: false });
      if (!opened || rc.jumpTarget !== target) return false;
    }
    const s = rc.sessionRef.current;
    if (!s || s.id !== target.sessionId) return false;
    // A paragraph past the end is never found: the looks below end silently.
    const para = target.para;
    revealUpTo(Math.min(para, s.paras.length - 1));
    if (para < s.paras.length && rc.drawPara) rc.drawPara(para);
    if (para < s.paras.length && rc.slots.openGuidePara) rc.slots.openGuidePara(para);
    const look = () => {
      if (rc.jumpTarget !== target) return;
      const el = rc.sessionRef.current === s ? rc.paraEls.get(para) : null;
      const scroller = rc.scrollerRef.current;
      if (!el || !scroller) {
        target.tries++;
        if (target.tries < JUMP_TRIES) jumpTimer = clock.setTimeout(look, JUMP_STEP_MS);
        return;
      }
      rc.jumpTarget = null;
      centreIn(scroller, el, true);
      flashParagraph(el);
    };
    jumpTimer = clock.setTimeout(look, JUMP_STEP_MS);
    return true;
  }

  function dispose() {
    cancelAnimationFrame(frame);
    for (const t of [findTimer, flashTimer, jumpTimer]) clock.clearTimeout(t);
  }

  return {
    setCollaboratorBusy,
    revealTo,
    revealUpTo,
    revealNext,
    resetPerReading,
    setSideTab,
    handleArticleScroll,
    handleArticleMouseUp,
    hideSelection,
    askAboutSelection,
    openFind,
    setFindQuery,
    closeFind,
    gotoFind,
    saveAnnotations,
    addAnnotations,
    addAnnotationsTo,
    startDraftFromSelection,
    saveDraftAnnotation,
    cancelDraft,
    removeAnnotation,
    focusAnnotationFromText,
    focusAnnotationFromList,
    noteManualScroll,
    syncNotesToArticle,
    jumpToSource,
    dispose,
    newMessageId: uid,
  };
}
