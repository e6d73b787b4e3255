// The lines stage: one page's text runs, as the PDF library hands them over
// (a flat list of positioned runs, in the content stream's order), turned back
// into the page's visual lines.
//
//   in:  items  [{ str, transform: [a, b, c, d, x, y], width, height, fontName }]
//        styles { [fontName]: { fontFamily, baseFont } }   (may be missing)
//        view   the page's box [x0, y0, x1, y1]   (may be missing)
//   out: PdfLine[]  { y, x0, xEnd, height, text }, never empty text, in the
//        runs' order; optional marks: mono (set in a code font), cells
//        ([[x0, x1], …], cells of a table row), endMark (a note mark raised
//        after the last words), noteMarks (raised marks left out of the
//        text, note-marks.js), letterSpaced, contentsEntry (leaders
//        dropped), lead (opening words in a font of their own), bold (set
//        wholly in a bold face, where the page's text is not)
//
// Coordinates are the page's own as it is read (runs.js: a page shown turned
// is read turned): y grows up the page, so a lower line has a smaller y.
// Nothing here looks at other lines than the one being built.
import { joinTextFragments, squashSpaces, SCRIPT_STOPS } from "../shared/index.js";
import { pageRuns } from "./runs.js";
import { passedMarks } from "./note-marks.js";
import { addressMeetsChinese } from "./addresses.js";
import { isSpacedLetters, lettersClosedUp } from "./letter-spacing.js";
import { setInCodeFont, evenlyAdvancingFonts, boldFace } from "./fonts.js";
import { dropDotLeaders } from "./leaders.js";
import { shiftedInWord, goesOnAfterShifted } from "./shifted-letters.js";
import { besideLineStart, rightMarginLabels, takeRightMarginLabel } from "./margin-labels.js";

const DEFAULT_HEIGHT = 12;
/**
 * A gap this many type heights wide between Chinese and a web address is a
 * space the page shows (a narrow one, as a tight line or a word processor
 * sets between Chinese and Latin text); runs of one word touch or nearly so.
 */
const ADDRESS_GAP = 0.1;


/**
 * A run in smaller type set within the line's own type body: a note mark
 * raised above the baseline, or an index lowered below it. It stays on its
 * line instead of becoming a line (and a paragraph) of its own.
 */
function raisedOrLowered(line, y, h) {
  return h < line.height && y - line.y <= 0.6 * line.height && line.y - y <= 0.35 * line.height;
}

/**
 * A drop cap: a line that is so far one capital letter, in type at least 1.8
 * times that of the run that follows, with the run standing right beside it and
 * raised above the capital's baseline (the words of the paragraph's first line
 * beside the cap's top). The run joins the capital without a space ("T" and
 * "HE licenses" read "THE licenses") and the line takes the run's baseline and
 * type, so the paragraph's first line neither stands apart nor looks like a
 * title.
 */
function continuesDropCap(line, x, y, h) {
  if (line.runs !== 1 || !/^\p{Lu}$/u.test(line.text) || line.height < 1.8 * h) return false;
  return y > line.y + 0.3 * h && y - line.y <= line.height && x >= line.xEnd - 0.5 * h && x - line.xEnd <= 1.5 * h;
}

/** A run that opens with punctuation a word is closed by. */
const CLOSING_PUNCTUATION_RE = /^\s*[.,;:!?)\]}’”»]/;

/** The text of a note mark: a number in any script's digits (or a few, "2,3"), or one to three of * † ‡ § ¶. */
const NOTE_MARK_TEXT_RE = /^\s*(?:\p{Nd}{1,3}(?:[,،–-]\p{Nd}{1,3})*|[*†‡§¶]{1,3})\s*$/u;
/**
 * What a note mark is set after: a word of two letters or more, with their
 * marks (a Devanagari vowel sign), but a unit of length, whose raised number
 * is its power; a CJK character; or punctuation, of any script; never a
 * digit or a one-letter name, whose raised number is an exponent.
 */
const MARKED_WORD_END_RE = new RegExp(
  `(?:(?:\\p{L}\\p{M}*){3}|(?<![\\p{L}\\p{M}])(?!(?:cm|mm|km|dm|nm|µm|ft)$)(?:\\p{L}\\p{M}*){2}|[\\u3400-\\u9FFF\\u3000-\\u303F\\uFF00-\\uFF60]|[.,;:!?"'’”)\\]،${SCRIPT_STOPS}])$`,
  "u",
);

/**
 * A note mark set in the running text: a number in type well below the
 * line's, raised above its baseline, right after a word or a punctuation
 * mark. It points to a note and is not part of the sentence ("…files.¹" would
 * read "…files. 1"). An exponent after a digit or a one-letter name stays.
 */
function isNoteMarkRun(line, str, y, h) {
  return (
    h <= 0.8 * line.height &&
    y - line.y >= 0.2 * line.height &&
    Math.abs(line.lastY - line.y) <= 0.1 * line.height &&
    NOTE_MARK_TEXT_RE.test(str) &&
    MARKED_WORD_END_RE.test(line.text)
  );
}

/**
 * A run drawn a second time at (nearly) the same place: text made bold by
 * printing it twice or three times a hair apart ("SA AM MP PL LE E" read the
 * glyphs of "SAMPLE" twice). The copy is read once.
 */
function drawnAgain(line, str, x, y, h) {
  const near = 0.12 * h;
  return line.recent.some((r) => r.str === str && Math.abs(r.x - x) < near && Math.abs(r.y - y) < near);
}

/**
 * A run drawn back over the line's last glyph by about a glyph and opening
 * with that same glyph: maybe its copy, as when a title is made bold by
 * printing each glyph twice a hair apart ("T", "Ti", "id", "da", … read
 * "T Tiid da"). Only a chain of three such runs or more is taken for one
 * (see `endCopyChain`): one alone is a glyph set tight against its twin, as
 * Chinese closing brackets are ("））").
 */
function opensWithCopyOfLast(line, str, x, y, h) {
  // Drawn back by about a glyph on the line's baseline (the library's own widths of such runs are loose).
  const back = line.xEnd - x;
  if (back < 0.2 * h || back > 1.5 * h || Math.abs(line.y - y) > 0.1 * h) return false;
  const last = line.text[line.text.length - 1];
  return str[0] === last && !/\s/.test(last);
}

/** The line's chain of runs opening with a copy ends: three or more are kept as copies, to be left out. */
function endCopyChain(line) {
  if (line.chain.length >= 3) (line.copies ||= []).push(...line.chain);
  line.chain.length = 0;
}

/** The line's text without the copies of `endCopyChain` (each with the space the join put before it). */
function withoutCopies(text, copies) {
  let out = text;
  for (const at of copies.sort((a, b) => b - a)) out = out.slice(0, out[at - 1] === " " ? at - 1 : at) + out.slice(at + 1);
  return out;
}

/** The line's last few runs, for `drawnAgain`. */
function remember(line, str, x, y) {
  line.recent.push({ str, x, y });
  if (line.recent.length > 4) line.recent.shift();
}


/** A spacing accent (as TeX sets one over a letter) → the combining mark it stands for. */
const COMBINING = new Map([
  ["\u0060", "\u0300"], ["\u00B4", "\u0301"], ["\u02C6", "\u0302"], ["\u02DC", "\u0303"],
  ["\u00AF", "\u0304"], ["\u02D8", "\u0306"], ["\u02D9", "\u0307"], ["\u00A8", "\u0308"],
  ["\u02DA", "\u030A"], ["\u02DD", "\u030B"], ["\u02C7", "\u030C"], ["\u00B8", "\u0327"],
  ["\u02DB", "\u0328"],
]);

/**
 * A line's text ending in a spacing accent, and the run drawn back over it
 * (the accent set over the next letter, "universit¨" and "at Wien"): the
 * accent and the letter made one ("universität"). Null when the line does not
 * end in an accent or the run does not open with a letter.
 */
function withAccentOver(text, str) {
  const mark = COMBINING.get(text[text.length - 1]);
  if (!mark || !/^\p{L}/u.test(str)) return null;
  const letter = String.fromCodePoint(str.codePointAt(0));
  return text.slice(0, -1) + (letter + mark).normalize("NFC") + str.slice(letter.length);
}

/** A space between CJK text and a CJK stop or closing mark after it ("高度 。"). */
const SPACE_BEFORE_CJK_STOP_RE = /([\u3040-\u30FF\u3400-\u9FFF]) +(?=[\u3001\u3002\u3009\u300B\u300D\u300F\u3011\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F])/g;

/**
 * A line's text without a space that a word processor puts between CJK text
 * and the stop after it, where it hangs the stop into the margin of a
 * justified line: Chinese and Japanese set none there.
 */
const withoutSpaceBeforeCjkStop = (text) => (text.includes(" ") ? text.replace(SPACE_BEFORE_CJK_STOP_RE, "$1") : text);

/**
 * A gap between two runs at least this many type heights wide separates the
 * cells of a table row: such a line keeps `cells`, the start and end of each.
 */
const CELL_GAP = 1.0;

/**
 * A word set letter-spaced, as display heads are ("a b s t r a c t"): single
 * letters each followed by one space, four letters or more.
 */
const LETTER_SPACED_RE = /^\p{L}(?: \p{L}){3,}$/u;

/**
 * One page's text runs → its lines (`PdfLine`: y, x0, xEnd, height, text), in
 * the runs' own order. `styles` (the library's font styles by font name) may
 * be given: a line set wholly in a monospaced font is marked `mono`. `view`
 * (the page's box) keeps a page read turned on the page (runs.js).
 *
 * A line whose opening words are set in another font than the rest of it,
 * the rest being in the page's body font at the same size, keeps those words
 * as `lead` (a run-in subheading, "Nitrite determination" before "Nitrite
 * was measured…"). A line made only of letter-spaced words is read with its
 * letters together and marked `letterSpaced`; single letters set apart at a
 * line's start, a run each or a few to a run, are read as words, a space only
 * at the gaps clearly wider than the rest (letter-spacing.js). A line set wholly in bold faces
 * (by the names `styles` give, fonts.js) is marked `bold`, unless the
 * page's body font is itself one.
 */
export function pdfItemsToLines(items, styles, view) {
  const lines = [];
  // Characters per font on the page: the font with the most is the body's.
  const fontChars = new Map();
  let countedFont = null;
  const boldFonts = new Map();
  let counted = 0;
  let cur = null;
  const runs = pageRuns(items, view);
  const evenFonts = styles ? evenlyAdvancingFonts(runs) : new Set();
  for (const it of runs) {
    if (!it || typeof it.str !== "string" || !it.str.trim() || !it.transform) continue;
    const t = it.transform;
    const x = Number(t[4]);
    const y = Number(t[5]);
    if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
    const h = Math.abs(Number(t[3])) || Math.abs(Number(it.height)) || DEFAULT_HEIGHT;
    const w = Number(it.width) || 0;
    const mono = !!styles && setInCodeFont(styles[it.fontName], it.str, w, h, evenFonts, it.fontName);
    const font = it.fontName;
    const bold = boldFace(styles, font, boldFonts);
    if (font !== countedFont) {
      if (counted) fontChars.set(countedFont, (fontChars.get(countedFont) || 0) + counted);
      countedFont = font;
      counted = 0;
    }
    counted += it.str.length;
    // (The second character is looked at first: nearly every run is plain words.)
    const letters = (it.str[1] === " " || it.str[2] === " ") && LETTER_SPACED_RE.test(it.str.trim());
    const piece = isSpacedLetters(it.str) ? { str: it.str, x, w } : null;
    if (cur && continuesDropCap(cur, x, y, h)) {
      cur.text += it.str;
      cur.y = y;
      cur.lastY = y;
      cur.height = h;
      cur.xEnd = x + w;
      cur.runs++;
      continue;
    }
    if (cur && drawnAgain(cur, it.str, x, y, h)) continue;
    if (cur && isNoteMarkRun(cur, it.str, y, h) && x - cur.xEnd < h) {
      // Passed over, and remembered with the words before it: the zones stage puts it back where no note of its number
      // is found (a formula's exponent). The next run joins by the join rule, not as touching the word before the mark.
      cur.xEnd = x + w;
      cur.lastY = y;
      (cur.marks ||= []).push({ before: cur.text, mark: it.str.trim() });
      cur.afterMark = true;
      continue;
    }
    if (cur && besideLineStart(cur, it.str, x, y, w, h)) {
      // A label in the margin beside the line's start, drawn after its words (a year, a key): read before them.
      cur.margin = cur.margin ? `${cur.margin} ${it.str.trim()}` : it.str.trim();
      continue;
    }
    if (cur && (Math.abs(cur.y - y) <= Math.max(1.5, 0.45 * h) || raisedOrLowered(cur, y, h))) {
      // Single letters standing apart that open the line are read as words once the letters end.
      if (cur.pieces && cur.pieces.length === cur.runs) {
        if (piece) cur.pieces.push(piece);
        else closeUpLetters(cur, x - cur.xEnd);
      }
      // Letter-spaced words are closed up while the line holds nothing else.
      const closeUp = letters && cur.spaced === cur.runs;
      const str = closeUp ? it.str.replace(/ /g, "") : it.str;
      if (closeUp) cur.spaced++;
      if (cur.leadEnd === undefined && font !== cur.font) {
        cur.leadEnd = cur.text.length;
        cur.restFont = font;
        cur.restHeight = h;
        cur.leadGap = x - cur.xEnd;
      }
      const gap = x - cur.xEnd;
      const copy = opensWithCopyOfLast(cur, str, x, y, h);
      const accented = gap < -0.1 * h ? withAccentOver(cur.text, str) : null;
      const shifted = cur.shifted;
      cur.shifted = null;
      const inWord = accented === null ? shiftedInWord(cur, str, gap, y, h) : "";
      if (inWord) cur.shifted = { before: cur.text, piece: str };
      if (accented !== null) cur.text = accented;
      // Punctuation after a mark passed over closes up to the word the mark stood after ("Author¹)." reads "Author).").
      else if (cur.afterMark && gap <= 0.28 * h && CLOSING_PUNCTUATION_RE.test(str)) cur.text = cur.text.trimEnd() + str.trimStart();
      else if (shifted && goesOnAfterShifted(cur, str, gap, y)) cur.text = shifted.before + shifted.piece + str;
      else if (inWord === "same") cur.text += str;
      else if (touchesOnBaseline(cur, gap, y, h)) cur.text += str;
      else if (gap > 0.28 * h || (gap > ADDRESS_GAP * h && addressMeetsChinese(cur.text, str))) cur.text = squashSpaces(joinTextFragments(cur.text, " " + str));
      else cur.text = joinTextFragments(cur.text, str);
      if (copy && cur.text.endsWith(str)) cur.chain.push(cur.text.length - str.length);
      else endCopyChain(cur);
      // The last run set apart from the words before it, which may be a label in the right margin.
      if (gap > 0.28 * h) {
        cur.tail = str;
        cur.tailX = x;
        cur.tailFrom = cur.xEnd;
      } else if (cur.tail) cur.tail += str;
      if (gap > CELL_GAP * h) {
        if (!cur.cells) cur.cells = [[cur.x0, cur.xEnd]];
        cur.cells.push([x, x + w]);
      } else if (cur.cells) cur.cells[cur.cells.length - 1][1] = x + w;
      cur.xEnd = x + w;
      cur.lastY = y;
      cur.runs++;
      cur.afterMark = false;
      // A note mark raised after the last words is remembered, so it does not hide a sentence end.
      if (h < cur.height && y - cur.y >= 0.15 * cur.height) cur.endMark = (cur.endMark || "") + str;
      else cur.endMark = undefined;
      if (h > cur.height) cur.height = h;
      if (!mono) cur.mono = false;
      if (!bold) cur.bold = false;
      remember(cur, str, x, y);
    } else {
      const str = letters ? it.str.replace(/ /g, "") : it.str;
      cur = newLine(x, y, w, h, str, letters, mono, font, bold);
      if (piece) cur.pieces = [piece];
      lines.push(cur);
      remember(cur, str, x, y);
    }
  }
  if (counted) fontChars.set(countedFont, (fontChars.get(countedFont) || 0) + counted);
  let bodyFont = null;
  for (const [font, n] of fontChars) if (bodyFont === null || n > fontChars.get(bodyFont)) bodyFont = font;
  const boldBody = bodyFont !== null && boldFace(styles, bodyFont, boldFonts);
  for (const built of rightMarginLabels(lines)) takeRightMarginLabel(built);
  const out = [];
  for (const built of lines) {
    endCopyChain(built);
    if (built.pieces && built.pieces.length === built.runs) closeUpLetters(built);
    if (built.copies) built.text = withoutCopies(built.text, built.copies);
    const lead = built.leadEnd !== undefined ? runInLead(built, bodyFont) : "";
    // A fresh line without the building state: deleting it from the line
    // instead would leave every line a slow dictionary object for all the
    // passes after.
    const dotless = dropDotLeaders(built.text);
    const own = withoutSpaceBeforeCjkStop(squashSpaces(dotless).trim());
    const text = built.margin && own ? `${built.margin} ${own}` : own;
    if (!text) continue;
    const l = { y: built.y, x0: built.x0, xEnd: built.xEnd, height: built.height, text };
    if (built.mono) l.mono = true;
    if (built.bold && !boldBody) l.bold = true;
    if (built.cells) l.cells = built.cells;
    const endMark = built.endMark === undefined ? "" : squashSpaces(built.endMark).trim();
    if (endMark) l.endMark = endMark;
    if ((built.spaced && built.spaced === built.runs) || built.tracked === built.runs) l.letterSpaced = true;
    if (dotless !== built.text) l.contentsEntry = true;
    if (lead && !built.margin && text.length > lead.length && text.startsWith(lead)) l.lead = lead;
    if (built.marks) {
      const marks = passedMarks(built.marks, text);
      if (marks) l.noteMarks = marks;
    }
    out.push(l);
  }
  return out;
}

/**
 * The line's opening runs of single letters standing apart, read as
 * letter-spaced words when they are (`lettersClosedUp`): its text so far is
 * theirs, and is set to the words; `tracked` counts the runs so read. A line
 * whose runs all are so read is marked `letterSpaced`. `nextGap`: the gap to
 * the run that goes on after them on the line.
 */
function closeUpLetters(line, nextGap) {
  const text = lettersClosedUp(line.pieces, line.height, nextGap);
  if (text !== null) {
    line.text = text;
    line.tracked = line.pieces.length;
  }
  line.pieces = null;
}

/**
 * A line begun with one run, every key it may take while it is built set from
 * the start: lines of one shape keep the loop over a page's runs fast. Besides
 * what the finished line keeps, it holds the building state: the last run's
 * baseline (`lastY`), the count of runs and of letter-spaced ones, the last
 * few runs (`recent`), the first run's font and where the run-in lead ends,
 * and a letter just shifted within a word (`shifted`, shifted-letters.js).
 */
function newLine(x, y, w, h, str, letters, mono, font, bold) {
  return {
    y,
    x0: x,
    xEnd: x + w,
    height: h,
    text: str,
    mono,
    bold,
    cells: null,
    endMark: undefined,
    lastY: y,
    runs: 1,
    spaced: letters ? 1 : 0,
    pieces: null,
    tracked: 0,
    recent: [],
    chain: [],
    copies: null,
    shifted: null,
    font,
    leadEnd: undefined,
    restFont: undefined,
    restHeight: 0,
    leadGap: 0,
    margin: "",
    tail: "",
    tailX: 0,
    tailFrom: 0,
    marks: null,
    afterMark: false,
  };
}

/**
 * A line's opening words in another font, when the rest of the line is in the
 * page's body font at the same size: the words, else "".
 */
function runInLead(line, bodyFont) {
  if (line.font === bodyFont || line.restFont !== bodyFont) return "";
  if (Math.abs(line.restHeight - line.height) > 0.1 * line.height) return "";
  // Set off by a space: Chinese text runs on tight, even where a font changes inside a word.
  const lead = squashSpaces(line.text.slice(0, line.leadEnd)).trim();
  const cjk = /[\u3400-\u9FFF]$/.test(lead);
  return line.leadGap >= (cjk ? 0.5 : 0.1) * line.height ? lead : "";
}

/**
 * Two runs that touch on the line's own baseline are one word set in two
 * fonts: small capitals ("I" and "NTRODUCTION"), a bold label and its dash.
 * They join without a space. A raised or lowered run, or a run after one, is
 * left to the join rule.
 */
function touchesOnBaseline(line, gap, y, h) {
  const level = 0.1 * Math.max(h, 1);
  return gap < level && gap > -3 * level && Math.abs(y - line.y) <= level && Math.abs(line.lastY - line.y) <= level;
}
