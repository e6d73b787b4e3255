// Where a column's paragraphs end, line by line: a sentence's end, a gap, a
// change of type, a last line that stops short of the column's edge, the
// opening words of a caption. The paragraph rules (the blocks stage) and the
// heading cues (headings/) both ask them.
import { endsLikeSentence } from "../shared/index.js";

/**
 * The opening of a caption: "Fig. 1." "Figure 2:" "Table 3:" "TABLE IV" (alone
 * on its line, as IEEE sets it), "图 1" "表 2".
 */
export const CAPTION_RE =
  /^(?:(?:Fig\.|FIG\.|Figure|FIGURE|Table|TABLE)\s*(?:\d{1,3}|[IVXLC]{1,6})(?:[.:：]|\s*$)|[图表]\s*\d{1,3}(?:[.:：\s]|$))/;

/** Whether `line` ends a paragraph, as the line before a new block: a sentence end, a gap, a change of type. */
export function endsParagraph(prev, line, lineStep) {
  if (!prev) return true;
  return (
    endsLikeSentence(prev) ||
    prev.y - line.y > 1.2 * lineStep ||
    Math.abs(prev.height - line.height) > 0.1 * Math.max(prev.height, line.height)
  );
}

/** Whether the line at `i` opens a caption: its opening words, where a paragraph can start. */
export function opensCaption(lines, i, lineStep) {
  return CAPTION_RE.test(lines[i].text) && endsParagraph(lines[i - 1], lines[i], lineStep);
}

/**
 * How much wider than the body's the line step of two lines is: lines of the
 * same large type (a title or a heading over two lines) stand as far apart as
 * their type asks, which is no paragraph break. 1 for body type.
 */
export function typeScale(prev, line, bodyHeight) {
  const small = Math.min(prev.height, line.height);
  if (small <= 1.25 * bodyHeight || Math.abs(prev.height - line.height) > 0.15 * small) return 1;
  return small / bodyHeight;
}

/**
 * How a column's lines meet its right edge (`rightEdge`, where most lines
 * end): `filled` when three lines or more run to it (within a type height),
 * so that it is an edge the text is set to; `justified` when most of those
 * end right on it (within 0.3 of a type height), as a justified paragraph's
 * lines all do but its last, and a ragged one's do not.
 */
export function rightEdgeOf(lines, rightEdge, bodyHeight) {
  let near = 0;
  let on = 0;
  for (const l of lines) {
    const d = Math.abs(rightEdge - l.xEnd);
    if (d <= bodyHeight) near++;
    if (d <= 0.3 * bodyHeight) on++;
  }
  return { filled: near >= 3, justified: on >= 3 && on >= 0.75 * near };
}

/** A CJK character, kana among them ("Auto Multiple Choice はフリー…" is one script's font beside another's). */
export const CJK_CHAR_RE = /[\u3040-\u30FF\u3400-\u9FFF\u3000-\u303F\uFF00-\uFF60]/;

/**
 * Whether `prev` is the last line of a paragraph, `line` opening the next:
 * it ends a sentence and leaves room at the column's right edge for the
 * first word of `line` (one character of CJK text), which neither a justified
 * nor a ragged line inside a paragraph does, the word would have been set
 * there; in a justified column it stops short of the edge at all (by half a
 * type height). Word processors set paragraphs at the step of their lines,
 * without a first-line indent: this is what tells them apart. `where`: the
 * column's `rightEdge`, `edge` (`rightEdgeOf`) and `bodyHeight`.
 */
export function endsParagraphShort(prev, line, where) {
  const { rightEdge, edge, bodyHeight } = where;
  if (!edge || !edge.filled || !endsLikeSentence(prev)) return false;
  if (edge.justified && rightEdge - prev.xEnd > 0.5 * bodyHeight) return true;
  return leavesRoomFor(prev, line, rightEdge);
}

/**
 * Whether `prev` stops short of the column's right edge (`rightEdge`) by more
 * than the first word of `line` (one character of CJK text) would take: the
 * word would have been set there, were the two lines of one paragraph.
 */
export function leavesRoomFor(prev, line, rightEdge) {
  const text = line.text.trim();
  const h = line.height;
  const word = CJK_CHAR_RE.test(text[0]) ? h : (/^\S+/.exec(text) || [""])[0].length * ((line.xEnd - line.x0) / Math.max(1, text.length));
  return rightEdge - prev.xEnd > word + 0.3 * h;
}
