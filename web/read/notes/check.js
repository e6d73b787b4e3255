// Checking a note on the reader's request: another AI reads the note against
// its paragraph and says whether it holds up, with sources only from a web
// search it was really given. The check is applied by note id to the note as
// it stands when the check ends, in the open reading or in the stored copy of
// the reading it began in, so changes made meanwhile survive; a note deleted
// meanwhile drops it.
import { activeCollaborators } from "../../ai/providers.js";
import { extractJson } from "../../ai/replies.js";
import { clock } from "../clock.js";
import {
  chooseChecker,
  checkSystemText,
  checkPrompt,
  CHECK_SEARCH_OFFER,
  checkSearchOf,
  checkFollowUpPrompt,
  checkFromAnswer,
  noCheckerText,
  garbledCheckText,
} from "./check-model.js";
import { hintedError } from "../../ai/error-hints.js";

class Garbled extends Error {}

const withCheck = (list, id, check) => {
  const notes = Array.isArray(list) ? list : [];
  if (!notes.some((a) => a && a.id === id)) return null;
  return notes.map((a) => (a && a.id === id ? { ...a, check } : a));
};

export function createNoteCheck(rc, companion) {
  // Mirrored at once, so a double click starts one check.
  const checkingAnn = new Map(); // note id → checker id
  const checkErrors = new Map(); // note id → why its last check failed

  const show = () => rc.patch({ noteChecks: { checking: new Map(checkingAnn), errors: new Map(checkErrors) } });

  async function save(readingId, noteId, check) {
    await rc.store.forReading(
      readingId,
      (open) => {
        const next = withCheck(open.annotations, noteId, check);
        if (next) rc.act.saveAnnotations(next);
      },
      (stored) => {
        const next = withCheck(stored.annotations, noteId, check);
        // Only that note's check changes: the reading keeps its time and place in the library.
        return next ? { ...stored, annotations: next } : undefined;
      },
    );
  }

  async function runCheck(checker, s, ann) {
    const sys = checkSystemText();
    const prompt = checkPrompt(s.paras, ann);
    const opts = { feature: "check" };
    let results = null;
    let answer;
    if (rc.searchKeyRef.current) {
      const first = await companion.callAI(checker, sys + CHECK_SEARCH_OFFER, prompt, opts);
      const query = checkSearchOf(extractJson(first));
      if (query === null) answer = first;
      else {
        results = await companion.performWebSearch(query);
        answer = await companion.callAI(checker, sys, checkFollowUpPrompt(prompt, query, results), opts);
      }
    } else {
      answer = await companion.callAI(checker, sys, prompt, opts);
    }
    const check = checkFromAnswer(extractJson(answer), { results, collab: checker, now: clock.now() });
    if (!check) throw new Garbled();
    return check;
  }

  async function checkAnnotation(ann) {
    const s = rc.sessionRef.current;
    if (!s || !ann || checkingAnn.has(ann.id)) return;
    const active = activeCollaborators(rc.collabsRef.current);
    if (!active.length) {
      checkErrors.set(ann.id, noCheckerText());
      show();
      return;
    }
    const checker = chooseChecker(active, ann);
    checkingAnn.set(ann.id, checker.id);
    checkErrors.delete(ann.id);
    show();
    rc.act.setCollaboratorBusy(checker.id, true);
    try {
      const check = await runCheck(checker, s, ann);
      await save(s.id, ann.id, check);
    } catch (err) {
      checkErrors.set(ann.id, err instanceof Garbled ? garbledCheckText() : hintedError(err));
    } finally {
      checkingAnn.delete(ann.id);
      rc.act.setCollaboratorBusy(checker.id, false);
      show();
    }
  }

  return { checkAnnotation, checkingAnn, checkErrors };
}
