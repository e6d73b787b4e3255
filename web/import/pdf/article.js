// The article stage: the document's paragraphs and notes → the `Article`, and
// an article → its plain text with the share of it that is readable.
//
//   in:  { paras: Para[], notes: string[] } (of the structure stage), the
//        title the file names outside the text
//   out: Article { paras: string[], styles: ("" | "h1" | "h2" | "note")[], title },
//        the notes after a "Notes" heading, each as "[n] text"
import { appendNotes, CJK_RE } from "../shared/index.js";

/** The document's paragraphs and notes → `Article`. */
export function articleOf({ paras, notes }, title) {
  return appendNotes({ paras: paras.map((p) => p.text), styles: paras.map((p) => p.style), title }, notes);
}

/** An article → `{ text, readable }`: its paragraphs (notes included) joined by blank lines, and the readable share. */
export function articleText(article) {
  const text = article.paras.join("\n\n").trim();
  return { text, readable: text ? readableTextRatio(text) : 0 };
}

/** Of the characters other than white space, the share that are ASCII letters, digits or CJK; 0 when none. */
export function readableTextRatio(text) {
  let all = 0;
  let good = 0;
  for (const ch of String(text == null ? "" : text)) {
    if (/\s/.test(ch)) continue;
    all++;
    if (/[A-Za-z0-9]/.test(ch) || CJK_RE.test(ch)) good++;
  }
  return all ? good / all : 0;
}
