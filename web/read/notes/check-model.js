// Checking a note: who checks it, what the checker is told, and how its answer
// is read. A check's sources are kept only when the search the checker was
// really given returned them, since an address a model writes itself may not
// exist. Pure functions: no React, no DOM, no store.
import { L, aiLanguageName } from "../../foundation/lang.js";
import { collabName } from "../../ai/providers.js";
import { nearbyParasBlock } from "../companion/companion-model.js";

export const CHECK_VERDICTS = ["ok", "wrong", "unsure"];
export const MAX_SOURCES = 3;

/**
 * The checker of a note among the active AIs: the first that is neither its
 * author nor its last checker, else the first that is not its author, else the first.
 */
export function chooseChecker(active, ann) {
  const list = Array.isArray(active) ? active : [];
  const author = ann && ann.collabId;
  const last = ann && ann.check && ann.check.collabId;
  return (
    list.find((c) => c.id !== author && c.id !== last) ||
    list.find((c) => c.id !== author) ||
    list[0] ||
    null
  );
}

export const CHECK_SYSTEM =
  "You are checking one note written on an article someone is reading. They may rely on it in coursework, a memo or an exam, so your job is to catch what is wrong, misleading or missing in a way that matters — not to be polite to whoever wrote it. Check it against the paragraph and what you reliably know. Look hardest at names, dates, which court or body, what a case, statute or rule actually says, numbers, and anything the paragraph itself contradicts. Do not nitpick wording or style. " +
  '"ok": the note is right — say so in a few words, adding at most one point it missed if that point matters. "wrong": it is wrong or misleading — say exactly what is wrong and what is correct. "unsure": you cannot tell — say what is doubtful and where the reader could check it. ' +
  'Never make up a source, case, statute or quotation; when you are not sure, the verdict is "unsure". ' +
  'Respond in strict JSON only, no markdown fences: {"verdict": "ok" | "wrong" | "unsure", "text": "<1-3 sentences>", "sources": [<URLs, only from search results you were given; otherwise empty>]}. ';

export const CHECK_SEARCH_OFFER = ' If a web search would settle it, you may instead first respond with ONLY {"search": "<query>"}; you get one search.';

export const checkSystemText = () => CHECK_SYSTEM + 'Write "text" in ' + aiLanguageName() + ".";

export function checkPrompt(paras, ann) {
  const i = ann.paraIndex;
  return (
    nearbyParasBlock(paras, i) +
    "THE PARAGRAPH [" +
    (i + 1) +
    "]:\n" +
    String(paras[i] ?? "") +
    "\n\n" +
    'THE NOTE, on "' +
    ann.quote +
    '" (written by ' +
    (ann.role === "ai" ? "an AI" : "the reader") +
    "):\n" +
    ann.note
  );
}

/** The query of a first answer that asks for a search (a text `search` and no `verdict`), else null. */
export function checkSearchOf(parsed) {
  if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return null;
  if (typeof parsed.search !== "string" || "verdict" in parsed) return null;
  return parsed.search;
}

export function checkFollowUpPrompt(prompt, query, results) {
  return prompt + '\n\n---\nSearch results for "' + query + '":\n' + (results || "(nothing usable — check from what you know)") + "\n\nNow give your verdict.";
}

/** Sources the checker cites that start with http(s) and appear word for word in `results`; at most three. */
export function keptSources(sources, results) {
  if (!Array.isArray(sources) || !results) return [];
  return sources.filter((s) => typeof s === "string" && /^https?:\/\//.test(s) && results.includes(s)).slice(0, MAX_SOURCES);
}

/**
 * The `AnnotationCheck` of a parsed final answer, or null when it is
 * unreadable (a verdict outside the three, or an empty text).
 */
export function checkFromAnswer(parsed, { results, collab, now }) {
  if (!parsed || typeof parsed !== "object") return null;
  const verdict = parsed.verdict;
  const text = typeof parsed.text === "string" ? parsed.text.trim() : "";
  if (!CHECK_VERDICTS.includes(verdict) || !text) return null;
  return { verdict, text, sources: keptSources(parsed.sources, results), byName: collabName(collab), collabId: collab.id, at: now };
}

export const noCheckerText = () => L("Turn on an AI in Settings first.", "先在设置里打开一个 AI。");
export const garbledCheckText = () => L("The check came back garbled — try again.", "核对的回复没看懂，再点一次试试。");

/** A source address as its button shows it: no scheme, no leading "www.", at most 70 characters, then " ↗". */
export function sourceLabel(url) {
  return String(url).replace(/^https?:\/\//, "").replace(/^www\./, "").slice(0, 70) + " ↗";
}

export function verdictLine(check) {
  const mark = { ok: "✓", wrong: "!", unsure: "?" }[check.verdict] || "?";
  const said = {
    ok: L("checked: looks right", "核对：没问题"),
    wrong: L("checked: not accurate", "核对：不准确"),
    unsure: L("checked: not sure", "核对：拿不准"),
  }[check.verdict];
  return { mark, head: (check.byName || "AI") + " " + said, text: L(" — ", "。") + check.text };
}
