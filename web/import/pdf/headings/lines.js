// Headings among a column's lines: a heading set at body size, a size larger,
// in bold, letter-spaced, run in before its paragraph, or on a line of its
// own over the paragraph it heads. The paragraph rules (the blocks stage)
// set each such line apart.
import { TWO_LETTERS_RE, SENTENCE_END_RE, endsLikeSentence, CLAUSE_END_RE } from "../../shared/index.js";
import { CAPTION_RE, CJK_CHAR_RE, endsParagraph, endsParagraphShort, typeScale } from "../paragraph-ends.js";
import {
  NUMBERED_HEADING_RE,
  HEADING_WORDS_RE,
  looksLikeHeading,
  SECTION_NUMBER_RE,
  numbering,
  SENTENCE_START_RE,
  OPENS_CHINESE_RE,
  RUN_IN_NEXT_RE,
  PART_NUMBER_RE,
} from "./words.js";

/** The colon a numbered head on a line of its own may end in. */
const HEAD_COLON_RE = /[:：]$/;

/**
 * Whether the line at `i` is a heading set at body size, with the paragraph
 * after it starting on the next line: a short line that is numbered and reads
 * like a heading, or is a stock heading word, standing where a paragraph can
 * start, followed by a line that starts a sentence ("A. Copies and Changes" /
 * "You may copy …", "1.1 密码更改" / "如果有旧密码…", "Abstract" / "The
 * purpose …", "3．格式要求：" / "记录一律用…"). `rightEdge` is the column's.
 */
export function isBodySizeHeadingLine(lines, i, { rightEdge, bodyHeight, lineStep }) {
  const l = lines[i];
  const text = l.text.trim();
  const stockWord = HEADING_WORDS_RE.test(text);
  // A numbered head may end in a colon, its points following ("3．格式要求："): the words before it read as a heading.
  const words = text.replace(HEAD_COLON_RE, "");
  if (!stockWord && (!NUMBERED_HEADING_RE.test(text) || SENTENCE_END_RE.test(words) || !looksLikeHeading(words))) return false;
  if (rightEdge - l.xEnd < 2 * bodyHeight) return false; // it runs to the column's edge: running text
  if (!endsParagraph(lines[i - 1], l, lineStep)) return false;
  const next = lines[i + 1];
  if (!next) return true;
  // A run of short lines numbered alike is a list, not a heading and its
  // paragraph; a section's number over a list item's letter is a heading over its list.
  if (NUMBERED_HEADING_RE.test(next.text) && numbering(next.text) === numbering(text) && rightEdge - next.xEnd >= 2 * bodyHeight) return false;
  // Chinese text has no capitals: its sentence may open with a command's name in lower case ("lexgrog 是…").
  return SENTENCE_START_RE.test(next.text) || OPENS_CHINESE_RE.test(next.text);
}

/**
 * Whether `prev` is a heading set a size larger than the body over `line`, the
 * first line of its paragraph ("1 INTRODUCTION" in 10.9 over a body of 9,
 * "Materials and Methods" over "Selection of the Subjects"): at least 1.15
 * times the body's type and more than 15 % taller than the line, reading like
 * a heading in that type, and stopping short of the column's edge as running
 * text does not (a line with one tall sign in it runs to the edge).
 */
export function headsParagraphBelow(prev, line, { rightEdge, bodyHeight }) {
  if (prev.height < 1.15 * bodyHeight || prev.height - line.height <= 0.15 * prev.height) return false;
  if (rightEdge - prev.xEnd < 2 * bodyHeight) return false;
  return looksLikeHeading(prev.text, { lines: 1, height: prev.height }, bodyHeight);
}

/**
 * Whether `line` opens the section numbered next after `prev`'s, a short
 * line that stops before the column's edge: "2 Readings" over "2.1 Monthly
 * means" (its first subsection), "2.1 …" over "2.2 …" (the next at its level), set
 * in one type larger than the body's with no space between. Two headings,
 * not one wrapped over two lines. (Short numbered lines in the body's type
 * are a list's items.)
 */
export function opensNextSection(prev, line, { rightEdge, bodyHeight }) {
  const a = SECTION_NUMBER_RE.exec(prev.text);
  const b = a && SECTION_NUMBER_RE.exec(line.text);
  if (!b || rightEdge - prev.xEnd < 2 * bodyHeight || Math.min(prev.height, line.height) < 1.1 * bodyHeight) return false;
  const parts = a[1].split(".");
  parts.push(String(Number(parts.pop()) + 1));
  // "1." over "2." is as likely a list's items.
  return b[1] === `${a[1]}.1` || (parts.length > 1 && b[1] === parts.join("."));
}

/**
 * Whether `line` opens a numbered part of a Chinese document ("三、格式要求：",
 * "3．…", `PART_NUMBER_RE`) at the text's edge (`leftMargin`) under a line
 * that ends a sentence or introduces what follows: a part's heading or item
 * starts there, even under a line that runs to the column's edge, where no
 * first-line indent and no short last line tells it.
 */
export function opensNumberedPart(prev, line, { leftMargin, bodyHeight }) {
  if (Math.abs(line.x0 - leftMargin) > 0.5 * bodyHeight || !PART_NUMBER_RE.test(line.text)) return false;
  return endsLikeSentence(prev) || /:\s*$/.test(prev.text);
}

/**
 * Whether the line at `i` is a subheading on a line of its own (set in bold,
 * which the text layer does not tell): space above it (or the paragraph
 * under it set in by a first-line indent, or the last line of a paragraph
 * above it, `endsParagraphShort`), a few words that stop
 * short of the column's edge without a sentence end, and the paragraph it
 * heads starting on the very next line ("Nitrite determination" / "Nitrite
 * was measured …").
 */
export function isSubheadingLine(lines, i, where) {
  const { rightEdge, bodyHeight, lineStep } = where;
  const l = lines[i];
  const prev = lines[i - 1];
  const next = lines[i + 1];
  if (!next || l.cells || l.contentsEntry) return false;
  const text = l.text.trim();
  // Space above (even a little: the other tests are strict), or, first in its
  // column or after a sentence's end, a first-line indent under it; no space below.
  const spaceAbove = !!prev && prev.y - l.y > 1.3 * lineStep;
  const indent = next.x0 - l.x0;
  const indentBelow = (!prev || endsLikeSentence(prev)) && indent > 0.8 * bodyHeight && indent < 4 * bodyHeight;
  const afterLastLine = !!prev && endsParagraphShort(prev, l, where);
  if (!(spaceAbove || indentBelow || afterLastLine) || l.y - next.y > 1.3 * lineStep || l.y - next.y <= 0) return false;
  if (rightEdge - l.xEnd < 4 * bodyHeight || Math.abs(l.height - next.height) > 0.15 * next.height) return false;
  if (text.split(/\s+/).length > 10 || CLAUSE_END_RE.test(text) || !/^[\p{Lu}\p{Lo}]/u.test(text)) return false;
  // The next line runs on as a paragraph does: to the edge, opening a sentence.
  return rightEdge - next.xEnd < 2 * bodyHeight && SENTENCE_START_RE.test(next.text) && TWO_LETTERS_RE.test(text);
}

/**
 * Whether a line's opening words in another font (`lead`, see
 * `pdfItemsToLines`) are a run-in subheading: a few words that read like a
 * heading, not a label that introduces the rest ("Keywords:"), followed by the
 * start of a sentence. A caption's opening ("Fig. 1.") and a table row are not.
 */
export function isRunInHeading(line) {
  const lead = line.lead;
  if (!lead || line.cells || CAPTION_RE.test(line.text)) return false;
  if (lead.split(" ").length > 10 || /[:;,：；，、]$/.test(lead) || !/^[\p{Lu}\p{Lo}\d]/u.test(lead)) return false;
  if (!TWO_LETTERS_RE.test(lead)) return false;
  const rest = line.text.slice(lead.length).trim();
  // Latin words set in their own font beside Chinese text are one script's font, not a head.
  if (CJK_CHAR_RE.test(lead[lead.length - 1]) !== CJK_CHAR_RE.test(rest[0])) return false;
  return RUN_IN_NEXT_RE.test(rest);
}

/**
 * A display head set letter-spaced on a line of its own ("a r t i c l e  i n f o"):
 * letter spacing is for heads, never for running text.
 */
export function isDisplayHeadLine(line) {
  return !!line.letterSpaced && line.text.split(" ").length <= 4;
}

/**
 * The lines of a column that open or close a heading set in bold in the
 * body's type (one to three lines in a row, all `bold`, in one type, that
 * read like a heading, their bold taken for larger type): the heading's first
 * line, where it stands where a paragraph can start (first in its column,
 * after a sentence's end or a contents entry), and the line after its last,
 * which stops short of the column's edge as a heading's does and is followed
 * by a line not in bold, where the text under it is not set in as a whole (a
 * description under its term). Without space or indent about it, only its
 * bold sets it apart.
 */
export function boldHeadingBreaks(lines, { rightEdge, bodyHeight }) {
  const breaks = new Set();
  let first = 0;
  while (first < lines.length) {
    if (!lines[first].bold) {
      first++;
      continue;
    }
    let end = first + 1;
    while (end < lines.length && lines[end].bold) end++;
    const run = lines.slice(first, end);
    const before = lines[first - 1];
    const last = run[run.length - 1];
    // A term in bold over its description set in under it is a description list's.
    const setIn = (l) => !l || l.x0 - run[0].x0 > 0.8 * bodyHeight;
    const heading =
      end < lines.length &&
      !(setIn(lines[end]) && setIn(lines[end + 1])) &&
      run.length <= 3 &&
      run.every((l) => Math.abs(l.height - run[0].height) <= 0.1 * run[0].height) &&
      (!before || endsLikeSentence(before) || !!before.contentsEntry) &&
      rightEdge - last.xEnd >= 2 * bodyHeight &&
      looksLikeHeading(run.map((l) => l.text).join(" "), { lines: run.length, height: Math.max(run[0].height, 1.15 * bodyHeight) }, bodyHeight);
    if (heading) breaks.add(first).add(end);
    first = end;
  }
  return breaks;
}

/**
 * Whether the line at `i` stands where a paragraph can start: first in its
 * column, after a sentence's end or a heading line, below a gap, or after a
 * change of type.
 */
function opensParagraph(lines, i, alone, lineStep) {
  const prev = lines[i - 1];
  if (!prev || alone.has(i - 1) || endsLikeSentence(prev)) return true;
  const line = lines[i];
  return prev.y - line.y > 1.3 * lineStep || Math.abs(prev.height - line.height) > 0.15 * Math.max(prev.height, line.height);
}

/**
 * A head set letter-spaced going on to the next line: both lines so set, in
 * one type, the second at the step of lines under the first, as a title over
 * two lines is.
 */
function carriesLetterSpacedHead(prev, line, lineStep, bodyHeight) {
  if (!prev.letterSpaced || !line.letterSpaced) return false;
  if (Math.abs(line.height - prev.height) > 0.15 * Math.max(line.height, prev.height)) return false;
  const drop = prev.y - line.y;
  return drop > 0 && drop <= 1.45 * lineStep * typeScale(prev, line, bodyHeight);
}

/**
 * The heading lines of a column (`rows`: the indexes of its table rows, never
 * headings; `where`: its `rightEdge`, `edge`, `leftMargin`, `bodyHeight` and
 * `lineStep`) → `{ alone, subheads, runIn, headGoesOn, boldHeads }`:
 *   alone       indexes of lines that stand as a block of their own
 *   subheads    the lines among them that are subheadings
 *   runIn       indexes of lines that open with a run-in subheading (`lead`)
 *   headGoesOn  indexes of the lines after the first of a head set
 *               letter-spaced over lines
 *   boldHeads   indexes of lines that open or close a heading in bold
 */
export function headingLines(lines, rows, where) {
  const { bodyHeight, lineStep } = where;
  const alone = new Set();
  const subheads = new Set();
  const boldHeads = boldHeadingBreaks(lines, where);
  const runIn = new Set();
  const headGoesOn = new Set();
  for (let i = 0; i < lines.length; i++) {
    if (rows.has(i)) continue;
    if (i && subheads.has(lines[i - 1]) && carriesLetterSpacedHead(lines[i - 1], lines[i], lineStep, bodyHeight)) {
      alone.add(i);
      subheads.add(lines[i]);
      headGoesOn.add(i);
    } else if (isBodySizeHeadingLine(lines, i, where)) alone.add(i);
    else if (isSubheadingLine(lines, i, where) || isDisplayHeadLine(lines[i])) {
      alone.add(i);
      subheads.add(lines[i]);
    } else if (isRunInHeading(lines[i]) && opensParagraph(lines, i, alone, lineStep)) runIn.add(i);
  }
  // Terms whose descriptions hang indented under them are a description list, not run-in heads;
  // so are three terms or more in a row, each with a description of a line or two.
  for (const i of runIn) {
    const next = lines[i + 1];
    if (next && !runIn.has(i + 1) && next.x0 - lines[i].x0 > 0.8 * bodyHeight && lines[i].y - next.y < 1.3 * lineStep) {
      runIn.clear();
      break;
    }
  }
  for (const i of [...runIn]) {
    let k = i;
    let terms = 1;
    while (runIn.has(k + 1) || (runIn.has(k + 2) && !runIn.has(k + 1))) {
      k = runIn.has(k + 1) ? k + 1 : k + 2;
      terms++;
    }
    if (terms < 3 || runIn.has(i - 1) || runIn.has(i - 2)) continue;
    for (let j = i; j <= k; j++) runIn.delete(j);
  }
  return { alone, subheads, runIn, headGoesOn, boldHeads };
}
