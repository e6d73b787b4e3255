// Study notes and the article's map, as functions over Read mode's context
// `rc`: making the notes, drawing the map, keeping the reader's edits of it,
// and the notes dialog's copy and save. The screen state lives in `rc.v.study`
// and changes only through `rc.patch`.
//
// Work belongs to the reading it began for: its busy mark and error carry that
// reading's id, and its result is saved only while that reading is still the
// open one (a result for a reading closed meanwhile is dropped). Neither job
// lights a collaborator's busy indicator: each dialog shows its own progress.
import { aiLanguageName, L } from "../../foundation/lang.js";
import { copyText, saveTextFile, slugForTitle } from "../../foundation/services.js";
import { firstReadyCollab } from "../ready-collab.js";
import { callProvider } from "../../ai/call.js";
import { clock } from "../clock.js";
import { deriveReadingTitle } from "../session/sessions-model.js";
import {
  mapErrorText,
  needKeyText,
  notesErrorText,
  readArticleMap,
  readMapPrompt,
  readMapSystem,
  readStudyNote,
  studyNoteAsText,
  studyNotePrompt,
  studyNoteSystem,
} from "./study-model.js";

const FLASH_MS = 2200;

/** The study tools' screen state when Read mode mounts. */
export function initialStudyState() {
  return {
    notesOpen: false,
    style: "auto",
    notesBusyFor: null,
    notesError: null, // { id, text }
    flash: null, // { text }
    mapOpen: false,
    mapBusyFor: null,
    mapError: null, // { id, text }
  };
}

// Defined once for the reading aids; kept here for this module's callers.
export { firstReadyCollab };

export function createStudyActions(rc) {
  let flashTimer = 0;
  const study = () => rc.v.study;
  const setStudy = (part) => rc.patch((v) => ({ study: { ...v.study, ...(typeof part === "function" ? part(v.study) : part) } }));
  const openId = () => (rc.sessionRef.current ? rc.sessionRef.current.id : null);
  const stillOpen = (id) => openId() === id;

  function openNotes() {
    if (!rc.sessionRef.current) return;
    setStudy({ notesOpen: true, notesError: null });
  }

  function closeNotes() {
    setStudy({ notesOpen: false });
  }

  function setStyle(style) {
    setStudy({ style });
  }

  /** Makes the notes of the open reading in the chosen structure. */
  async function generateStudyNote() {
    const s = rc.sessionRef.current;
    if (!s) return;
    const id = s.id;
    const collab = firstReadyCollab(rc.collabsRef.current);
    if (!collab) {
      setStudy({ notesError: { id, text: needKeyText() } });
      return;
    }
    const style = study().style;
    setStudy({ notesBusyFor: id, notesError: null });
    try {
      const raw = await callProvider(collab, studyNoteSystem(style, aiLanguageName()), studyNotePrompt(s, rc.messagesRef.current), { feature: "notes" });
      const note = readStudyNote(raw, style);
      const open = rc.sessionRef.current;
      if (open && open.id === id) {
        rc.store.saveSession({ ...open, studyNote: { style: note.style, sections: note.sections, createdAt: clock.now() }, updatedAt: clock.now() });
      }
    } catch (err) {
      if (stillOpen(id)) setStudy({ notesError: { id, text: notesErrorText(err) } });
    } finally {
      if (study().notesBusyFor === id) setStudy({ notesBusyFor: null });
    }
  }

  function showFlash(text) {
    clock.clearTimeout(flashTimer);
    const flash = { text };
    setStudy({ flash });
    flashTimer = clock.setTimeout(() => {
      if (study().flash === flash) setStudy({ flash: null });
    }, FLASH_MS);
  }

  async function copyNotes() {
    const s = rc.sessionRef.current;
    if (!s || !s.studyNote) return;
    const ok = await copyText(studyNoteAsText(s));
    showFlash(ok ? L("Copied", "已复制") : L("Couldn’t copy", "复制失败"));
  }

  async function saveNotes() {
    const s = rc.sessionRef.current;
    if (!s || !s.studyNote) return;
    try {
      const saved = await saveTextFile(slugForTitle(deriveReadingTitle(s)) + ".md", studyNoteAsText(s));
      if (saved) showFlash(L("Saved", "已保存"));
    } catch (err) {
      showFlash(L("Couldn’t save: ", "保存失败：") + (err && err.message ? err.message : String(err)));
    }
  }

  // ---- the article's map ----

  function openMap() {
    if (!rc.sessionRef.current) return;
    setStudy({ mapOpen: true, mapError: null });
  }

  function closeMap() {
    setStudy({ mapOpen: false });
  }

  /** Draws the open reading's map; the map dialog's `onGenerate`. */
  async function generateReadMap() {
    const s = rc.sessionRef.current;
    if (!s) return;
    const id = s.id;
    const collab = firstReadyCollab(rc.collabsRef.current);
    if (!collab) {
      setStudy({ mapError: { id, text: needKeyText() } });
      return;
    }
    setStudy({ mapBusyFor: id, mapError: null });
    try {
      const raw = await callProvider(collab, readMapSystem(aiLanguageName()), readMapPrompt(s), { feature: "map" });
      const root = readArticleMap(raw);
      const open = rc.sessionRef.current;
      if (open && open.id === id) rc.store.saveSession({ ...open, mindMap: { root, createdAt: clock.now() }, updatedAt: clock.now() });
    } catch (err) {
      if (stillOpen(id)) setStudy({ mapError: { id, text: mapErrorText(err) } });
    } finally {
      if (study().mapBusyFor === id) setStudy({ mapBusyFor: null });
    }
  }

  /** The reader's edit of the map of reading `sessionId`: kept while it is open and has a map. */
  function saveEditedMap(sessionId, root) {
    const open = rc.sessionRef.current;
    if (!open || open.id !== sessionId || !open.mindMap || !root) return false;
    rc.store.saveSession({ ...open, mindMap: { ...open.mindMap, root, editedAt: clock.now() }, updatedAt: clock.now() });
    return true;
  }

  /** A box's "Go to ¶": the dialog closes and the reading goes to that paragraph (`para` from 1). */
  function jumpFromMap(sessionId, para) {
    closeMap();
    rc.act.jumpToSource({ sessionId, para: Number(para) - 1 });
  }

  /** Another reading opened: the dialogs showed the one before. */
  function onReadingChange() {
    clock.clearTimeout(flashTimer);
    if (study().notesOpen || study().mapOpen || study().flash) setStudy({ notesOpen: false, mapOpen: false, flash: null });
  }

  function dispose() {
    clock.clearTimeout(flashTimer);
  }

  return {
    openNotes,
    closeNotes,
    setStyle,
    generateStudyNote,
    copyNotes,
    saveNotes,
    openMap,
    closeMap,
    generateReadMap,
    saveEditedMap,
    jumpFromMap,
    onReadingChange,
    dispose,
  };
}
