// The term list's rules, without the store or the screen: a term's identity,
// where it came from, the English taken from a selection, what the AI is
// asked (always Simplified Chinese, whatever the interface language), how its
// answer is read, keeping a term in the list, and the list as a table.
//
// TermEntry: { id, en, zh, note, src, at }; the list is a JSON array of them in
// the order terms were first kept, under TERM_BANK_KEY ("term-bank-v1.json" in
// the data folder, where a glossary tool outside the program reads it).
import { L } from "../../foundation/lang.js";
import { extractJson } from "../../ai/replies.js";
import { deriveReadingTitle } from "../session/sessions-model.js";

export const TERM_BANK_KEY = "term-bank-v1";
/** The longest English a card is opened with. */
export const TERM_MAX = 200;
/** How much of the paragraph the AI is shown. */
export const TERM_PARA_MAX = 3000;
/** How much of a failure's message the card shows. */
export const TERM_ERROR_MAX = 140;

/** A term's identity: lower case, one blank per white-space run, no ".", "," or ";" run at the end. */
export function termKey(text) {
  return String(text ?? "")
    .toLowerCase()
    .replace(/\s+/g, " ")
    .trim()
    .replace(/[.,;]+$/, "")
    .trim();
}

/** Where a term came from: the reading's title and the paragraph (from 1); the title alone for a negative paragraph. */
export function termSource(s, para) {
  const title = deriveReadingTitle(s);
  const n = Number(para);
  if (!Number.isFinite(n) || n < 0) return title;
  return L(title + ", ¶" + (n + 1), title + "，第 " + (n + 1) + " 段");
}

/** The English a card opens with: white-space runs made one blank, trimmed, at most 200 characters. */
export function termEnglish(text) {
  let en = String(text ?? "").replace(/\s+/g, " ").trim().slice(0, TERM_MAX);
  if (/[\uD800-\uDBFF]$/.test(en)) en = en.slice(0, -1); // never half of a character
  return en;
}

/** The stored list's text as a list: missing, not JSON or not an array is an empty list. */
export function parseTermBank(text) {
  if (text === null || text === undefined) return [];
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  return termsIn(value) || [];
}

/** The terms of a stored value: its entries that are records, or null when it is no list. */
export function termsIn(value) {
  return Array.isArray(value) ? value.filter((t) => t && typeof t === "object" && !Array.isArray(t)) : null;
}

/**
 * The list with the term `fields` ({ en, zh, note, src }) kept at time `at`:
 * the four fields trimmed; a term of the same identity is updated in place
 * (its id, its place and any other field stay), otherwise the term is
 * appended with `newId`. Returns { list, entry } (entry null for a blank English).
 */
export function withTermKept(list, fields, at, newId) {
  const base = Array.isArray(list) ? list : [];
  const clean = (v) => String(v ?? "").trim();
  const values = { en: clean(fields.en), zh: clean(fields.zh), note: clean(fields.note), src: clean(fields.src), at };
  if (!values.en) return { list: base, entry: null };
  const key = termKey(values.en);
  const at_ = base.findIndex((t) => termKey(t.en) === key);
  if (at_ >= 0) {
    const entry = { ...base[at_], ...values };
    return { list: base.map((t, i) => (i === at_ ? entry : t)), entry };
  }
  const entry = { id: newId, ...values };
  return { list: [...base, entry], entry };
}

/** The list without the term `id`. */
export function withoutTerm(list, id) {
  return (Array.isArray(list) ? list : []).filter((t) => t.id !== id);
}

const cell = (v) =>
  String(v ?? "")
    .replace(/\|/g, "｜")
    .replace(/\s*\n\s*/g, "<br>");

/** The list as a Markdown table in the stored order, its header in the interface language; no final line feed. */
export function termsAsTable(list) {
  const lines = [
    L("| English | Chinese | Where it’s used / what to watch | Source |", "| 英文 | 中文对应 | 用在哪 / 注意什么 | 出处 |"),
    "|---|---|---|---|",
  ];
  for (const t of Array.isArray(list) ? list : []) lines.push("| " + [t.en, t.zh, t.note, t.src].map(cell).join(" | ") + " |");
  return lines.join("\n");
}

export const TERM_SYSTEM = [
  'You help a Chinese law student keep a glossary of English legal terms. For the term they picked, write in Simplified Chinese: "zh" — what it really corresponds to in Chinese legal usage (the term a Chinese lawyer would use, not a word-for-word gloss; a few words); "note" — where it is used and what to watch out for, one or two sentences grounded in how this paragraph uses it (the key distinction, a typical collocation, a statute or case it belongs to, if any).',
  'If the selection is a phrase or sentence rather than a term, give its sense in "zh" and the point in "note".',
  'Plain text only. Respond in strict JSON only, no markdown fences: {"zh": "...", "note": "..."}.',
].join(" ");

/** The request's user text: the term, the paragraph (its first 3,000 characters) and a note already written. */
export function termPrompt(en, paraText, note) {
  let out = "TERM: " + en + "\n\nTHE PARAGRAPH IT IS FROM:\n" + String(paraText ?? "").slice(0, TERM_PARA_MAX);
  if (note) out += "\n\nA NOTE ALREADY WRITTEN ON IT:\n" + note;
  return out;
}

/** The draft an answer holds, { zh, note } (the seed's note where it gives none), or null when it is no JSON object. */
export function readTermReply(raw, seedNote) {
  const v = extractJson(raw);
  if (!v || typeof v !== "object" || Array.isArray(v)) return null;
  const text = (x) => (typeof x === "string" ? x : x === null || x === undefined ? "" : String(x)).trim();
  return { zh: text(v.zh), note: v.note ? text(v.note) : text(seedNote) };
}

/** The card's error when no collaborator could fill it in; `why` is the last failure's message. */
export function termFillErrorText(why) {
  const msg = String(why ?? "");
  return (
    L("The AI couldn’t fill it in — write it yourself, or keep it as it is.", "AI 没填上，自己写也行，或者先这样记下。") +
    (msg ? " (" + msg.slice(0, TERM_ERROR_MAX) + ")" : "")
  );
}

/** The status line after keeping a term. */
export function termKeptText(en, count) {
  return L("Kept “" + en + "” — " + count + " terms in your list", "「" + en + "」记进术语本了，现在一共 " + count + " 条");
}
