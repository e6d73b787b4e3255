// Asking the knowledge base, worked out without drawing or calling: the two
// system texts and the offer of a second search, the prompts, the reading of
// the plan, the excerpts and the sources an answer cites. No DOM here.
import { L } from "../foundation/lang.js";

export const KB_ASK_KEY = "library-qa-v1";
export const ASK_HISTORY_MAX = 30;
export const FIRST_EXCERPTS = { limit: 16, perDoc: 5 };
export const MORE_EXCERPTS = { limit: 8, perDoc: 3 };
const EXCERPT_CHARS = 1400;
const SNIPPET_CHARS = 220;
const UNCITED_SOURCES = 5;

export const PLAN_SYSTEM =
  "You help search someone's personal knowledge base (court judgments, statutes, course slides, papers, notes, articles). " +
  "Given their question, list 6 to 14 short search terms likely to appear in the relevant passages: key words, legal or technical terms, " +
  "names, and their equivalents in BOTH English and Chinese (the material may be in either language regardless of the question's language). " +
  'Also list the numbers of titles that look relevant. Respond in strict JSON only, no markdown fences: {"terms": ["..."], "likely": [<title numbers>]}.';

export const ANSWER_SYSTEM =
  "Answer the person's question using ONLY the numbered excerpts from their knowledge base. After each claim, cite the excerpt(s) " +
  "it comes from as [n]. If the excerpts only partly answer it, say what they do and don't cover; if they don't answer it, say so plainly " +
  "instead of guessing. Reply in the language the question is written in. Quotations stay in their original language. Plain text, " +
  'no Markdown; separate points with line breaks. Respond in strict JSON only, no markdown fences: {"answer": "..."}.';

export const MORE_OFFER =
  " The excerpts were found by keyword search and may have missed the passages that matter most. If something the question " +
  "plainly needs is missing — the text of a section it names, a court's final conclusion, a definition — you may instead reply with ONLY " +
  '{"searchMore": ["<search words or phrases likely to appear in the missing passage, in its own language>", ...]}' +
  " and more excerpts will be added.";

/** The planning prompt: the question and the numbered titles (from 0). */
export const planPrompt = (question, docs) =>
  "QUESTION: " + question + "\n\nTITLES:\n" + docs.map((d, i) => "[" + i + "] " + d.title).join("\n");

/** The question's own words. */
export const questionWords = (question) =>
  String(question)
    .split(/[\s，。？?！!、,.;；:：]+/)
    .filter(Boolean);

/** The plan as search terms (the AI's, then the question's words) and likely document ids. */
export function readPlan(plan, question, docs) {
  const p = plan && typeof plan === "object" ? plan : {};
  const aiTerms = Array.isArray(p.terms) ? p.terms.filter((t) => typeof t === "string" || typeof t === "number").map(String) : [];
  const likely = [];
  if (Array.isArray(p.likely)) {
    for (const x of p.likely) {
      const n = typeof x === "number" || typeof x === "string" ? Number(x) : NaN;
      if (Number.isInteger(n) && n >= 0 && n < docs.length && String(x).trim() !== "") likely.push(docs[n].id);
    }
  }
  return { terms: [...aiTerms, ...questionWords(question)], likely };
}

/** The excerpts as the answering prompt lists them, numbered from 1. */
export const excerptsText = (hits) =>
  hits
    .map((h, i) => "[" + (i + 1) + "] " + h.session.title + " — paragraph " + (h.para + 1) + ":\n" + String(h.text).slice(0, EXCERPT_CHARS))
    .join("\n\n");

export const answerPrompt = (question, hits) => "QUESTION: " + question + "\n\nEXCERPTS:\n" + excerptsText(hits);

/** The entries of a reply's `searchMore` when it asks for more and gives no answer, else null. */
export function moreAsked(reply) {
  if (!reply || typeof reply !== "object") return null;
  if (reply.answer !== undefined && reply.answer !== null) return null;
  const more = Array.isArray(reply.searchMore) ? reply.searchMore.filter((x) => x !== null && x !== undefined).map(String).filter((x) => x.trim()) : [];
  return more.length ? more : null;
}

/** A reply's answer text, or null when it gives none. */
export function answerOf(reply) {
  if (!reply || typeof reply !== "object") return null;
  const a = reply.answer;
  if (typeof a === "string" && a.trim()) return a;
  if (typeof a === "number") return String(a);
  return null;
}

/** One excerpt as a source. */
export function sourceOf(hit, i) {
  const text = String(hit.text ?? "");
  return {
    n: i + 1,
    kind: hit.session.kind === "file" ? "file" : "read",
    docId: hit.session.id,
    title: hit.session.title,
    para: hit.para,
    snippet: text.length > SNIPPET_CHARS ? text.slice(0, SNIPPET_CHARS) + "…" : text,
  };
}

/** The numbers an answer cites as [n]. */
export const citedNumbers = (answer) => new Set([...String(answer).matchAll(/\[(\d+)\]/g)].map((m) => Number(m[1])));

/** The sources a record keeps: the cited ones, else the first five. */
export function keptSources(answer, sources) {
  const cited = citedNumbers(answer);
  const kept = sources.filter((s) => cited.has(s.n));
  return kept.length ? kept : sources.slice(0, UNCITED_SOURCES);
}

/** The answer when nothing was found. */
export const nothingFoundText = () => L("Nothing in the knowledge base seems to address this.", "知识库里没找到和这个问题相关的内容。");

/** A stored source's document: kind ("read" unless "file"), id (docId, else an older record's sessionId), paragraph. */
export const sourceTarget = (s) => ({ kind: s && s.kind === "file" ? "file" : "read", id: s ? s.docId ?? s.sessionId : undefined, para: s ? Number(s.para) || 0 : 0 });

/** The line of a stage: its text and the seconds since the start. */
export function stageText(stage, seconds, count) {
  const text =
    stage === "terms"
      ? L("Working out what to look for…", "正在想该找什么…")
      : stage === "search"
        ? L("Looking through " + count + " items…", "正在 " + count + " 份材料里找…")
        : stage === "more"
          ? L("Something was missing — looking again…", "有关键的地方没找到，正在补搜…")
          : L("Writing the answer…", "正在写回答…");
  return text + L(" · " + seconds + "s", " · " + seconds + " 秒") + (seconds >= 15 ? L(" (usually a minute or two)", "（一般要一两分钟）") : "");
}

/**
 * An answer split at its [n] markers: a list of texts and { n } for each
 * marker naming one of the `known` numbers (other markers stay text).
 */
export function citationPieces(answer, known) {
  const out = [];
  let at = 0;
  const s = String(answer ?? "");
  for (const m of s.matchAll(/\[(\d+)\]/g)) {
    const n = Number(m[1]);
    if (!known.has(n)) continue;
    if (m.index > at) out.push(s.slice(at, m.index));
    out.push({ n });
    at = m.index + m[0].length;
  }
  if (at < s.length) out.push(s.slice(at));
  return out;
}
