// The AIs reading along without being asked: when the reader reveals a
// paragraph, or settles on one, the paragraph's owner (by rotation) attaches
// at most two notes to its sentences and, while the discussion is on screen,
// a short reaction to a newly revealed one. Each paragraph gets notes once and
// a reaction once. Unasked work fails silently; every job belongs to the
// reading open when it started and saves into that reading, open or not.
// Also Read mode's own AI calls, which the discussion and the note check use.
import { uid, nowLabel } from "../../foundation/lang.js";
import { callProvider, tavilySearch } from "../../ai/call.js";
import { extractJson } from "../../ai/replies.js";
import { activeCollaborators, collabName } from "../../ai/providers.js";
import { paragraphOwner } from "../../ai/rounds.js";
import { clock } from "../clock.js";
import { splitSentencesWithOffsets } from "../notes/anchoring.js";
import { stampedId } from "../session/sessions-model.js";
import { topVisibleParaIndex } from "../session/reading-store.js";
import {
  READ_SEARCH_OFFER,
  searchRequestOf,
  searchFollowUpPrompt,
  searchedWebText,
  annotateSystemText,
  annotatePrompt,
  notesFromAnswer,
  hasAiNoteOn,
  narrateSystemText,
  narratePrompt,
  recentDiscussion,
  hasReactionTo,
  commentOf,
  guideSkipsNotes,
} from "./companion-model.js";

/** A revealed paragraph waits this long for its notes and reaction; a quicker reveal takes its turn. */
export const NARRATION_DELAY_MS = 1400;
/** The paragraph at the top of the screen gets its notes once the reader has stayed this long. */
export const DWELL_DELAY_MS = 2200;
/** Messages of the discussion shown with a reaction. */
export const REACTION_RECENT = 6;

const hasKey = (collab) => !!collab && typeof collab.apiKey === "string" && collab.apiKey !== "";

export function createCompanion(rc) {
  // Per-run memory of the open reading, cleared whenever a reading is opened or started.
  let annotatedParas = new Set();
  let lastNarratedIndex = new Set();
  let dwellPara = -1;
  let narrationTimer = 0;
  let dwellTimer = 0;

  const active = () => activeCollaborators(rc.collabsRef.current);
  const busy = (collab, on) => rc.act.setCollaboratorBusy(collab.id, on);

  // ---- the calls ----

  const callAI = (collab, system, prompt, opts) => callProvider(collab, system, prompt, opts);

  /** One web search with the key current now: its results as text, or null. */
  async function performWebSearch(query) {
    const results = await tavilySearch(rc.searchKeyRef.current, query);
    return results || null;
  }

  /**
   * One call that may first ask for one web search (only while a web-search
   * key is set). The "searched web" post goes into the reading `readingId`
   * the job began for, open or not.
   */
  async function callAIWithSearch(collab, system, prompt, opts, readingId) {
    if (!rc.searchKeyRef.current) return callAI(collab, system, prompt, opts);
    const first = await callAI(collab, system + "\n\n" + READ_SEARCH_OFFER, prompt, opts);
    const query = searchRequestOf(extractJson(first));
    if (query === null) return first;
    await rc.store.pushMessageTo(readingId, {
      id: uid(),
      role: "ai",
      name: collabName(collab),
      collabId: collab.id,
      time: nowLabel(),
      tag: "searched web",
      text: searchedWebText(query),
    });
    const results = await performWebSearch(query);
    return callAI(collab, system, searchFollowUpPrompt(prompt, query, results), opts);
  }

  // ---- notes and reactions ----

  async function annotateParagraph(collab, i) {
    const s = rc.sessionRef.current;
    if (!s || annotatedParas.has(i)) return;
    // Taken before the first wait, so reveal and dwell on one paragraph start one job.
    annotatedParas.add(i);
    if (hasAiNoteOn(s.annotations, i) || !hasKey(collab)) return;
    const text = s.paras[i];
    busy(collab, true);
    try {
      if (typeof text !== "string" || !text.trim()) return;
      const sentences = splitSentencesWithOffsets(text);
      const raw = await callAIWithSearch(
        collab,
        annotateSystemText(collab),
        annotatePrompt(s.paras, i, sentences, s.annotations),
        { feature: "annotate" },
        s.id,
      );
      const now = clock.now();
      const notes = notesFromAnswer(extractJson(raw), { text, sentences, paraIndex: i, collab, now, idBase: stampedId(now) });
      if (notes.length) await rc.act.addAnnotationsTo(s.id, notes);
    } catch {
      // unasked work fails without a word
    } finally {
      busy(collab, false);
    }
  }

  async function narrateParagraph(collab, i) {
    const s = rc.sessionRef.current;
    if (!s || lastNarratedIndex.has(i) || hasReactionTo(rc.messagesRef.current, i)) return;
    lastNarratedIndex.add(i);
    if (!hasKey(collab)) return;
    busy(collab, true);
    try {
      const others = active()
        .filter((c) => c.id !== collab.id)
        .map(collabName);
      const raw = await callAIWithSearch(
        collab,
        narrateSystemText(collab, others),
        narratePrompt(s.paras, i, recentDiscussion(rc.messagesRef.current, REACTION_RECENT)),
        { feature: "comment" },
        s.id,
      );
      const comment = commentOf(extractJson(raw));
      if (!comment) return;
      await rc.store.pushMessageTo(s.id, {
        id: uid(),
        role: "ai",
        name: collabName(collab),
        collabId: collab.id,
        time: nowLabel(),
        text: comment,
        spontaneous: true,
        paraIndex: i,
      });
    } catch {
      // unasked work fails without a word
    } finally {
      busy(collab, false);
    }
  }

  /** After a reveal: one timer, so fast reveals cost nothing and only the last paragraph gets its turn. */
  function scheduleNarration(i, readingId) {
    clock.clearTimeout(narrationTimer);
    narrationTimer = clock.setTimeout(() => {
      narrationTimer = 0;
      const s = rc.sessionRef.current;
      if (!s || (readingId && s.id !== readingId)) return;
      const list = active();
      if (!list.length) return;
      const owner = paragraphOwner(list, i);
      annotateParagraph(owner, i);
      if (rc.v.sideTab === "discussion") narrateParagraph(owner, i);
    }, NARRATION_DELAY_MS);
  }

  /** On scroll and on a change of what is shown: the paragraph the reader settles on gets its notes. */
  function scheduleDwellAnnotation() {
    const s = rc.sessionRef.current;
    if (!s || rc.v.showImporter) return;
    const top = topVisibleParaIndex(rc);
    if (top === -1 || top === dwellPara) return;
    dwellPara = top;
    clock.clearTimeout(dwellTimer);
    const readingId = s.id;
    dwellTimer = clock.setTimeout(() => {
      dwellTimer = 0;
      const open = rc.sessionRef.current;
      if (!open || open.id !== readingId) return;
      // Notes go where the reading is: with the guide on, not on what it says to skim or skip.
      if (guideSkipsNotes(open, dwellPara)) return;
      const list = active();
      if (list.length) annotateParagraph(paragraphOwner(list, dwellPara), dwellPara);
    }, DWELL_DELAY_MS);
  }

  /** The tab, the reading, the importer or the reveal changed: the paragraph on screen gets its notes without a scroll. */
  function refreshDwell() {
    const s = rc.sessionRef.current;
    if (!s || rc.v.showImporter) return;
    dwellPara = -1;
    scheduleDwellAnnotation();
  }

  function resetRun() {
    annotatedParas = new Set();
    lastNarratedIndex = new Set();
    dwellPara = -1;
    clock.clearTimeout(narrationTimer);
    clock.clearTimeout(dwellTimer);
    narrationTimer = dwellTimer = 0;
  }

  function dispose() {
    clock.clearTimeout(narrationTimer);
    clock.clearTimeout(dwellTimer);
  }

  return {
    callAI,
    performWebSearch,
    callAIWithSearch,
    annotateParagraph,
    narrateParagraph,
    scheduleNarration,
    scheduleDwellAnnotation,
    refreshDwell,
    resetRun,
    dispose,
  };
}
