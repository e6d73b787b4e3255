// Whether a paragraph reads like a heading: by its numbering, the stock
// heading words of papers, its length and ending, and (for PDF blocks) its
// type size. Shared by the PDF, Word and plain-text readers and Read mode's
// tidy-up.
import { countCjk, SCRIPT_STOPS } from "./text-join.js";
import { TWO_LETTERS_RE } from "./script-classes.js";

/** The numbering that opens a numbered heading (1.2, IV., 第三章, 一、, （二） …), with the character after it. */
export const NUMBERED_HEADING_RE =
  /^(?:(?:[IVXLC]{1,6}|[A-H])[.)]\s+\S|\d{1,2}(?:\.\d{1,2}){1,3}\.?\s+\S|\d{1,2}[.)、．]\s*\S|第[一二三四五六七八九十百零〇\d]+[章节部分编篇讲回]|[一二三四五六七八九十]{1,3}[、．.]|[（(][一二三四五六七八九十]{1,3}[）)])/;

// The same numbering without the text after it, to look at the words it numbers.
const NUMBERING_ONLY_RE =
  /^(?:(?:[IVXLC]{1,6}|[A-H])[.)]\s+(?=\S)|\d{1,2}(?:\.\d{1,2}){1,3}\.?\s+(?=\S)|\d{1,2}[.)、．]\s*(?=\S)|第[一二三四五六七八九十百零〇\d]+[章节部分编篇讲回]|[一二三四五六七八九十]{1,3}[、．.]|[（(][一二三四五六七八九十]{1,3}[）)])/;

/** The stock headings of papers, the Chinese ones also with spaces between their characters. */
export const HEADING_WORDS_RE =
  /^(?:abstract|introduction|conclusions?|references|bibliography|notes|acknowledge?ments?|appendix(?:\s+[a-z0-9]+)?|摘\s*要|引\s*言|结\s*语|结\s*论|参考文献|注\s*释)$/i;

/** Two letters of any script in a row (kana among them: a Japanese heading may be all katakana). */
const WORDS_IN_A_ROW = TWO_LETTERS_RE;

/** A digit of an affiliation's mark, as set or as a raised figure. */
const MARK_DIGIT = "[\\d⁰¹²³⁴⁵⁶⁷⁸⁹]";
/** One person's name: two to four capitalised words or initials, with any affiliation marks after it. */
const NAME = String.raw`(?:\p{Lu}\.|\p{Lu}[\p{Ll}'’-]+)(?:\s+(?:\p{Lu}\.|\p{Lu}[\p{Ll}'’-]+|van|von|de|der|da|di|du|le|la)){1,3}(?:${MARK_DIGIT}{1,2}(?:,${MARK_DIGIT}{1,2})*)?(?:,?[*∗†‡§¶]+)?`;
const NAMES_RE = new RegExp(String.raw`^${NAME}(?:\s*(?:,|，|、|&|·|\band\b|,\s*and\b)\s*${NAME})+$`, "u");

/**
 * Whether `text` is a run of names ("Mira Castell and Jonas Weber", "A. Roux,
 * B. Hale and C. Lin"): two or more names set apart by commas, "and", "&" or a
 * middle dot. `loose` takes any such run, and one name alone (right under a
 * title, where author lines stand); otherwise it must show it is names: initials, affiliation
 * marks, or three names or more ("Data Collection and Analysis" reads alike).
 */
export function readsAsNames(text, { loose = false } = {}) {
  const t = String(text || "").trim();
  if (loose && new RegExp(`^${NAME}$`, "u").test(t)) return true;
  if (!NAMES_RE.test(t)) return false;
  if (loose) return true;
  return /\p{Lu}\.\s/u.test(t) || /\p{L}[\d⁰¹²³⁴⁵⁶⁷⁸⁹*∗†‡§¶]/u.test(t) || (t.match(/,|，|、|&|·|\band\b/g) || []).length >= 2;
}

/** A heading ends in no stop (but the full stop, looked at apart), comma or colon, of any script. */
const NO_HEADING_END = new RegExp(`[。！？!?；;，,:：${SCRIPT_STOPS}]$`);
const INITIALS_RE = /^[A-Z]\.\s+[A-Z]\.\s/;

/**
 * Whether `text` reads like a heading. `block` (a paragraph block with its
 * `lines` and `height`) and `bodyHeight` may be absent, and type size is then
 * not considered.
 */
export function looksLikeHeading(text, block, bodyHeight) {
  const t = String(text == null ? "" : text).trim();
  if (!t) return false;
  if (block && block.lines > 3) return false;
  const stockWord = HEADING_WORDS_RE.test(t);
  // A broken text layer leaves digits and punctuation; a heading has words.
  if (!stockWord && !WORDS_IN_A_ROW.test(t.replace(NUMBERING_ONLY_RE, ""))) return false;
  if (countCjk(t) > t.length / 3) {
    if (t.length > 40) return false;
  } else if (t.length > 110 || t.split(/\s+/).length > 16) return false;
  if (NO_HEADING_END.test(t)) return false;
  const numbered = NUMBERED_HEADING_RE.test(t) && !INITIALS_RE.test(t);
  if (t.endsWith(".")) {
    if (!numbered) return false;
    return t.length <= 70;
  }
  if (numbered) return !readsAsNames(t); // "A. Roux, B. Hale and C. Lin" opens like "A. Scope"
  if (stockWord) return true;
  // Larger type makes a heading, but not of an author line.
  return !!(block && bodyHeight && block.height >= 1.15 * bodyHeight) && !readsAsNames(t);
}
