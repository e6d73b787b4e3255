// A heading by its words alone: the stock headings of the document's parts
// (its references list, its contents, an appendix), how a heading is
// numbered, and what a line that a heading stands over opens with.
import { NUMBERED_HEADING_RE, HEADING_WORDS_RE, looksLikeHeading } from "../../shared/index.js";

export { NUMBERED_HEADING_RE, HEADING_WORDS_RE, looksLikeHeading };

/**
 * The heading of a references list, in the languages papers are written in
 * (the Chinese, Japanese and Korean ones also with spaces between their
 * characters).
 */
export const REFERENCES_HEADING_RE =
  /^(?:references|bibliography|works cited|literature cited|literatura|literatur|literaturverzeichnis|bibliografia|bibliografía|bibliographie|références(?: bibliographiques)?|referencias(?: bibliográficas)?|referências(?: bibliográficas)?|riferimenti(?: bibliografici)?|список литературы|литература|참\s*고\s*문\s*헌|参\s*考\s*文\s*献)$/i;

/** The heading of a contents list. */
export const CONTENTS_HEADING_RE = /^(?:(?:table of )?contents|inhalt(?:sverzeichnis)?|table des matières|sommaire|目\s*录|目\s*次)$/i;

/** An appendix's heading: "Appendix", "Appendix B: The survey form", "附录", "附录A 调查表". */
export const APPENDIX_RE = /^(?:appendix|appendices|附\s*录)(?![a-z])/i;

/** A section's number, with or without a stop after it, then a word: "2 Readings", "2.1. Monthly means". */
export const SECTION_NUMBER_RE = /^(\d{1,2}(?:\.\d{1,2}){0,3})\.?\s+\p{L}/u;

/**
 * The number a part of a Chinese document opens with, as a heading or an
 * item numbered in its text: "3．", "4、", "2.格式", "三、", "第三条",
 * "（二）". Latin numbering ("3. The", "A. Marlow") may open a sentence.
 */
export const PART_NUMBER_RE =
  /^(?:\d{1,2}[、．]|\d{1,2}\.(?=\s?[\u3400-\u9FFF])|[一二三四五六七八九十]{1,3}[、．]|第[一二三四五六七八九十百零〇\d]+[章节条款部分编篇]|[（(][一二三四五六七八九十]{1,3}[）)])/;

/**
 * A section number (arabic, with dots) set tight against the words of its
 * heading, as Chinese manuals number theirs ("2.4文件", "3选项") and others
 * copy it ("2.4Файлы", "1파일"): a word of Latin letters must open with a
 * capital and go on in small letters, so "3D", "2nd" and "5GHz" stay words.
 */
export const TIGHT_NUMBER_RE = /^\d{1,2}(?:\.\d{1,2}){0,3}(?=\p{Lu}\p{M}*\p{Ll}|(?![A-Za-z])\p{L})/u;

/**
 * How a line is numbered, as a kind: "1.2" and "3.4" are alike ("9.9"), as
 * are "A." and "B)", "1." and "2、"; "6.3.1" and "A." are not.
 */
export function numbering(text) {
  const m = /^(?:\d{1,2}(?:\.\d{1,2})*|[IVXLC]{2,6}|[A-Za-z]|[一二三四五六七八九十]{1,3}|[（(][一二三四五六七八九十]{1,3}[）)]|第[一二三四五六七八九十百零〇\d]+)/.exec(text);
  return m ? m[0].replace(/\d{1,2}/g, "9").replace(/^[A-Za-z]$/, "a").replace(/[一二三四五六七八九十]+/g, "十") : "";
}

/** The start of a sentence or of a list item: a capital, a CJK character, a quote or an opening bracket, "c)", "в)", "2.". */
export const SENTENCE_START_RE = /^(?:[\p{Lu}\p{Lo}\p{Pi}\p{Pf}"'(（]|[\p{Ll}\d]{1,2}[.)]\s)/u;

/** A line whose first words are Chinese, or a Latin word or two before them. */
export const OPENS_CHINESE_RE = /^[^\u3400-\u9FFF]{0,16}[\u3400-\u9FFF]/;

/** What follows a run-in head: a sentence opening with a capital or a CJK character, perhaps quoted. */
export const RUN_IN_NEXT_RE = /^[\p{Pi}\p{Pf}"'(（]?[\p{Lu}\p{Lo}]/u;

/** A line that ends in a colon introduces what follows. */
export const INTRODUCES_RE = /[:：]$/;
