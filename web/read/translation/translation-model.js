// Bilingual reading, the rules: which language an article is in and what it
// is translated into, which paragraphs go together in one request, the
// request's texts, how a reply is read, and how the stored translation
// changes. No store, no screen.
//
// ReadingTranslation (a reading's `translation`): { on, target: "zh"|"en",
// paras: { [index]: [sentence, …] }, open?: { [index]: true } }. The
// sentences follow the paragraph's own sentences as `splitSentencesWithOffsets`
// cuts them; the paragraph text itself is never touched.
import { isCjkChar } from "../../import/shared/index.js";
import { extractJson } from "../../ai/replies.js";

export const LANGUAGE_SAMPLE = 3000;
export const BATCH_CHARS = 2400;
export const BATCH_PARAS = 4;
export const TRANSLATE_DELAY_MS = 450;
/** The band around the visible part of the article whose paragraphs are translated. */
export const BAND_ABOVE_PX = 100;
export const BAND_BELOW_PX = 500;

/** "zh" when more than a quarter of the article's opening characters are CJK, else "en". */
export function articleLanguage(paras) {
  let sample = "";
  for (const p of paras || []) {
    if (sample.length >= LANGUAGE_SAMPLE) break;
    sample += String(p ?? "");
  }
  sample = sample.slice(0, LANGUAGE_SAMPLE).replace(/\s/g, "");
  if (!sample) return "en";
  let cjk = 0;
  for (let i = 0; i < sample.length; i++) if (isCjkChar(sample[i])) cjk++;
  return cjk / sample.length > 0.25 ? "zh" : "en";
}

/** The interface language `lang`, or null when the article is already in it. */
export function translationTarget(paras, lang) {
  const want = lang === "zh" ? "zh" : "en";
  return articleLanguage(paras) === want ? null : want;
}

/** The target's name as the translator is told it. */
export const targetName = (target) => (target === "zh" ? "Simplified Chinese (简体中文)" : "English");

/** What goes between two translated sentences shown as one text. */
export const sentenceJoiner = (target) => (target === "zh" ? "" : " ");

/**
 * The next batch from `candidates` (paragraph indexes in order): those with
 * nothing yet (`skip(i)` false, text not blank), taken while their characters
 * stay within 2,400 (a longer first one goes alone), at most four.
 */
export function pickTranslationBatch(candidates, paras, skip) {
  const out = [];
  let chars = 0;
  for (const i of candidates) {
    const text = String(paras[i] ?? "");
    if (skip(i) || !text.trim()) continue;
    if (out.length && chars + text.length > BATCH_CHARS) break;
    out.push(i);
    chars += text.length;
    if (out.length >= BATCH_PARAS || chars > BATCH_CHARS) break;
  }
  return out;
}

export function translationSystemText(target) {
  return (
    "You are a precise translator inside a reading app. Translate each numbered sentence into " +
    targetName(target) +
    ". " +
    "Translate faithfully and completely: no summarising, no omissions, no commentary. Keep names, case names, citations, statute and paragraph numbers as they are; the first time a technical term appears you may add the original in parentheses. " +
    'Respond in strict JSON only, no markdown fences: {"paragraphs": [{"p": <paragraph number>, "t": ["<sentence 0>", "<sentence 1>", ...]}]}. ' +
    'Every "t" array must have exactly one entry per numbered sentence, in the same order.'
  );
}

/** The request's user text: each paragraph of the batch with its numbered sentences. */
export function translationUserText(todo, sentencesOf) {
  return todo
    .map((i) => "PARAGRAPH " + i + ":\n" + sentencesOf(i).map((s, k) => "(" + k + ") " + s.text).join("\n"))
    .join("\n\n");
}

/** The sentence lists a reply gives for the batch's paragraphs: Map index → [text]. */
export function readTranslationReply(raw, todo) {
  const parsed = typeof raw === "string" ? extractJson(raw) : raw;
  const list = parsed && Array.isArray(parsed.paragraphs) ? parsed.paragraphs : [];
  const got = new Map();
  for (const entry of list) {
    if (!entry || typeof entry !== "object") continue;
    const p = Number(entry.p);
    if (!todo.includes(p) || !Array.isArray(entry.t) || !entry.t.length) continue;
    got.set(p, entry.t.map((x) => (x === null || x === undefined ? "" : String(x)).trim()));
  }
  return got;
}

/** `tr` (or none) with the new sentence lists merged into `paras`. */
export function withTranslatedParas(tr, target, got) {
  const base = tr || {};
  const paras = { ...(base.paras || {}) };
  for (const [i, list] of got) paras[i] = list;
  return { ...base, on: !!base.on, target: base.target || target, paras };
}

/** The switch used: `on` flipped, the target kept, the translations kept, no paragraphs open. */
export function toggledTranslation(tr, target) {
  const base = tr || {};
  return { on: !base.on, target: base.target || target, paras: base.paras || {} };
}

/** One paragraph's translation opened or closed while the switch is off. */
export function toggledOpenPara(tr, target, i) {
  const base = tr || {};
  const open = { ...(base.open || {}) };
  if (open[i]) delete open[i];
  else open[i] = true;
  return { on: !!base.on, target: base.target || target, paras: base.paras || {}, open };
}

/** The stored sentences of paragraph `i`, or null. */
export function storedSentences(tr, i) {
  const list = tr && tr.paras ? tr.paras[i] : null;
  return Array.isArray(list) ? list : null;
}

/** Whether paragraph `i`'s translation block is shown. */
export const translationShown = (tr, i) => !!tr && (!!tr.on || !!(tr.open && tr.open[i]));

/** The index of the sentence holding `offset` (start ≤ offset < end), or -1. */
export function sentenceAtOffset(sentences, offset) {
  for (let k = 0; k < sentences.length; k++) if (sentences[k].start <= offset && offset < sentences[k].end) return k;
  return -1;
}
