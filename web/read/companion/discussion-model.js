// The reading's discussion as the AIs are shown it: the article text that goes
// with a question (whole when short, the parts that matter when long), the
// system text and prompt of one answer, and the messages shown for a search.
// Pure functions: no React, no DOM, no store.
import { L } from "../../foundation/lang.js";
import { filterChatMessages } from "../../foundation/chat-text.js";
import { othersAskNote, followUpNote, earlierAnswersBlock } from "../../ai/rounds.js";
import { buildPersonaPrefix, recentDiscussion } from "./companion-model.js";
import { hintedError } from "../../ai/error-hints.js";

/** A numbered text at most this long is sent whole. */
export const WHOLE_ARTICLE_LIMIT = 15000;
/** Paragraphs shown before and after the one at the top of the reader's screen. */
export const SCREEN_BEFORE = 4;
export const SCREEN_AFTER = 3;
/** How many word-matched paragraphs are added. */
export const WORD_MATCHES = 6;
/** Messages of the discussion shown with a question. */
export const RECENT_MESSAGES = 8;

export const LONG_ARTICLE_HEAD =
  "THE ARTICLE IS LONG, SO TO KEEP COSTS DOWN HERE ARE ONLY: its first line, the part on the reader’s screen, and the passages that share words with the question (paragraph numbers are the article’s own):\n";

const PARA_NUMBER_RE = /第\s*(\d+)\s*段|paragraph\s+(\d+)|¶\s*(\d+)/gi;

const numbered = (text, i) => "[" + (i + 1) + "] " + text;

/** The words of a question that can point at paragraphs: Latin runs of 3+ letters, and pairs of neighbouring CJK characters. */
export function questionWords(question) {
  const lower = String(question ?? "").toLowerCase();
  const words = new Set(lower.match(/[a-z]{3,}/g) || []);
  for (const run of lower.match(/[\u4e00-\u9fff]+/g) || []) {
    for (let k = 0; k + 1 < run.length; k++) words.add(run.slice(k, k + 2));
  }
  return [...words];
}

/** Paragraph indexes (from 0) that the question names by number, within `count`. */
export function namedParagraphs(question, count) {
  const out = [];
  for (const m of String(question ?? "").matchAll(PARA_NUMBER_RE)) {
    const n = Number(m[1] || m[2] || m[3]) - 1;
    if (Number.isInteger(n) && n >= 0 && n < count) out.push(n);
  }
  return out;
}

/** The (up to six) paragraphs sharing the most rare words with the question, best first, ties in paragraph order. */
export function wordMatchedParagraphs(paras, question) {
  const words = questionWords(question);
  if (!words.length) return [];
  const lower = paras.map((p) => String(p ?? "").toLowerCase());
  // A word found almost everywhere says nothing about where the answer is.
  const limit = Math.max(2, 0.2 * paras.length);
  const useful = words.filter((w) => {
    let n = 0;
    for (const p of lower) if (p.includes(w) && ++n > limit) return false;
    return true;
  });
  if (!useful.length) return [];
  const scored = [];
  lower.forEach((p, i) => {
    let score = 0;
    for (const w of useful) if (p.includes(w)) score++;
    if (score > 0) scored.push({ i, score });
  });
  scored.sort((a, b) => b.score - a.score || a.i - b.i);
  return scored.slice(0, WORD_MATCHES).map((x) => x.i);
}

/**
 * The article shown with a question, given the revealed paragraphs and the
 * paragraph at the top of the reader's screen (clamped into them).
 */
export function articleForQuestion(paras, question, topIndex = 0) {
  const list = Array.isArray(paras) ? paras : [];
  const whole = list.map(numbered).join("\n\n");
  if (whole.length <= WHOLE_ARTICLE_LIMIT) return "ARTICLE SO FAR:\n" + whole;
  const n = list.length;
  const chosen = new Set([0]);
  const top = Math.min(Math.max(0, Math.floor(Number(topIndex) || 0)), n - 1);
  for (let k = Math.max(0, top - SCREEN_BEFORE); k <= Math.min(n - 1, top + SCREEN_AFTER); k++) chosen.add(k);
  for (const k of namedParagraphs(question, n)) chosen.add(k);
  for (const k of wordMatchedParagraphs(list, question)) chosen.add(k);
  const order = [...chosen].sort((a, b) => a - b);
  let body = "";
  order.forEach((k, j) => {
    if (j > 0) body += k === order[j - 1] + 1 ? "\n\n" : "\n\n[…]\n\n";
    body += numbered(list[k], k);
  });
  return LONG_ARTICLE_HEAD + body;
}

/** The system text of one AI's answer in the discussion. */
export function discussionSystemText(collab, { otherNames = [], askNames = [], earlier = [] } = {}) {
  return (
    buildPersonaPrefix(collab) +
    "You are discussing an article with the person as they read it together with you, paragraph by paragraph. " +
    "You have only seen what's been revealed so far — do not reference later paragraphs. " +
    (otherNames.length ? "Reading along too: " + otherNames.join(", ") + ". " : "") +
    "Answer their question or respond to what they said, grounded in the actual article text. " +
    'Respond in strict JSON only, no markdown fences: {"reply": "your response"}. ' +
    "IMPORTANT: reply in whatever language they just wrote in." +
    othersAskNote(askNames) +
    followUpNote(earlier)
  );
}

/** The prompt of one AI's answer: the article, the recent discussion, the question and the round's earlier answers. */
export function discussionPrompt({ article, messages, person, question, earlier }) {
  return (
    article +
    "\n\nRECENT DISCUSSION:\n" +
    recentDiscussion(messages, RECENT_MESSAGES) +
    "\n\nLatest from " +
    person +
    ": " +
    question +
    earlierAnswersBlock(earlier)
  );
}

/** The log as shown: every message, or with a query those whose text or name holds it. */
export const shownMessages = (messages, query) => filterChatMessages(messages, query);

export const tangledText = () => L("Sorry, I got tangled up there — could you ask again?", "抱歉，刚才没理顺 —— 能再问一次吗？");

export function apiErrorText(err) {
  return L("API error: ", "API 出错：") + hintedError(err);
}
