// The article stage: the document's paragraphs and notes → the `Article`, and
// an article → its plain text with the share of it that is readable.
//
//   in:  { paras: Para[], notes: string[] } (of the structure stage), the
//        title the file names outside the text
//   out: Article { paras: string[], styles: ("" | "h1" | "h2" | "note")[], title },
//        the notes after a "Notes" heading, each as "[n] text"
import { appendNotes, readableTextRatio } from "../shared/index.js";

export { readableTextRatio };

/** The document's paragraphs and notes → `Article`. */
export function articleOf({ paras, notes }, title) {
  return appendNotes({ paras: paras.map((p) => p.text), styles: paras.map((p) => p.style), title }, notes);
}

/** An article → `{ text, readable }`: its paragraphs (notes included) joined by blank lines, and the readable share. */
export function articleText(article) {
  const text = article.paras.join("\n\n").trim();
  return { text, readable: text ? readableTextRatio(text) : 0 };
}

