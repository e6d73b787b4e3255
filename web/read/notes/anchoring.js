// How a note is anchored to its paragraph: the note kinds, sentences with
// their offsets (the AIs point at a sentence by its number, since a quote they
// copy back with other punctuation would match nothing), turning an AI's
// answer into a character range, the sentence numbers an AI let slip into a
// note, a note as an AI reads it later, and which new notes may be added.
// Offsets count UTF-16 code units of the paragraph text, as every stored
// note does; nothing here walks a text by code point. Pure: no React, no DOM.
import { L } from "../../foundation/lang.js";

export { annotationNoteForAI } from "../../storage/readings.js";

/** The note kinds in their order: id, label pair and highlight colour variable. */
export const ANNOTATION_KINDS = [
  { id: "key", label: ["Key", "关键"], meaning: "the load-bearing point", color: "--k-hl-FBEBB5" },
  { id: "term", label: ["Term", "术语"], meaning: "a term or reference worth explaining", color: "--k-hl-D8EBD6" },
  { id: "issue", label: ["Issue", "争点"], meaning: "a contested point or the question actually being decided", color: "--k-hl-F8D9CE" },
  { id: "doubt", label: ["Doubt", "存疑"], meaning: "something weak, unsupported or worth pushing back on", color: "--k-hl-E2DDF2" },
  { id: "note", label: ["Note", "笔记"], meaning: "a plain note", color: "--k-hl-E9E3D4" },
];

export const ANNOTATION_KIND_IDS = ANNOTATION_KINDS.map((k) => k.id);

/** A kind id as stored, or "note" for anything unknown. */
export function annotationKindOf(id) {
  return ANNOTATION_KIND_IDS.includes(id) ? id : "note";
}

/** The kind's label in the interface language; an unknown id is labelled "Note". */
export function annotationKindLabel(id) {
  const kind = ANNOTATION_KINDS.find((k) => k.id === id) || ANNOTATION_KINDS[ANNOTATION_KINDS.length - 1];
  return L(kind.label[0], kind.label[1]);
}

/** Words whose full stop does not end a sentence (compared in lower case). */
export const ABBREVIATIONS = new Set(
  (
    "mr mrs ms dr prof st jr sr no nos v vs cf eg ie etc al viz ltd co inc plc corp para paras art arts " +
    "ch chs p pp s ss r ed eds edn vol fig approx j lj ljj qc kc"
  ).split(" "),
);

const SPACE_RE = /\s/;
const isSpace = (ch) => ch !== undefined && SPACE_RE.test(ch);
const isAsciiLetter = (ch) => ch !== undefined && /[A-Za-z]/.test(ch);
const ENDERS = new Set(["。", "！", "？", "!", "?"]);
const CLOSERS = new Set(["”", "’", "'", '"', ")", "）", "」", "』", "】", "》"]);

/** Whether the full stop at `i` of `text` ends a sentence. */
export function isSentenceEndingPeriod(text, i) {
  const after = text[i + 1];
  if (after !== undefined && !isSpace(after)) return false; // "3.5", "Wait..."
  let j = i + 1;
  while (j < text.length && isSpace(text[j])) j++;
  if (j < text.length && /[a-z]/.test(text[j])) return false; // the sentence runs on
  let k = i;
  while (k > 0 && isAsciiLetter(text[k - 1])) k--;
  const word = text.slice(k, i);
  if (word && ABBREVIATIONS.has(word.toLowerCase())) return false;
  if (/^[A-Z]$/.test(word)) return false; // an initial
  return true;
}

function trimmedSentence(text, from, to) {
  let s = from;
  let e = to;
  while (s < e && isSpace(text[s])) s++;
  while (e > s && isSpace(text[e - 1])) e--;
  return s < e ? { start: s, end: e, text: text.slice(s, e) } : null;
}

/**
 * The sentences of a paragraph with their offsets (end exclusive, no white
 * space at either end); never empty. Stored translations count these
 * sentences, so the rules must not change.
 */
export function splitSentencesWithOffsets(text) {
  const t = String(text ?? "");
  const out = [];
  let from = 0;
  let i = 0;
  while (i < t.length) {
    const ch = t[i];
    if (ENDERS.has(ch) || (ch === "." && isSentenceEndingPeriod(t, i))) {
      let end = i + 1;
      while (end < t.length && CLOSERS.has(t[end])) end++;
      while (end < t.length && isSpace(t[end])) end++;
      const s = trimmedSentence(t, from, end);
      if (s) out.push(s);
      from = end;
      i = end;
      continue;
    }
    i++;
  }
  const last = trimmedSentence(t, from, t.length);
  if (last) out.push(last);
  if (!out.length) out.push({ start: 0, end: t.length, text: t });
  return out;
}

// The sentence number an AI gave: a number or a numeric text; null counts as 0.
function sentenceNumber(v) {
  if (v === null) return 0;
  if (typeof v === "number") return v;
  if (typeof v === "string" && v.trim() !== "") return Number(v);
  return NaN;
}

/**
 * The range an AI's note covers: its quote where it is found (from the
 * sentence on, else anywhere in the paragraph), else the whole sentence; null
 * when the sentence number is unusable (the note is then dropped).
 */
export function resolveAnnotationSpan(paraText, sentences, sentenceIndex, quote) {
  const list = Array.isArray(sentences) && sentences.length ? sentences : splitSentencesWithOffsets(paraText);
  const n = Math.min(Math.max(sentenceNumber(sentenceIndex), 0), list.length - 1);
  if (!Number.isInteger(n)) return null;
  const sentence = list[n];
  const q = typeof quote === "string" ? quote.trim() : "";
  if (q) {
    let at = paraText.indexOf(q, sentence.start);
    if (at === -1 || at >= sentence.end) at = paraText.indexOf(q);
    if (at !== -1) return { start: at, end: at + q.length, quote: q };
  }
  return { start: sentence.start, end: sentence.end, quote: sentence.text };
}

/** The opening words of sentence `n`, as a reader recognises it; "" when there is none. */
export function sentenceOpening(sentences, n) {
  const s = Array.isArray(sentences) ? sentences[n] : null;
  const text = s && typeof s.text === "string" ? s.text.trim() : "";
  if (!text) return "";
  const words = text.split(/\s+/);
  if (words.length > 1) return words.slice(0, 6).join(" ") + (words.length > 6 ? "…" : "");
  return text.slice(0, 14) + (text.length > 14 ? "…" : "");
}

/** A note with the sentence numbers the AI was shown ("(3)") replaced by the sentence's opening words. */
export function unleakSentenceNumbers(note, sentences) {
  return String(note ?? "")
    .replace(/第\s*[（(]\s*(\d+)\s*[)）]\s*句(话)?/g, (m, d) => {
      const w = sentenceOpening(sentences, Number(d));
      return w ? "“" + w + "”这句" : "这一段前面那句";
    })
    .replace(/\b[Ss]entence\s*\(\s*(\d+)\s*\)/g, (m, d) => {
      const w = sentenceOpening(sentences, Number(d));
      return w ? "the sentence “" + w + "”" : "an earlier sentence";
    });
}

const overlaps = (a, b) => a.start < b.end && b.start < a.end;
const isAiNote = (a) => a && a.role === "ai";

/**
 * The new notes that may be added to `existing`, in order: an AI's note is
 * left out when an AI note already there, or one kept earlier from this same
 * batch, on the same paragraph shares a character with it; the reader's notes
 * always go in and block nothing.
 */
export function addableAnnotations(existing, fresh) {
  const ai = (Array.isArray(existing) ? existing : []).filter(isAiNote);
  const kept = [];
  for (const a of Array.isArray(fresh) ? fresh : []) {
    if (!a) continue;
    if (isAiNote(a)) {
      if (ai.some((o) => o.paraIndex === a.paraIndex && overlaps(o, a))) continue;
      ai.push(a);
    }
    kept.push(a);
  }
  return kept;
}
