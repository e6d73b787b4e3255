// The section boxes and what typing in them does. Each box is a contentEditable
// node React never redraws: its HTML is set through refs, never into the box
// that has the focus, so the caret and the selection stay the engine's. Every
// change saves the whole document; the negotiation's typing guards and the
// formatting commands live here too.
import { useState, useRef, useCallback, useLayoutEffect, useEffect } from "../../foundation/react.js";
import { uid } from "../../foundation/lang.js";
import { htmlTextContent, plainTextOf } from "../document/model.js";
import { noteSectionPieces } from "../document/records.js";
import { splitIntoChapters } from "./chapters.js";
import { EMPTY_LINE, boxHtmlWithPieces, boxLooksEmpty, wrapStrayRuns, caretToEnd, caretToStart } from "./box-dom.js";
import { fillBox, boxInnerHtml, touchedGroups, settleGroups, carriesGroups, withoutGroups, reachesFar, drawAll } from "./box-groups.js";
import { pasteOwn, finishOwnPaste, undoOwnPaste, redoOwnPaste, forgetOwnPaste, followEngineEdits, historyKey } from "./own-paste.js";

export const NEGOTIATE_IDLE_MS = 5000;
const TITLE_MAX = 60;
const PREVIEW_MAX = 120;

/**
 * Before every commit React notes the selection inside the focused editable
 * element, counting the characters of all its text, to put it back should
 * the commit move the focus; after a keystroke in a long section that count
 * alone costs more than the keystroke. No commit re-creates a box (the engine
 * owns its caret and selection), so the box answers React's question ("is
 * this an editable element?", asked through `contentEditable`) with no;
 * the attribute, and so the editing, stays as it is.
 */
function hideFromCommitSelection(box) {
  if (Object.prototype.hasOwnProperty.call(box, "contentEditable")) return;
  Object.defineProperty(box, "contentEditable", { configurable: true, get: () => "inherit", set: (v) => box.setAttribute("contenteditable", String(v)) });
}

/** `life`: the document life; `aiRef.current`: the AI hooks of this render. */
export function useSectionEditor(life, aiRef) {
  const { docRef, saveDoc, setActiveSectionId } = life;
  const boxes = useRef(new Map()); // section id → box
  const wraps = useRef(new Map()); // section id → the section's wrapper
  const shown = useRef(new Map()); // section id → the HTML the box was last known to hold
  const refCallbacks = useRef(new Map());
  const focusedRef = useRef(null);
  const [focusedId, setFocusedId] = useState(null);
  const composingRef = useRef(false);
  const timers = useRef(new Map());
  const pendingAiVersion = useRef(new Map());
  const [lastSplit, setLastSplitState] = useState(null);
  const lastSplitRef = useRef(null);
  const [renaming, setRenaming] = useState(null); // { id, draft }
  const [deleteAsk, setDeleteAsk] = useState(null); // { id, title, preview }

  const setLastSplit = useCallback((v) => {
    lastSplitRef.current = v;
    setLastSplitState(v);
  }, []);

  const markEmpty = (box) => {
    if (boxLooksEmpty(box)) box.setAttribute("data-empty", "");
    else box.removeAttribute("data-empty");
  };

  const putHtml = (id, box, html) => {
    forgetOwnPaste(box);
    fillBox(box, html);
    shown.current.set(id, html);
    markEmpty(box);
  };

  // A box attached while empty takes its section's text.
  const boxRef = useCallback((id) => {
    let cb = refCallbacks.current.get(id);
    if (!cb) {
      cb = (el) => {
        if (!el) {
          if (boxes.current.get(id) && !boxes.current.get(id).isConnected) boxes.current.delete(id);
          return;
        }
        boxes.current.set(id, el);
        hideFromCommitSelection(el);
        followEngineEdits(el);
        const d = docRef.current;
        const sec = d && d.sections.find((s) => s.id === id);
        if (sec && sec.text && !el.firstChild) putHtml(id, el, sec.text);
        else markEmpty(el);
      };
      refCallbacks.current.set(id, cb);
    }
    return cb;
  }, [docRef]);

  const wrapRef = useCallback((id, el) => {
    if (el) wraps.current.set(id, el);
    else if (wraps.current.get(id) && !wraps.current.get(id).isConnected) wraps.current.delete(id);
  }, []);

  // Whenever the document changes, every box but the focused one shows its section's text.
  const doc = life.doc;
  useLayoutEffect(() => {
    if (!doc) return;
    const active = typeof document !== "undefined" ? document.activeElement : null;
    for (const sec of doc.sections) {
      const box = boxes.current.get(sec.id);
      if (!box || box === active || focusedRef.current === sec.id) continue;
      if (shown.current.get(sec.id) === sec.text) continue;
      if (boxInnerHtml(box) !== sec.text) putHtml(sec.id, box, sec.text);
      else shown.current.set(sec.id, sec.text);
    }
  }, [doc]);

  // ---- the negotiation's typing guards -------------------------------------------------------

  const cancelNegotiationTimer = useCallback((id) => {
    const t = timers.current.get(id);
    if (t !== undefined) clearTimeout(t);
    timers.current.delete(id);
  }, []);

  const runPendingNegotiation = useCallback(
    (id) => {
      timers.current.delete(id);
      const aiVersion = pendingAiVersion.current.get(id);
      if (aiVersion === undefined) return;
      if (composingRef.current) {
        scheduleRef.current(id);
        return;
      }
      const ai = aiRef.current;
      if (!ai.marksRef.current[id]) {
        pendingAiVersion.current.delete(id);
        return;
      }
      const box = boxes.current.get(id);
      const sec = docRef.current && docRef.current.sections.find((s) => s.id === id);
      const userVersion = box ? boxInnerHtml(box) : sec ? sec.text : null;
      pendingAiVersion.current.delete(id);
      if (userVersion === null) return;
      if (htmlTextContent(aiVersion) === htmlTextContent(userVersion)) return;
      ai.negotiateEdit(id, aiVersion, userVersion);
    },
    [aiRef, docRef],
  );

  const scheduleNegotiation = useCallback(
    (id) => {
      cancelNegotiationTimer(id);
      timers.current.set(
        id,
        setTimeout(() => runPendingNegotiation(id), NEGOTIATE_IDLE_MS),
      );
    },
    [cancelNegotiationTimer, runPendingNegotiation],
  );
  const scheduleRef = useRef(scheduleNegotiation);
  scheduleRef.current = scheduleNegotiation;

  const flushNegotiation = useCallback(
    (id) => {
      if (!timers.current.has(id)) return;
      cancelNegotiationTimer(id);
      runPendingNegotiation(id);
    },
    [cancelNegotiationTimer, runPendingNegotiation],
  );

  // ---- typing -------------------------------------------------------------------------------------

  /**
   * What every change in a box does. `real` is false when the box only lost
   * the focus: that saves too, but does not withdraw the split's undo, so a
   * click on "Undo" right after typing still lands.
   */
  const handleEditorInput = useCallback(
    (id, ev, real = true) => {
      if (real && lastSplitRef.current) setLastSplit(null);
      const ai = aiRef.current;
      const box = boxes.current.get(id);
      // a paste still going in is in whole before the box is read
      if (box) finishOwnPaste(box);
      ai.noteCaret(id, box);
      if (composingRef.current) return;
      if (!box) return;
      const d = docRef.current;
      if (!d) return;
      const at = d.sections.findIndex((s) => s.id === id);
      if (at < 0) return;
      if (real && box === document.activeElement) {
        // bare text can only stand where this input changed something
        wrapStrayRuns(box);
        for (const g of touchedGroups(box)) wrapStrayRuns(g);
      }
      markEmpty(box);
      const { html, pieces } = boxHtmlWithPieces(box);
      const sec = d.sections[at];
      if (ai.marksRef.current[id] && htmlTextContent(html) !== htmlTextContent(sec.text)) {
        if (!pendingAiVersion.current.has(id)) pendingAiVersion.current.set(id, sec.text);
        scheduleNegotiation(id);
      }
      const sections = d.sections.slice();
      sections[at] = { ...sec, text: html };
      noteSectionPieces(sections[at], pieces);
      shown.current.set(id, html);
      saveDoc({ ...d, sections });
      ai.scheduleIdleCheck();
    },
    [aiRef, docRef, saveDoc, scheduleNegotiation, setLastSplit],
  );

  const handleFocus = useCallback(
    (id) => {
      focusedRef.current = id;
      setFocusedId(id);
      setActiveSectionId(id);
      const box = boxes.current.get(id);
      // An empty box starts its first line inside a paragraph.
      if (box && (box.childNodes.length === 0 || (box.childNodes.length === 1 && box.firstChild.nodeName === "BR"))) {
        box.innerHTML = EMPTY_LINE;
        caretToStart(box.firstChild);
        markEmpty(box);
      }
    },
    [setActiveSectionId],
  );

  const handleBlur = useCallback(
    (id) => {
      if (focusedRef.current === id) {
        focusedRef.current = null;
        setFocusedId(null);
      }
      handleEditorInput(id, null, false);
      flushNegotiation(id);
      // a long paste leaves its paragraphs side by side: gathered now, while no caret is inside
      const box = boxes.current.get(id);
      if (box) settleGroups(box);
    },
    [handleEditorInput, flushNegotiation],
  );

  const handleCompositionStart = useCallback(
    (id) => {
      composingRef.current = true;
      cancelNegotiationTimer(id);
    },
    [cancelNegotiationTimer],
  );

  const handleCompositionEnd = useCallback(
    (id, ev) => {
      composingRef.current = false;
      handleEditorInput(id, ev, true);
    },
    [handleEditorInput],
  );

  /**
   * A key that takes the caret far in a long box has the whole box drawn
   * first; Undo and Redo of a paste the page made are the page's.
   */
  const handleKeyDown = useCallback(
    (id, ev) => {
      const box = boxes.current.get(id);
      if (!box) return;
      if (reachesFar(ev)) drawAll(box);
      const key = historyKey(ev);
      if (key && (key === "undo" ? undoOwnPaste(box) : redoOwnPaste(box))) {
        ev.preventDefault();
        handleEditorInput(id, null, true);
      }
    },
    [handleEditorInput],
  );

  /**
   * A long plain text is put in by the page (the engine's paste of many lines
   * takes minutes); a paste of what was copied from a long box goes in without
   * the box's groups; anything else is the engine's paste.
   */
  const handlePaste = useCallback(
    (id, ev) => {
      const data = ev.clipboardData;
      const html = data && data.getData("text/html");
      const box = boxes.current.get(id);
      // saved once it is all in
      if (!html && box && !composingRef.current && pasteOwn(box, data ? data.getData("text/plain") : "", () => handleEditorInput(id, null, true))) {
        ev.preventDefault();
        return;
      }
      if (!carriesGroups(html)) return;
      ev.preventDefault();
      document.execCommand("insertHTML", false, withoutGroups(html));
    },
    [handleEditorInput],
  );

  /** Puts HTML into a section's box even while it has the focus, the caret then at the end. */
  const forceEditorHtml = useCallback((id, html) => {
    const box = boxes.current.get(id);
    if (!box) return;
    if (boxInnerHtml(box) !== html) putHtml(id, box, html);
    else shown.current.set(id, html);
    if (box === document.activeElement) caretToEnd(box);
  }, []);

  /** Runs one formatting command on the focused section and saves it. */
  const applyFormat = useCallback(
    (command, value) => {
      const id = focusedRef.current;
      if (!id) return;
      const box = boxes.current.get(id);
      if (!box) return;
      box.focus();
      try {
        document.execCommand(command, false, value === undefined ? null : value);
      } catch {
        // refused: the section is saved as it stands
      }
      handleEditorInput(id, null, true);
    },
    [handleEditorInput],
  );

  // ---- reshaping sections -----------------------------------------------------------------------

  const updateSections = useCallback(
    (fn) => {
      const d = docRef.current;
      if (!d) return;
      saveDoc({ ...d, sections: fn(d.sections.map((s) => ({ ...s }))) });
    },
    [docRef, saveDoc],
  );

  const startRenameSection = useCallback((sec) => setRenaming({ id: sec.id, draft: sec.title || "" }), []);

  /** The caret into a section's text, at its start unless it is in there already. */
  const caretIntoText = useCallback((id) => {
    const box = boxes.current.get(id);
    if (!box || !box.isConnected) return;
    box.focus();
    const sel = box.ownerDocument.getSelection();
    if (!sel || !sel.rangeCount || !box.contains(sel.anchorNode)) caretToStart(box);
  }, []);

  const renamingRef = useRef(renaming);
  renamingRef.current = renaming;
  /**
   * Ends the renaming, keeping the draft when `save`. `caret` says where the
   * typing goes next, as after naming a heading: "now" (Enter, Escape) puts
   * the caret in the section's text; "if-idle" (the field lost the focus to
   * nothing, as a click beside it does) does so once the click is over, if
   * nothing else took the focus meanwhile; otherwise the focus is left where
   * it went.
   */
  const finishRenameSection = useCallback(
    (save, caret) => {
      const r = renamingRef.current;
      if (!r) return;
      renamingRef.current = null;
      setRenaming(null);
      if (caret === "now") caretIntoText(r.id);
      else if (caret === "if-idle") {
        setTimeout(() => {
          const active = document.activeElement;
          if (!active || active === document.body || !active.isConnected) caretIntoText(r.id);
        }, 0);
      }
      if (!save) return;
      const title = r.draft.replace(/\s+/g, " ").trim().slice(0, TITLE_MAX);
      const sec = docRef.current && docRef.current.sections.find((s) => s.id === r.id);
      if (!sec || sec.title === title) return;
      updateSections((list) => list.map((s) => (s.id === r.id ? { ...s, title, hint: "" } : s)));
    },
    [docRef, updateSections, caretIntoText],
  );

  const addSectionAfter = useCallback(
    (id) => {
      const fresh = { id: "s" + uid(), title: "", hint: "", text: "" };
      updateSections((list) => {
        const at = list.findIndex((s) => s.id === id);
        const next = list.slice();
        next.splice(at < 0 ? next.length : at + 1, 0, fresh);
        return next;
      });
      setRenaming({ id: fresh.id, draft: "" });
    },
    [updateSections],
  );

  const moveSection = useCallback(
    (id, dir) => {
      updateSections((list) => {
        const at = list.findIndex((s) => s.id === id);
        const to = at + dir;
        if (at < 0 || to < 0 || to >= list.length) return list;
        const next = list.slice();
        [next[at], next[to]] = [next[to], next[at]];
        return next;
      });
    },
    [updateSections],
  );

  const deleteSection = useCallback(
    (id) => {
      const d = docRef.current;
      if (!d || d.sections.length <= 1) return;
      updateSections((list) => list.filter((s) => s.id !== id));
      aiRef.current.dropMark(id);
      pendingAiVersion.current.delete(id);
      cancelNegotiationTimer(id);
    },
    [docRef, updateSections, aiRef, cancelNegotiationTimer],
  );

  const askDeleteSection = useCallback(
    (sec) => {
      const text = plainTextOf(sec.text).trim();
      if (!text) {
        deleteSection(sec.id);
        return;
      }
      setDeleteAsk({ id: sec.id, title: sec.title || "", preview: text.slice(0, PREVIEW_MAX) });
    },
    [deleteSection],
  );

  // ---- chapters --------------------------------------------------------------------------------------

  const splitSectionIntoChapters = useCallback(
    (id) => {
      const d = docRef.current;
      const sec = d && d.sections.find((s) => s.id === id);
      if (!sec) return;
      const parts = splitIntoChapters(sec.text);
      if (!parts) return;
      const made = parts.map((p) => ({ id: "s" + uid(), title: p.title === null ? sec.title : p.title, hint: "", text: p.html }));
      const before = d.sections;
      saveDoc({ ...d, sections: before.flatMap((s) => (s.id === id ? made : [s])) });
      aiRef.current.dropMark(id);
      setLastSplit({ docId: d.docId, count: made.length, before });
    },
    [docRef, saveDoc, aiRef, setLastSplit],
  );

  const undoSplit = useCallback(() => {
    const split = lastSplitRef.current;
    const d = docRef.current;
    if (!split || !d || split.docId !== d.docId) return;
    setLastSplit(null);
    saveDoc({ ...d, sections: split.before });
  }, [docRef, saveDoc, setLastSplit]);

  const dismissChapterHint = useCallback(() => {
    const d = docRef.current;
    if (d) saveDoc({ ...d, chapterHintDismissed: true });
  }, [docRef, saveDoc]);

  // ---- another document -------------------------------------------------------------------------------

  const reset = useCallback(() => {
    boxes.current.clear();
    wraps.current.clear();
    shown.current.clear();
    refCallbacks.current.clear();
    focusedRef.current = null;
    setFocusedId(null);
    composingRef.current = false;
    for (const t of timers.current.values()) clearTimeout(t);
    timers.current.clear();
    pendingAiVersion.current.clear();
    setRenaming(null);
    setDeleteAsk(null);
  }, []);

  useEffect(
    () => () => {
      for (const t of timers.current.values()) clearTimeout(t);
    },
    [],
  );

  return {
    boxes,
    wraps,
    boxRef,
    wrapRef,
    focusedRef,
    focusedId,
    composingRef,
    pendingAiVersion,
    lastSplit,
    setLastSplit,
    renaming,
    setRenaming,
    deleteAsk,
    setDeleteAsk,
    handleEditorInput,
    handleFocus,
    handleBlur,
    handleCompositionStart,
    handleCompositionEnd,
    handlePaste,
    handleKeyDown,
    scheduleNegotiation,
    cancelNegotiationTimer,
    runPendingNegotiation,
    flushNegotiation,
    forceEditorHtml,
    applyFormat,
    updateSections,
    startRenameSection,
    finishRenameSection,
    addSectionAfter,
    moveSection,
    deleteSection,
    askDeleteSection,
    splitSectionIntoChapters,
    undoSplit,
    dismissChapterHint,
    reset,
  };
}
