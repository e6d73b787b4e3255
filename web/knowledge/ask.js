// Asking the knowledge base: one question at a time for the whole page, its
// stages, and the history of questions kept under "library-qa-v1". The
// history is changed only through the store's ordered update of its key, from
// the stored list as it stands then, so a deletion made while a question was
// on its way holds, and a history that could not be read is never written over.
import { L, uid } from "../foundation/lang.js";
import { storage, updateJsonRecord } from "../storage/store.js";
import { loadCollaborators, isActive } from "../ai/providers.js";
import { callProvider } from "../ai/call.js";
import { extractJson } from "../ai/replies.js";
import { kbAllDocs, kbLoadIndexChecked, kbReadingIndex, indexUnreadableNotice } from "./store.js";
import { rankLibraryParagraphs, prepareRanking } from "./rank.js";
import { makeSlicer } from "./slices.js";
import { makeState } from "./page-state.js";
import {
  KB_ASK_KEY,
  ASK_HISTORY_MAX,
  FIRST_EXCERPTS,
  MORE_EXCERPTS,
  PLAN_SYSTEM,
  ANSWER_SYSTEM,
  MORE_OFFER,
  planPrompt,
  readPlan,
  answerPrompt,
  moreAsked,
  answerOf,
  sourceOf,
  keptSources,
  nothingFoundText,
} from "./ask-model.js";
import { hintedError } from "../ai/error-hints.js";

export { KB_ASK_KEY };

/**
 * history: the records shown, newest first; historyReadable: false when the
 * stored history could not be read; stage: null or "terms" | "search" | "more"
 * | "answer"; startedAt; count (files and readings, for the search line);
 * error: the error line; draft: the question box's text.
 */
export const askState = makeState({ history: [], historyReadable: true, stage: null, startedAt: 0, count: 0, error: "", draft: "" });

const isRecord = (r) => !!r && typeof r === "object" && typeof r.id === "string";

/** Reads the history afresh (when the panel opens); unreadable leaves it empty and marked so. */
export async function loadAskHistory() {
  try {
    const rec = await storage.get(KB_ASK_KEY, true);
    const list = rec ? JSON.parse(rec.value) : [];
    if (!Array.isArray(list)) throw new Error("not a list");
    askState.set({ history: list.filter(isRecord), historyReadable: true });
  } catch {
    askState.set({ history: [], historyReadable: false });
  }
}

async function changeHistory(change) {
  try {
    const next = await updateJsonRecord(KB_ASK_KEY, (cur) => {
      if (cur !== null && !Array.isArray(cur)) throw new Error("unreadable");
      return change((cur || []).filter(isRecord));
    });
    askState.set({ history: next, historyReadable: true });
  } catch {
    // not written (unreadable or refused): the screen still shows the change
    askState.set((s) => ({ history: change(s.history) }));
  }
}

/** Removes one record from the history. */
export function deleteAsk(id) {
  return changeHistory((list) => list.filter((r) => r.id !== id));
}

const failure = (message) => {
  const err = new Error(message);
  err.known = true;
  return err;
};

/** Runs the question in the box (or `question`); nothing while one is on its way. */
export async function ask(question = askState.get().draft) {
  const q = String(question ?? "").trim();
  if (!q || askState.get().stage) return;
  const collab = loadCollaborators().find(isActive);
  if (!collab) {
    askState.set({ error: L("Add an API key in Settings (⚙ at the top right) first.", "先在右上角 ⚙「设置」里填上 API key。") });
    return;
  }
  askState.set({ error: "", stage: "terms", startedAt: Date.now(), draft: question });
  const call = async (sys, prompt) => callProvider(collab, sys, prompt, { feature: "kb" });
  try {
    const slicer = makeSlicer();
    let files;
    try {
      files = await kbLoadIndexChecked();
    } catch {
      throw failure(indexUnreadableNotice());
    }
    const readings = await kbReadingIndex();
    askState.set({ count: files.length + readings.length });
    const docs = await kbAllDocs(slicer.pause);
    if (!docs.length) throw failure(L("The knowledge base is empty — add some material first.", "知识库还是空的 —— 先放点材料进去。"));

    const plan = extractJson(await call(PLAN_SYSTEM, planPrompt(q, docs)));
    const { terms, likely } = readPlan(plan, q, docs);

    askState.set({ stage: "search" });
    await prepareRanking(docs, slicer.pause);
    let hits = rankLibraryParagraphs(docs, terms, likely, FIRST_EXCERPTS);
    let answer;
    if (!hits.length) {
      answer = nothingFoundText();
    } else {
      askState.set({ stage: "answer" });
      let reply = extractJson(await call(ANSWER_SYSTEM + MORE_OFFER, answerPrompt(q, hits)));
      const more = moreAsked(reply);
      if (more) {
        askState.set({ stage: "more" });
        const exclude = new Set(hits.map((h) => h.session.id + ":" + h.para));
        const extra = rankLibraryParagraphs(docs, [...more, ...terms.slice(0, 4)], likely, { ...MORE_EXCERPTS, exclude });
        hits = [...hits, ...extra];
        askState.set({ stage: "answer" });
        reply = extractJson(await call(ANSWER_SYSTEM, answerPrompt(q, hits)));
      }
      answer = answerOf(reply);
      if (answer === null) throw failure(L("No answer came back.", "没有收到回答。"));
    }
    const sources = hits.map(sourceOf);
    const record = { id: uid(), q, answer, sources: keptSources(answer, sources), at: Date.now() };
    await changeHistory((list) => [record, ...list.filter((r) => r.id !== record.id)].slice(0, ASK_HISTORY_MAX));
    askState.set((s) => (s.draft === question ? { draft: "" } : {}));
  } catch (err) {
    askState.set({ error: L("Couldn’t answer: ", "没能回答：") + hintedError(err) });
  } finally {
    askState.set({ stage: null });
  }
}
