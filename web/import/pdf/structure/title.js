// The paragraphs' styles across the document: a heading that comes back on
// three pages or more is a running header, the title is found among the first
// paragraphs, and the author lines under it are no headings.
//
//   in:  Para[] { text, style: "" | "h2", height, page, contents },
//        the body's type height
//   out: the same paragraphs, their `style` set in place ("" | "h1" | "h2")
import { THREE_LETTERS_RE, CLAUSE_END_RE } from "../../shared/index.js";
import { NUMBERED_HEADING_RE, HEADING_WORDS_RE, CONTENTS_HEADING_RE, demoteRunningHeadings, demoteAuthorLines } from "../headings/index.js";
/** A text ending in a page number ("About 2", "1.2 Donation 1"). */
const ENDS_IN_PAGE_RE = /\s\d{1,4}$/;

/**
 * Whether the paragraph at `k` is part of a contents list, never a title:
 * the list's heading, an entry with dot leaders, or one of two entries in a
 * row ending in their page numbers.
 */
function listsContents(paras, k) {
  const p = paras[k];
  if (p.contents || CONTENTS_HEADING_RE.test(p.text)) return true;
  if (!ENDS_IN_PAGE_RE.test(p.text)) return false;
  const next = paras[k + 1];
  return !!next && next.page === p.page && (next.contents || ENDS_IN_PAGE_RE.test(next.text));
}

/** A section's number without a stop after it, and its first word: "1 ライセンス", "2.1 Gauges". */
const SECTION_NUMBER_RE = /^(\d{1,2})((?:\.\d{1,2}){0,3})\s+\S/;

/**
 * Whether the paragraph at `k` is one of a document's numbered sections ("1
 * ライセンス" … "2 必要条件", "2.1 …"): its number without a stop, and another
 * heading numbered next to it: the one before or after at its level, its
 * first subsection or the section it belongs to. A title that opens with a
 * number ("12 Essays on Trade") has no such heading beside it.
 */
function inNumberedSections(paras, k) {
  const m = SECTION_NUMBER_RE.exec(paras[k].text);
  if (!m) return false;
  const number = m[1] + m[2];
  const parts = number.split(".");
  const last = Number(parts.pop());
  const at = (n) => [...parts, String(n)].join(".");
  const beside = [at(last - 1), at(last + 1), `${number}.1`, parts.join(".")];
  return paras.some((p, i) => {
    const n = i !== k && p.style === "h2" && SECTION_NUMBER_RE.exec(p.text);
    return !!n && beside.includes(n[1] + n[2]);
  });
}

/** Whether a paragraph could be the article's title. */
function readsLikeTitle(text) {
  if (text.length > 150 || NUMBERED_HEADING_RE.test(text) || HEADING_WORDS_RE.test(text) || CLAUSE_END_RE.test(text)) return false;
  if (!THREE_LETTERS_RE.test(text)) return false;
  const digits = (text.match(/\d/g) || []).length;
  return digits <= text.length / 4;
}

/** The paragraphs' styles set across the document, in place. */
export function styleParagraphs(paras, bodyHeight) {
  // A heading that comes back on three or more pages is a running header.
  demoteRunningHeadings(paras);

  // The title is set in large type at the top of the first page; a chapter's opening in larger type further on is not it.
  // A chapter's numbered heading is no title, however large its type.
  const early = paras.slice(0, 8).filter((p, k) => !listsContents(paras, k) && !inNumberedSections(paras, k));
  const large = early.filter((p) => p.height >= 1.25 * bodyHeight && readsLikeTitle(p.text));
  const onFirstPage = large.filter((p) => p.page === 0);
  let titlePara = null;
  (onFirstPage.length ? onFirstPage : large).forEach((p) => {
    if (!titlePara || p.height > titlePara.height) titlePara = p;
  });
  if (!titlePara && paras.length && !listsContents(paras, 0) && !inNumberedSections(paras, 0) && readsLikeTitle(paras[0].text)) titlePara = paras[0];
  if (titlePara) {
    titlePara.style = "h1";
    // The author lines under the title, in whatever type, are not headings.
    demoteAuthorLines(paras, paras.indexOf(titlePara));
  }
  return paras;
}
