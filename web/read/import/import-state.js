// The importer's and tidy screen's state and actions, as one hook that
// ReadModeApp holds (so the box keeps its text while a reading shows).
//
// The tidy editor is tied to the paragraph it was opened on: it remembers
// that paragraph's index and text, and its text is saved only while that
// same paragraph still stands at that index. A toolbar action or a click on
// another paragraph while one is open first saves the open one (as leaving a
// field does), then acts on the paragraph it was meant for, found again past
// the paragraphs the save added or removed. So the editor's text never lands
// on another paragraph.
import { useState, useRef, useEffect, useCallback } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { openDialogCount } from "../../foundation/dialog.js";
import { clock } from "../clock.js";
import { makeSlicer, drainSliced } from "../../foundation/page-turn.js";
import { draftFromTextSteps, draftFromParagraphsSteps, draftWithPendingEdit, pushUndo } from "./draft.js";
import { newReading } from "../session/sessions-model.js";
import { importFile } from "./import-files.js";

/**
 * A file's text longer than this is held beside the box instead of put into
 * it: the engine lays a text box out whole, and one of a few megabytes holds
 * the page for seconds (and every keystroke in it after).
 */
export const BOX_TEXT_MAX = 100000;

/** How much of a held text the importer shows. */
const HELD_HEAD = 600;

/** How many paragraphs a text of blank-line-separated paragraphs holds. */
function paragraphCount(text) {
  let n = text.trim() ? 1 : 0;
  for (let at = text.indexOf("\n\n"); at >= 0; at = text.indexOf("\n\n", at + 2)) n++;
  return n;
}

/**
 * A file's text held beside the box: { name, paragraphs, head, paras }. With
 * the paragraphs the import cut it into (`paras`, joined by blank lines they
 * are the text), its count, its opening and its draft come from them, and
 * the text of megabytes is never read whole on the page's thread.
 */
export function heldText(name, text, paras) {
  if (!Array.isArray(paras)) return { name, paragraphs: paragraphCount(text), head: text.slice(0, HELD_HEAD), paras: null };
  let head = "";
  for (let i = 0; i < paras.length && head.length < HELD_HEAD; i++) head += (i ? "\n\n" : "") + paras[i];
  return { name, paragraphs: paras.length, head: head.slice(0, HELD_HEAD), paras };
}

const isInsert = (editing) => typeof editing === "string" && editing.startsWith("after:");
const editIndex = (editing) => (isInsert(editing) ? Number(editing.slice(6)) : editing);

// A key typed into a field keeps the field's own undo.
const isField = (el) => !!el && (el.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName || ""));

/** `readingShown`: a reading is the screen showing (the draft then waits out of sight). */
export function useImporter(store, readingShown = false) {
  const [importText, setImportText] = useState("");
  const [importTitle, setImportTitle] = useState("");
  const [importStyles, setImportStyles] = useState(null);
  const [importError, setImportError] = useState("");
  const [importBusy, setImportBusy] = useState(false);
  // A long text a file brought in, held beside the box (`heldText`), or null.
  const [importHeld, setImportHeld] = useState(null);
  const [tidy, setTidy] = useState(null);
  const [tidyEditing, setTidyEditing] = useState(null);
  const [tidyText, setTidyText] = useState("");
  const [tidyUndo, setTidyUndo] = useState([]);
  const [discardAsk, setDiscardAsk] = useState(false);
  // The text of the paragraph the editor was opened on (for an insert, the one above).
  const openedOn = useRef(undefined);
  const importSeq = useRef(0);

  const chooseFile = async (file) => {
    if (!file) return;
    const mine = ++importSeq.current;
    setImportError("");
    setImportBusy(true);
    const result = await importFile(file, makeSlicer().pause);
    // a later import, a start or "Clear" took over: it says whether the importer is busy
    if (mine !== importSeq.current) return;
    setImportBusy(false);
    if ("title" in result) setImportTitle(result.title);
    if ("styles" in result) setImportStyles(result.styles);
    if ("text" in result) {
      setImportText(result.text);
      const held = result.text.length > BOX_TEXT_MAX;
      setImportHeld(held ? heldText(String(file.name || ""), result.text, result.paras) : null);
    }
    setImportError(result.warning || result.error || "");
  };

  /** Lets go of a held text: the box is empty again, and a file still being read is dropped. */
  const clearHeld = () => {
    importSeq.current++;
    setImportBusy(false);
    setImportHeld(null);
    setImportText("");
    setImportTitle("");
    setImportStyles(null);
    setImportError("");
  };

  // The draft of the box's text, made in slices while the page keeps drawing;
  // null when another import or start came first.
  const drafting = useRef(false);
  const draftOfBox = async () => {
    if (drafting.current) return null;
    drafting.current = true;
    const mine = importSeq.current;
    try {
      // a held file's text is drafted from the paragraphs its import cut it into (cutting their join again gives them back)
      const steps = importHeld && importHeld.paras ? draftFromParagraphsSteps(importHeld.paras, importStyles) : draftFromTextSteps(importText.trim(), importStyles);
      const draft = await drainSliced(steps, makeSlicer().pause);
      return mine === importSeq.current ? draft : null;
    } finally {
      drafting.current = false;
    }
  };

  const pendingDraft = () => draftWithPendingEdit(tidy, tidyEditing, tidyText, openedOn.current);

  const closeEditor = () => {
    setTidyEditing(null);
    setTidyText("");
    openedOn.current = undefined;
  };

  const applyTidy = (next, from = tidy) => {
    if (!next || next === from) return;
    setTidyUndo((list) => pushUndo(list, from));
    setTidy(next);
  };

  /** Saves the open paragraph; returns the draft and where paragraph `j` (of the draft before) now stands. */
  const commitFor = (j) => {
    if (tidyEditing === null) return { draft: tidy, at: j };
    const next = pendingDraft();
    const anchor = editIndex(tidyEditing);
    const shift = next.paras.length - tidy.paras.length;
    applyTidy(next);
    closeEditor();
    return { draft: next, at: j > anchor ? j + shift : j };
  };

  const openTidy = async () => {
    const d = await draftOfBox();
    if (!d) return;
    if (!d.paras.length) {
      setImportError(L("Could not find any paragraphs in that text.", "这段文字里没找到段落。"));
      return;
    }
    setImportError("");
    setTidyUndo([]);
    closeEditor();
    setTidy(d);
  };

  const openParagraph = (i) => {
    const { draft, at } = commitFor(i);
    if (!draft || at < 0 || at >= draft.paras.length) return;
    openedOn.current = draft.paras[at];
    setTidyText(draft.paras[at]);
    setTidyEditing(at);
  };

  const openInsert = (i) => {
    const { draft, at } = commitFor(i);
    if (!draft || at < 0 || at >= draft.paras.length) return;
    openedOn.current = draft.paras[at];
    setTidyText("");
    setTidyEditing("after:" + at);
  };

  /** A toolbar action `op(draft, index)` on paragraph `i`, after saving an open paragraph. */
  const tidyAction = (i, op) => {
    const { draft, at } = commitFor(i);
    if (!draft || at < 0 || at >= draft.paras.length) return;
    applyTidy(op(draft, at), draft);
  };

  const commitTidyEdit = () => {
    const next = pendingDraft();
    if (next !== tidy) applyTidy(next);
    closeEditor();
  };

  const undoRef = useRef(tidyUndo);
  undoRef.current = tidyUndo;
  const undoTidy = useCallback(() => {
    const list = undoRef.current;
    if (!list.length) return;
    undoRef.current = list.slice(0, -1);
    setTidyUndo(undoRef.current);
    setTidy(list[list.length - 1]);
    setTidyEditing(null);
    setTidyText("");
    openedOn.current = undefined;
  }, []);

  const discardTidy = () => {
    setTidy(null);
    closeEditor();
    setDiscardAsk(false);
    setTidyUndo([]);
  };

  const askDiscard = () => {
    if (!tidyUndo.length) discardTidy();
    else setDiscardAsk(true);
  };

  // Ctrl+Z / ⌘Z on the tidy screen while no paragraph is open: one step back.
  // Only while the tidy screen is the one showing: not under a reading opened
  // meanwhile (a jump from the knowledge base), nor under a dialog or panel,
  // nor in a field, whose own undo the key belongs to.
  useEffect(() => {
    if (!tidy || readingShown || tidyEditing !== null || discardAsk) return undefined;
    const onKey = (ev) => {
      if (!(ev.metaKey || ev.ctrlKey) || ev.shiftKey || ev.altKey || (ev.key !== "z" && ev.key !== "Z")) return;
      if (openDialogCount() > 0 || isField(ev.target)) return;
      ev.preventDefault();
      undoTidy();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [tidy, readingShown, tidyEditing, discardAsk, undoTidy]);

  const startImport = async () => {
    if (!tidy && !importHeld && !importText.trim()) {
      setImportError(L("Paste some article text first.", "先粘贴一些文章内容。"));
      return;
    }
    const draft = tidy ? pendingDraft() : await draftOfBox();
    if (draft === null) return;
    if (!draft || !draft.paras.length) {
      setImportError(L("Could not find any paragraphs in that text.", "这段文字里没找到段落。"));
      return;
    }
    const session = newReading(draft, importTitle, clock.now());
    discardTidy();
    setImportError("");
    setImportText("");
    setImportHeld(null);
    setImportTitle("");
    setImportStyles(null);
    importSeq.current++;
    setImportBusy(false);
    store.startReading(session, Math.min(2, session.paras.length));
  };

  return {
    importText,
    setImportText,
    importHeld,
    clearHeld,
    importError,
    importBusy,
    chooseFile,
    tidy,
    tidyEditing,
    tidyText,
    setTidyText,
    canUndo: tidyUndo.length > 0,
    discardAsk,
    setDiscardAsk,
    openTidy,
    openParagraph,
    openInsert,
    tidyAction,
    commitTidyEdit,
    cancelTidyEdit: closeEditor,
    undoTidy,
    discardTidy,
    askDiscard,
    startImport,
  };
}
