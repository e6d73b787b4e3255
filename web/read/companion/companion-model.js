// What the reading companions are told and how their answers are read: the
// one web search an AI may ask for, the few paragraphs shown around one
// paragraph, the unasked notes on a paragraph and the unasked reaction to it.
// Pure functions: no React, no DOM, no store.
import { aiLanguageName } from "../../foundation/lang.js";
import { buildPersonaPrefix as personaPrefix, READ_PERSONA_ENDING } from "../../ai/persona.js";
import { collabName } from "../../ai/providers.js";
import { ANNOTATION_KIND_IDS, resolveAnnotationSpan, unleakSentenceNumbers } from "../notes/anchoring.js";

/** The persona preface of every companion prompt, with Read mode's personality ending. */
export function buildPersonaPrefix(collab) {
  return personaPrefix(collab, READ_PERSONA_ENDING);
}

/**
 * System-text pieces joined with one space between them; a piece that already
 * ends in white space is followed directly by the next.
 */
export function joinPieces(pieces) {
  let out = "";
  for (const p of pieces) {
    if (!p) continue;
    out += out && !/\s$/.test(out) ? " " + p : p;
  }
  return out;
}

// ---- the one web search -----------------------------------------------------

export const READ_SEARCH_OFFER =
  'If you need to check a fact or current event to comment well, you may request a web search INSTEAD of answering directly: respond with ONLY {"search": "<query>"}. Use this rarely — only when it would genuinely change what you say. One search attempt, then you must give your real answer.';

/** The query of an answer that is nothing but a search request (an object whose only key is `search`), else null. */
export function searchRequestOf(parsed) {
  if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return null;
  const keys = Object.keys(parsed);
  if (keys.length !== 1 || keys[0] !== "search" || typeof parsed.search !== "string") return null;
  return parsed.search;
}

/** The prompt of the call after the search; `results` null or "" when the search gave nothing. */
export function searchFollowUpPrompt(prompt, query, results) {
  const head = prompt + '\n\n---\nSearch results for "' + query + '": ';
  return results ? head + "\n" + results + "\n\nNow give your real comment." : head + "(no usable results — comment as best you can).";
}

export const searchedWebText = (query) => "🔍 " + query;

// ---- the context of one paragraph --------------------------------------------

const numbered = (text, i) => "[" + (i + 1) + "] " + text;

/**
 * The two paragraphs before paragraph `i` and, from the fourth paragraph on,
 * the article's first line: what is shown with one paragraph, so that a note
 * far into a long article costs no more than one near its start.
 */
export function nearbyParasBlock(paras, i) {
  const list = Array.isArray(paras) ? paras : [];
  const from = Math.max(0, i - 2);
  const before = [];
  for (let k = from; k < i && k < list.length; k++) before.push(numbered(list[k], k));
  let out = "";
  if (from > 0) out += "THE ARTICLE’S FIRST LINE (usually its title): " + String(list[0] ?? "").slice(0, 200) + "\n\n";
  if (before.length) {
    out += "THE PARAGRAPHS JUST BEFORE IT (to keep costs down, nothing else of the article is shown):\n" + before.join("\n\n") + "\n\n";
  }
  return out;
}

// ---- notes on a paragraph -----------------------------------------------------

export const ANNOTATE_TASK =
  "You are annotating an article the person is reading, paragraph by paragraph, as they scroll at their own pace. You have NOT seen anything beyond what has been revealed — never reference later paragraphs. Annotate the paragraph they just reached by attaching short notes to SPECIFIC sentences of it. Use at most 2 annotations, and return an empty list when the paragraph genuinely does not need one — a wall of highlights is worse than none.";
export const ANNOTATE_KINDS =
  '"kind" must be one of: key (the load-bearing point), term (a term or reference worth explaining), issue (a contested point or the question actually being decided), doubt (something weak, unsupported or worth pushing back on).';
export const ANNOTATE_SHAPE =
  'Respond in strict JSON only, no markdown fences: {"annotations": [{"sentence": <number>, "quote": "<exact substring of that sentence, or empty>", "kind": "key|term|issue|doubt", "note": "<your note>"}]}.';
export const ANNOTATE_NUMBERS =
  '"sentence" is the number shown in the list below. Never write those sentence numbers in "note" — the reader cannot see them; to point at another sentence, quote its first few words instead.';
export const ANNOTATE_QUOTE =
  '"quote" must be copied character-for-character from the sentence if you give one; leave it empty rather than paraphrasing.';

export function annotateSystemText(collab) {
  return joinPieces([
    buildPersonaPrefix(collab),
    ANNOTATE_TASK,
    ANNOTATE_KINDS,
    "Keep each note to 1-2 sentences.",
    ANNOTATE_SHAPE,
    ANNOTATE_NUMBERS,
    ANNOTATE_QUOTE,
    'IMPORTANT: always write the "note" text in ' +
      aiLanguageName() +
      ', even when the article is in another language — that is the language the reader has chosen for this app. This applies to "note" only: "quote" is an anchor into the article, so it stays in the article\'s own language and must be copied character-for-character.',
  ]);
}

/** The prompt of the notes on paragraph `i`: its sentences numbered, and the notes it already has. */
export function annotatePrompt(paras, i, sentences, existing) {
  let out =
    nearbyParasBlock(paras, i) +
    "Annotate paragraph [" +
    (i + 1) +
    ']. Its sentences are numbered (these numbers are only for your "sentence" field — the reader never sees them):' +
    "\n" +
    sentences.map((s, k) => "(" + k + ") " + s.text).join("\n");
  const had = (Array.isArray(existing) ? existing : []).filter((a) => a && a.paraIndex === i);
  if (had.length) {
    out += "\n\nAlready noted on this paragraph — do not annotate these again:\n" + had.map((a) => '- "' + a.quote + '": ' + a.note).join("\n");
  }
  return out;
}

/**
 * The notes built from an AI's parsed answer for paragraph `i` (at most two):
 * items without a note or that do not anchor are left out. `idBase` is the
 * id's stem (uid + "-" + now in base 36); the n-th note built gets "-n".
 */
export function notesFromAnswer(parsed, { text, sentences, paraIndex, collab, now, idBase }) {
  const items = parsed && typeof parsed === "object" && Array.isArray(parsed.annotations) ? parsed.annotations.slice(0, 2) : [];
  const out = [];
  for (const item of items) {
    if (!item || typeof item !== "object" || typeof item.note !== "string" || !item.note.trim()) continue;
    const span = resolveAnnotationSpan(text, sentences, item.sentence, item.quote);
    if (!span) continue;
    out.push({
      id: idBase + "-" + out.length,
      paraIndex,
      start: span.start,
      end: span.end,
      quote: span.quote,
      note: unleakSentenceNumbers(item.note.trim(), sentences),
      kind: ANNOTATION_KIND_IDS.includes(item.kind) ? item.kind : "note",
      role: "ai",
      byName: collabName(collab),
      collabId: collab.id,
      createdAt: now,
    });
  }
  return out;
}

/**
 * Whether the reading guide, switched on and holding its tiers, marked
 * paragraph `i` to skim or skip: notes go where the reading is. A paragraph
 * without a tier is not held back.
 */
export function guideSkipsNotes(session, i) {
  const g = session && session.guide;
  if (!g || !g.on || !Array.isArray(g.tiers) || !g.tiers.length) return false;
  const tier = g.tiers[i];
  return !!tier && tier !== "close";
}

/** Whether the reading already holds an AI note on paragraph `i`. */
export const hasAiNoteOn = (annotations, i) => (Array.isArray(annotations) ? annotations : []).some((a) => a && a.role === "ai" && a.paraIndex === i);

// ---- the reaction to a paragraph ------------------------------------------------

const isNotice = (m) => !!m && (m.notice || m.role === "notice");

/** The last `n` messages that are not notices, one line each ("name (AI): text" for all but the person). */
export function recentDiscussion(messages, n) {
  const list = (Array.isArray(messages) ? messages : []).filter((m) => m && !isNotice(m)).slice(-n);
  return list.map((m) => (m.role === "user" ? m.name + ": " + m.text : m.name + " (AI): " + m.text)).join("\n");
}

/** Whether the log already holds an unasked reaction to paragraph `i`. */
export const hasReactionTo = (messages, i) => (Array.isArray(messages) ? messages : []).some((m) => m && m.spontaneous && m.paraIndex === i);

export const NARRATE_SETTING =
  "You are reading an article together with the person, paragraph by paragraph, as they scroll down at their own pace. You have NOT seen anything beyond what they've revealed so far — do not comment on or reference later paragraphs you haven't been shown yet. ";
export const NARRATE_TASK =
  "React to the paragraph they just reached — explain a term or reference if something is genuinely unclear, point out something interesting or well/poorly argued, connect it to something earlier in the article, or just a brief honest reaction.";
export const NARRATE_LENGTH =
  'Keep it short (1-3 sentences) and conversational, like someone actually reading next to them — not a formal analysis. Every paragraph gets SOME reaction, but vary how much you say; not everything needs deep commentary, a short "huh, interesting" is fine too when that is genuinely all there is to say.';
export const NARRATE_SHAPE = 'Respond in strict JSON only, no markdown fences: {"comment": "your reaction"}.';

export function narrateSystemText(collab, otherNames) {
  const others = Array.isArray(otherNames) && otherNames.length
    ? "Reading along with you: " +
      otherNames.join(", ") +
      " — they may also comment on this same paragraph. Check recent chat so you're not just repeating them; it's fine to add a different angle or agree briefly. "
    : "";
  return joinPieces([
    buildPersonaPrefix(collab),
    NARRATE_SETTING,
    others,
    NARRATE_TASK,
    NARRATE_LENGTH,
    NARRATE_SHAPE,
    "IMPORTANT: always write your comment in " + aiLanguageName() + ", even when the article is in another language.",
  ]);
}

export function narratePrompt(paras, i, recent) {
  let out = nearbyParasBlock(paras, i) + numbered(paras[i], i) + "\n\nThe paragraph just reached is [" + (i + 1) + "]. React to it now.";
  if (recent) out += "\n\nRECENT DISCUSSION:\n" + recent;
  return out;
}

/** The comment of a reaction's parsed answer, or "" when there is none. */
export function commentOf(parsed) {
  if (!parsed || typeof parsed !== "object") return "";
  const c = parsed.comment;
  return typeof c === "string" ? c.trim() : "";
}
