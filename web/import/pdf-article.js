// The rebuilt lines of every page of a PDF → an `Article` (paragraphs in
// reading order, a style for each, and a title when the file names one outside
// the text). Written for journal articles, court judgments and web pages
// printed to PDF: cover sheets, page furniture and web clutter go, margin
// paragraph numbers move in front of their paragraphs, footnotes are gathered
// at the end, headings are recognised, the references list is kept entry by
// entry, and paragraphs cut by a page break are joined again. The pages'
// lines are read from the file in pdf-read.js.
import { joinTextFragments, documentWords, medianOf, percentileOf, appendNotes, SENTENCE_END_RE, looksLikeHeading, readsAsNames, NUMBERED_HEADING_RE, importFailure } from "./shared/index.js";
import { TWO_LETTERS_RE, THREE_LETTERS_RE, readableTextRatio } from "./shared/index.js";
import { linesToParaBlocks, endsLikeSentence } from "./pdf-lines.js";
import { findPageFurniture, looksLikePageFurniture, printedTitleFrom, drawnAlikeOnOtherPages } from "./pdf-furniture.js";
import { splitColumns, sideLinesOf, joinWrappedCells, isTightNumberedHeading } from "./pdf-layout.js";
import { cleanWebClutter } from "./web-clutter.js";
import { pdfLibrary, readPdfPageLines } from "./pdf-read.js";

/** The cover sheet JSTOR and HeinOnline put in front of a download. */
export const COVER_PAGE_RE =
  /JSTOR is a not-for-profit service|Your use of the JSTOR archive indicates|Content downloaded\/printed from\s*HeinOnline|Your use of this HeinOnline PDF indicates/i;
/** A footnote's own mark at the start of its line, followed by text (∗ is the asterisk of math fonts). */
export const NOTE_MARK_RE =
  /^(?:\d{1,3}(?:\.\s*|\s+)|[*∗†‡§¶]{1,3}\s*|[\u2460-\u2473\u2474-\u2487\u2776-\u277f]\s*)(?=\S)/;
/**
 * A note number set tight against the Chinese text of its note ("1本文所引…"),
 * as CJK typesetting does; one to three digits, so a year is not one.
 */
const CJK_NOTE_MARK_RE = /^\d{1,3}(?=[\u3400-\u9FFF])/;
/** A note's own mark at the start of a line of a footnote zone. */
const hasNoteMark = (text) => NOTE_MARK_RE.test(text) || CJK_NOTE_MARK_RE.test(text);
/** A circled, bracketed or dingbat number at the start, as Chinese journals number their notes. */
export const CIRCLED_MARK_RE = /^[\u2460-\u2473\u2474-\u2487\u2776-\u277f]/;
/** A circled note number that the text layer gives back as a plain letter. */
export const LETTER_MARK_RE = /^[a-t]\s+[A-Z\u3400-\u9FFF“"(]/;
export const REFERENCES_HEADING_RE = /^(?:references|bibliography|works cited|literature cited|参考文献)$/i;

const AUTHORS_LINE_RE = /^Author\(s\)\s*:/i;
const BARE_NUMBER_RE = /^\d{1,4}$/;
const WORDS_IN_A_ROW = TWO_LETTERS_RE;
const LIST_START_RE = /^[第一二三四五六七八九十\d]+[、.．]/;
/** A lettered list item's opening: "d) Convey…", "b. The work…", "(c) You must…". */
const LETTERED_ITEM_RE = /^(?:[a-z][.)]|\([a-z]\))\s/;
/** A block that starts in lower case runs on from the one before, unless it opens a lettered item. */
const startsInLowerCase = (text) => /^[a-z]/.test(text) && !LETTERED_ITEM_RE.test(text);
const YEAR_IN_BRACKETS_AT_START = /^\(\d{4}[a-z]?\)/;
const YEAR_IN_BRACKETS = /\(\d{4}[a-z]?\)/;
const NO_TITLE_END = /[。！？!?；;，,:：.]$/;

// ---- one page ------------------------------------------------------------------

/** Paragraph numbers printed in the right margin, moved in front of the lines they stand beside. */
function moveMarginNumbers(lines) {
  const n = lines.length;
  const isBare = (l) => BARE_NUMBER_RE.test(l.text.trim());
  // Most pages have no bare number at all: nothing to measure then.
  if (!lines.some(isBare)) return lines;
  const ends = lines.filter((l) => !isBare(l) && l.text.length > 20).map((l) => l.xEnd);
  if (!ends.length) return lines;
  const rightEdge = percentileOf(ends, 0.9);
  const inner = (i) => i >= 3 && i < n - 3;
  const pairs = [];
  for (let i = 0; i < n; i++) {
    const num = lines[i];
    if (!inner(i) || !isBare(num) || num.x0 < rightEdge) continue;
    const j = lines.findIndex((l, k) => k !== i && inner(k) && !isBare(l) && Math.abs(l.y - num.y) < 2.5);
    if (j >= 0 && WORDS_IN_A_ROW.test(lines[j].text)) pairs.push({ i, j, value: Number(num.text.trim()), y: num.y });
  }
  if (!pairs.length) return lines;
  pairs.sort((a, b) => b.y - a.y);
  for (let k = 1; k < pairs.length; k++) if (pairs[k].value <= pairs[k - 1].value) return lines;
  const prefix = new Map(pairs.map((p) => [p.j, p.value]));
  const drop = new Set(pairs.map((p) => p.i));
  const out = [];
  lines.forEach((l, k) => {
    if (drop.has(k)) return;
    out.push(prefix.has(k) ? { ...l, text: `[${prefix.get(k)}] ${l.text}` } : l);
  });
  return out;
}

/** A note's mark alone: one to three digits or signs. */
const BARE_MARK_RE = /^(?:\d{1,3}|[*∗†‡§¶]{1,3})$/;

/**
 * A note's mark that the typesetter raised above its note's first line, read
 * as a line of its own ("2" over "To be clear, /etc may…"), put back in front
 * of that line: a bare mark in small type, the next line starting just right
 * of it and standing less than half a body height below it. Such a line
 * (`raisedMark`) opens a note wherever it starts.
 */
function joinRaisedNoteMarks(lines, bodyHeight) {
  if (!lines.some((l) => BARE_MARK_RE.test(l.text))) return lines;
  const out = [];
  for (let i = 0; i < lines.length; i++) {
    const mark = lines[i];
    const next = lines[i + 1];
    const raised =
      next &&
      BARE_MARK_RE.test(mark.text) &&
      mark.height < 0.88 * bodyHeight &&
      mark.y - next.y > 0 &&
      mark.y - next.y < 0.5 * bodyHeight &&
      next.x0 >= mark.xEnd - 1 &&
      next.x0 - mark.xEnd < bodyHeight;
    if (!raised) {
      out.push(mark);
      continue;
    }
    out.push({ ...next, x0: mark.x0, text: `${mark.text} ${next.text}`, raisedMark: true });
    i++;
  }
  return out;
}

/**
 * Whether `line` stands apart from the text above it as notes do: by a gap of
 * 1.15 body steps, or, in small type right under a body-size line, by a full
 * step (type a size smaller tells a note from running text as well as a gap).
 */
function setOffAsNote(above, line, bodyHeight, bodyStep) {
  const gap = above.y - line.y;
  if (gap >= 1.15 * bodyStep) return true;
  return gap >= bodyStep && line.height < 0.88 * bodyHeight && above.height >= 0.88 * bodyHeight;
}

/**
 * Where the page's footnotes start: the index of the zone's first line, or -1.
 * `left` is set on `out` to the text's left edge on the page. `codeLines`:
 * whether a line in a code font is code (the body is set in another font).
 */
function findFootnoteStart(lines, bodyHeight, bodyStep, previousHadNotes, codeLines, out) {
  const n = lines.length;
  const small = (l) => l.height < 0.88 * bodyHeight;
  let cand = -1;
  for (let i = n - 1; i >= 0; i--) {
    const l = lines[i];
    const misreadInSmallType = i < n - 1 && i > 0 && small(lines[i - 1]) && l.y - lines[i + 1].y < 0.8 * bodyStep;
    if (small(l) || misreadInSmallType) cand = i;
    else break;
  }
  if (cand < 2) return -1;
  // Small type right under a references heading is the bibliography, set a size smaller.
  if (REFERENCES_HEADING_RE.test(lines[cand - 1].text.trim())) return -1;
  const above = lines.slice(0, cand).filter((l) => !small(l));
  if (above.length < 2) return -1;
  const left = percentileOf(above.map((l) => l.x0), 0.25);
  out.left = left;
  const indented = (l) => l.x0 >= left + 0.6 * bodyHeight;
  for (let i = cand; i < n; i++) {
    const l = lines[i];
    // A line of code in small type, set in at the page's foot, is a listing: notes are prose.
    if (codeLines && l.mono) continue;
    if (!setOffAsNote(lines[i - 1], l, bodyHeight, bodyStep)) continue;
    if (hasNoteMark(l.text)) return i;
    if (indented(l) && l.text.length >= 25 && !looksLikeHeading(l.text)) return i;
    if (
      i === cand &&
      previousHadNotes &&
      !looksLikeHeading(l.text) &&
      (/^[a-z]/.test(l.text) || lines.slice(i + 1, i + 6).some((m) => indented(m) && hasNoteMark(m.text)))
    )
      return i;
  }
  return -1;
}

/** A bibliography, set with a hanging indent, → one block per entry. */
function referenceEntries(lines, bodyHeight) {
  if (!lines.length) return [];
  const margin = percentileOf(lines.map((l) => l.x0), 0.1);
  const entries = [];
  for (const l of lines) {
    const last = entries[entries.length - 1];
    const opens =
      !last ||
      l.x0 <= margin + 0.6 * bodyHeight ||
      (YEAR_IN_BRACKETS_AT_START.test(l.text) && YEAR_IN_BRACKETS.test(last.text));
    if (opens) entries.push({ text: l.text, lines: [l] });
    else {
      last.text = joinTextFragments(last.text, l.text);
      last.lines.push(l);
    }
  }
  return entries.map((e) => ({
    text: e.text.trim(),
    height: medianOf(e.lines.map((l) => l.height)),
    lines: e.lines.length,
    x0: e.lines[0].x0,
    heading: false,
  }));
}

// ---- the whole article ----------------------------------------------------------

function documentStats(pages) {
  const heads = [];
  for (const lines of pages) for (const l of lines.slice(0, Math.ceil(0.6 * lines.length))) heads.push(l.height);
  const bodyHeight = medianOf(heads) || 12;
  const drops = [];
  for (const lines of pages) {
    for (let i = 1; i < lines.length; i++) {
      const a = lines[i - 1];
      const b = lines[i];
      if (a.height < 0.88 * bodyHeight || b.height < 0.88 * bodyHeight) continue;
      const d = a.y - b.y;
      if (d > 0 && d < 3 * bodyHeight) drops.push(d);
    }
  }
  // A text set all in a monospaced font (a plain text printed) is no code listing.
  let all = 0;
  let mono = 0;
  for (const lines of pages) {
    all += lines.length;
    for (const l of lines) if (l.mono) mono++;
  }
  // The document's own words, to mend a word broken by a hyphen at a line's end.
  const words = documentWords(function* () {
    for (const lines of pages) for (const l of lines) yield l.text;
  });
  return { bodyHeight, lineStep: drops.length ? medianOf(drops) : 1.35 * bodyHeight, monoBody: mono > 0.5 * all, words };
}

/**
 * A figure's own words (labels drawn in it, "Test Figure") read as short
 * blocks just above its caption, where the figure stands at a column's top or
 * after another float: part of the float, so the paragraph the figure
 * interrupts still runs on past it.
 */
function markFigureWords(blocks) {
  for (let k = 1; k < blocks.length; k++) {
    if (blocks[k].float !== "caption") continue;
    let j = k - 1;
    while (j >= 0 && !blocks[j].float && blocks[j].lines <= 2 && blocks[j].text.length <= 40 && !endsLikeSentence(blocks[j])) j--;
    if (j === k - 1 || (j >= 0 && !blocks[j].float)) continue;
    for (let i = j + 1; i < k; i++) blocks[i].float = "figure";
  }
}

/** The heading of a contents list. */
const CONTENTS_HEADING_RE = /^(?:(?:table of )?contents|inhalt(?:sverzeichnis)?|table des matières|sommaire|目\s*录|目\s*次)$/i;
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

/** Whether a paragraph could be the article's title. */
function readsLikeTitle(text) {
  if (text.length > 150 || NUMBERED_HEADING_RE.test(text) || NO_TITLE_END.test(text)) return false;
  if (!THREE_LETTERS_RE.test(text)) return false;
  const digits = (text.match(/\d/g) || []).length;
  return digits <= text.length / 4;
}

const CJK_START_RE = /^[\u3400-\u9FFF]/;
const CJK_END_RE = /[\u3400-\u9FFF\u3000-\u303F\uFF00-\uFF60]$/;

/**
 * Whether the text is Chinese set with a first-line indent: most Chinese
 * paragraphs that do not open a column start set in. Then a column that
 * opens at its edge goes on with the paragraph before, even after a full stop.
 */
function indentsChineseParagraphs(columnBlocks) {
  let all = 0;
  let indented = 0;
  for (const list of columnBlocks) {
    list.forEach((b, k) => {
      if (k === 0 || b.heading || b.float || b.lines < 2 || !CJK_START_RE.test(b.text)) return;
      all++;
      if (b.indented) indented++;
    });
  }
  return all >= 3 && indented >= 0.6 * all;
}

/**
 * Paragraphs cut by a page or column break joined again: the first body block
 * of a column continues the last body block before it when neither is a
 * heading and the earlier one is over 40 characters and does not end like a
 * sentence (and the new one does not open a numbered or lettered list item),
 * or the new one starts in lower case (but not with a letter that numbers an
 * item), or, in Chinese set with a first-line indent, the new one is not set
 * in. Floats (table rows, captions) never take part: one
 * standing at the top or the foot of a column is passed over, so the
 * paragraph it interrupts is still joined. A line of code is never joined.
 */
function stitchColumns(columnBlocks, words) {
  const indents = indentsChineseParagraphs(columnBlocks);
  const blocks = [];
  let lastBody = null;
  for (const list of columnBlocks) {
    let opening = true;
    for (const b of list) {
      if (b.float) {
        blocks.push(b);
        continue;
      }
      const last = lastBody;
      const continues =
        opening &&
        last &&
        !last.heading &&
        !b.heading &&
        !last.code &&
        !b.code &&
        ((last.text.length > 40 && !endsLikeSentence(last) && !LIST_START_RE.test(b.text) && !LETTERED_ITEM_RE.test(b.text)) ||
          startsInLowerCase(b.text) ||
          (indents && b.indented === false && CJK_START_RE.test(b.text) && CJK_END_RE.test(last.text)));
      opening = false;
      if (continues) {
        last.text = joinTextFragments(last.text, b.text, words);
        if (b.endMark) last.endMark = b.endMark;
        else delete last.endMark;
      } else {
        lastBody = b;
        blocks.push(lastBody);
      }
    }
  }
  return blocks;
}

/**
 * A page's columns (`splitColumns`) with any narrow side column set apart:
 * the side lines are taken out and the rest split again (a side column drawn
 * in the middle of the text made a column break that is none). A side column
 * drawn before any text is a column of its own, marked `side`; any other is
 * kept on the column holding the line drawn just before it, in `sides`
 * ({ after: that line's index, lines }), to follow the paragraph it interrupts.
 */
function withSideColumns(lines, bodyHeight) {
  const split = splitColumns(lines, bodyHeight);
  const groups = [];
  split.forEach((column, c) => {
    const side = sideLinesOf(column, [split[c - 1], split[c + 1]]);
    if (side) groups.push(column.slice(side.from, side.to));
  });
  if (!groups.length) return split;
  const sideLines = new Set(groups.flat());
  const rest = splitColumns(lines.filter((l) => !sideLines.has(l)), bodyHeight);
  const place = new Map();
  rest.forEach((column, c) => column.forEach((l, k) => place.set(l, { c, k })));
  const leading = [];
  let last = null;
  let g = 0;
  for (const l of lines) {
    if (g < groups.length && l === groups[g][0]) {
      const group = groups[g++];
      if (!last) leading.push(Object.assign(group, { side: true }));
      else {
        const column = rest[last.c];
        (column.sides || (column.sides = [])).push({ after: last.k, lines: group });
      }
    }
    if (place.has(l)) last = place.get(l);
  }
  return [...leading, ...rest];
}

/** A side column's blocks: floats, never joined to the text. */
const sideBlocks = (blocks) => {
  for (const b of blocks) if (!b.float) b.float = "side";
  return blocks;
};

/**
 * A column's blocks with its side columns (`withSideColumns`) put in: each
 * after the block holding the line drawn before it, else at the end.
 */
function withSides(blocks, sides, paraBlocks) {
  if (!sides) return blocks;
  const out = [...blocks];
  for (const side of [...sides].reverse()) {
    let at = out.length;
    for (let k = 0; k < out.length; k++) {
      if (out[k].float === "side" || out[k].line === undefined) continue;
      if (out[k].line > side.after) {
        at = k;
        break;
      }
    }
    out.splice(at, 0, ...sideBlocks(paraBlocks(side.lines)));
  }
  return out;
}

/** Every page's lines (one list of `PdfLine` per page, in page order) → `Article`. */
export function pdfLinesToArticle(pageLines) {
  let pages = (pageLines || []).map((p) => (Array.isArray(p) ? p.filter((l) => l && l.text) : []));
  let title = "";

  if (pages.length > 1 && COVER_PAGE_RE.test(pages[0].map((l) => l.text).join(" "))) {
    const cover = pages[0];
    if (cover[1] && AUTHORS_LINE_RE.test(cover[1].text)) title = cover[0].text.trim();
    pages = pages.slice(1);
  }
  if (!title) title = printedTitleFrom(pages);

  const stats = documentStats(pages);
  const { bodyHeight, lineStep: bodyStep } = stats;
  // A raised note mark is put back on its line before anything is told apart: alone, it reads as a page number.
  pages = pages.map((lines) => joinRaisedNoteMarks(lines, bodyHeight));
  const furniture = findPageFurniture(pages);

  let pageNow = 0;
  // The blocks are fresh from `linesToParaBlocks` and are marked where they
  // stand: copying each, with its many optional keys, cost a tenth of the assembly.
  const paraBlocks = (lines) => {
    const blocks = linesToParaBlocks(lines, stats);
    markFigureWords(blocks);
    for (const b of blocks) {
      b.page = pageNow;
      b.heading =
        !b.contentsEntry && (!!b.subheading || looksLikeHeading(b.text, b, bodyHeight) || isTightNumberedHeading(b, bodyHeight));
      // A block in small type inside the text (a framed notice, a side box) is set apart from it: a float.
      // Code in small type is a listing in the flow: the paragraph before it does not run on past it.
      if (!b.float && !b.subheading && !b.code && b.height < 0.88 * bodyHeight) b.float = "box";
    }
    return blocks;
  };

  const zones = [];
  // The blocks of each column in reading order, one list per column: the
  // first block of each list starts a page or a column.
  const columnBlocks = [];
  let inReferences = false;
  let previousHadNotes = false;
  pages.forEach((raw, pageIndex) => {
    pageNow = pageIndex;
    const lines = joinWrappedCells(
      moveMarginNumbers(raw).filter((l, i) => {
        const keptTitle =
          pageIndex === 0 &&
          i < 3 &&
          l.height >= 1.08 * bodyHeight &&
          !looksLikePageFurniture(l.text) &&
          !drawnAlikeOnOtherPages(l, pages);
        return keptTitle || !furniture.has(l);
      }),
    );

    // Each column has its own foot, with its own notes; a narrow side column is set apart from the text.
    const columns = inReferences ? splitColumns(lines, bodyHeight) : withSideColumns(lines, bodyHeight);
    columns.forEach((column) => {
      if (column.side) {
        columnBlocks.push(sideBlocks(paraBlocks(column)));
        return;
      }
      let body = column;
      if (!inReferences) {
        const zone = {};
        const start = findFootnoteStart(column, bodyHeight, bodyStep, previousHadNotes, !stats.monoBody, zone);
        previousHadNotes = start >= 0;
        if (start >= 0) {
          zones.push({ lines: column.slice(start), left: zone.left });
          body = column.slice(0, start);
        }
      } else previousHadNotes = false;

      if (inReferences) {
        columnBlocks.push(withSides(referenceEntries(body, bodyHeight), column.sides, paraBlocks));
        return;
      }
      const at = body.findIndex((l) => REFERENCES_HEADING_RE.test(l.text.trim()));
      if (at < 0) {
        columnBlocks.push(withSides(paraBlocks(body), column.sides, paraBlocks));
        return;
      }
      const head = body[at];
      columnBlocks.push(
        withSides(
          [
            ...paraBlocks(body.slice(0, at)),
            { text: head.text.trim(), height: head.height, lines: 1, x0: head.x0, heading: true },
            ...referenceEntries(body.slice(at + 1), bodyHeight),
          ],
          column.sides,
          paraBlocks,
        ),
      );
      inReferences = true;
    });
  });

  // Footnotes, zone by zone in page order; a note runs on across a page break.
  const noteHeight = medianOf(zones.flatMap((z) => z.lines.map((l) => l.height)));
  // The usual step from one line of a note to the next.
  const noteStep = medianOf(zones.flatMap((z) => z.lines.slice(1).map((l, k) => z.lines[k].y - l.y).filter((d) => d > 0))) || bodyStep;
  const notes = [];
  // A note numbered next after the note before opens a note wherever it starts (texinfo sets marks at the text's edge).
  const numberOf = (text) => Number((/^\d{1,3}(?!\d)/.exec(text) || [])[0]);
  for (const zone of zones) {
    zone.lines.forEach((l, k) => {
      const indented = l.x0 >= zone.left + 0.6 * bodyHeight;
      // A gap inside the zone after a note's last sentence sets what follows apart (a box, such as a copyright notice).
      const apart =
        k > 0 &&
        zone.lines[k - 1].y - l.y >= Math.max(1.8 * noteStep, bodyStep) &&
        SENTENCE_END_RE.test(notes[notes.length - 1] || "");
      const numberedNext = notes.length > 0 && numberOf(l.text) === numberOf(notes[notes.length - 1]) + 1;
      const opens =
        CIRCLED_MARK_RE.test(l.text) ||
        (hasNoteMark(l.text) && (indented || k === 0 || l.raisedMark || numberedNext)) ||
        (LETTER_MARK_RE.test(l.text) && (indented || l.height > 1.08 * noteHeight)) ||
        (k === 0 && (indented || !notes.length)) ||
        apart;
      if (opens || !notes.length) notes.push(l.text);
      else notes[notes.length - 1] = joinTextFragments(notes[notes.length - 1], l.text, stats.words);
    });
  }

  const blocks = stitchColumns(columnBlocks, stats.words);

  const paras = [];
  for (const b of blocks) {
    const text = cleanWebClutter(b.text).text.trim();
    if (text) paras.push({ text, style: b.heading ? "h2" : "", height: b.height, page: b.page, contents: !!b.contentsEntry });
  }

  // A heading that comes back on three or more pages is a running header.
  const headingCounts = new Map();
  for (const p of paras) if (p.style === "h2") headingCounts.set(p.text, (headingCounts.get(p.text) || 0) + 1);
  for (const p of paras) if (p.style === "h2" && headingCounts.get(p.text) >= 3) p.style = "";

  // The title is set in large type at the top of the first page; a chapter's opening in larger type further on is not it.
  const early = paras.slice(0, 8).filter((p, k) => !listsContents(paras, k));
  const large = early.filter((p) => p.height >= 1.25 * bodyHeight && readsLikeTitle(p.text));
  const onFirstPage = large.filter((p) => p.page === 0);
  let titlePara = null;
  (onFirstPage.length ? onFirstPage : large).forEach((p) => {
    if (!titlePara || p.height > titlePara.height) titlePara = p;
  });
  if (!titlePara && paras.length && !listsContents(paras, 0) && readsLikeTitle(paras[0].text)) titlePara = paras[0];
  if (titlePara) {
    titlePara.style = "h1";
    // The author lines under the title, in whatever type, are not headings.
    const at = paras.indexOf(titlePara);
    for (const p of paras.slice(at + 1, at + 4)) {
      if (p.page !== titlePara.page || p.style !== "h2" || !readsAsNames(p.text, { loose: true })) break;
      p.style = "";
    }
  }

  const noteTexts = notes.map((t) => cleanWebClutter(t).text.trim()).filter(Boolean);
  return appendNotes({ paras: paras.map((p) => p.text), styles: paras.map((p) => p.style), title }, noteTexts);
}

// ---- reading the file -------------------------------------------------------------

export { pdfLibrary, readPdfPageLines, readableTextRatio };

/** The PDF file (with its bytes) → its `Article`. */
export async function pdfFileToArticle(file, { pdfLib = pdfLibrary() } = {}) {
  if (!pdfLib) throw importFailure("pdfMissing");
  const bytes = new Uint8Array(await file.arrayBuffer());
  return pdfLinesToArticle(await readPdfPageLines(bytes, pdfLib));
}

/** Every page's lines → `{ text, readable }`: the paragraphs (notes included) joined by blank lines, and the readable share. */
export function pdfLinesToText(pageLines) {
  const text = pdfLinesToArticle(pageLines).paras.join("\n\n").trim();
  return { text, readable: text ? readableTextRatio(text) : 0 };
}

/**
 * The PDF file → `{ text, readable }` (`pdfLinesToText`). `options.assemble`,
 * when given, stands in for `pdfLinesToText` on the lines read (a caller that
 * runs the assembly off the page's thread); it must give the same result.
 */
export async function pdfFileToText(file, options = {}) {
  const { pdfLib = pdfLibrary(), assemble } = options;
  if (!pdfLib) throw importFailure("pdfMissing");
  const bytes = new Uint8Array(await file.arrayBuffer());
  const lines = await readPdfPageLines(bytes, pdfLib);
  return assemble ? assemble(lines) : pdfLinesToText(lines);
}
