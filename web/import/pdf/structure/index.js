// The structure stage: the blocks of every column → the document's
// paragraphs and notes. Paragraphs cut by a page or column break are joined
// again (a table's heading row repeated over them read once), what a printed
// web page drags along is removed, headings, the title and the author lines
// are told across the whole document, and the footnotes are gathered, a note
// over a page break kept one.
//
//   in:  Block[][] (of the blocks stage), the footnote zones
//        [{ lines, left }] in reading order, stats (of the zones stage)
//   out: { paras: Para[], notes: string[] }
//        Para { text, style: "" | "h1" | "h2", height, page, contents }
import { cleanWebClutter } from "./clutter.js";
import { stitchColumns } from "./stitch.js";
import { notesOf } from "./notes.js";
import { styleParagraphs } from "./title.js";
import { withoutRepeatedHeaderRows } from "./tables.js";

/** The columns' blocks and the footnote zones → `{ paras, notes }`. */
export function documentStructure(columnBlocks, noteZones, stats) {
  const notes = notesOf(noteZones, stats);
  const paras = [];
  for (const b of stitchColumns(withoutRepeatedHeaderRows(columnBlocks), stats.words)) {
    const text = cleanWebClutter(b.text).text.trim();
    if (text) paras.push({ text, style: b.heading ? "h2" : "", height: b.height, page: b.page, contents: !!b.contentsEntry });
  }
  return {
    paras: styleParagraphs(paras, stats.bodyHeight),
    notes: notes.map((t) => cleanWebClutter(t).text.trim()).filter(Boolean),
  };
}
