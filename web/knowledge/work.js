// The heavy, pure steps of putting a file into the knowledge base and of
// opening it again: the steps of reading a file (the importers' own), and
// holding a text read until its record is made, writing a record as JSON and
// reading one back into paragraphs. They run in the page's worker
// (file-worker.js beside the page) so the page keeps drawing, or here on the
// page, in slices, when no worker runs; both give the same results, since
// both run these very functions.
import { FILE_WORK_OPS, workAnswerer } from "../import/work/index.js";
import { kbSplitParasSteps } from "./paras.js";
import { drainSliced } from "./slices.js";
import { jsonPiecesInSlices, parseInSlices } from "../storage/json-slices.js";
import { TextPieces, wholeText } from "../foundation/text-pieces.js";

// The text of the last plain-text file read by `keepTextFile`, held where it
// was read until its record is made: a long text then never crosses to the
// page at all, only its record does.
let kept = null;

/** The code of `keptRecord`'s failure when no text is held (the worker that held it stopped). */
export const NOTHING_KEPT = "KbNothingKept";

/**
 * op name → function(...args, pause). `pause`, awaited between slices, is
 * given on the page only; the worker runs each step whole.
 */
export const KB_WORK_OPS = {
  ...FILE_WORK_OPS,
  /** `textFile`, the text held here for `keptRecord`: answers only its length. */
  async keepTextFile(source, pause) {
    kept = null;
    const text = await KB_WORK_OPS.textFile(source, pause);
    kept = text;
    return text.length;
  },
  /** The record (as `record`) of the text `keepTextFile` held, cut to `limit` characters; the text is let go. */
  keptRecord(id, name, limit, pause) {
    if (kept === null) throw Object.assign(new Error("no text is held for its record"), { code: NOTHING_KEPT });
    const content = kept.length > limit ? kept.slice(0, limit) : kept;
    kept = null;
    return KB_WORK_OPS.record(id, name, content, pause);
  },
  /** A `KbItem`'s fields → its stored text (the content a string or `TextPieces`; on the page, the text in pieces). */
  record: (id, name, content, pause) =>
    pause ? jsonPiecesInSlices({ id, name, content }, pause) : JSON.stringify({ id, name, content: wholeText(content) }),
  /** A stored `KbItem`'s text (a string or `TextPieces`) → its paragraphs, or null when it does not parse or holds no text. */
  async fileParas(recordText, pause) {
    let item;
    try {
      // on the page the long content stays in pieces, split without being joined
      item = pause ? await parseInSlices(TextPieces.of(recordText), pause, { pieces: true }) : JSON.parse(wholeText(recordText));
    } catch {
      return null;
    }
    if (!item || !(typeof item.content === "string" || item.content instanceof TextPieces)) return null;
    return drainSliced(kbSplitParasSteps(item.content), pause);
  },
};

/** The worker's side of the wire, answering with `KB_WORK_OPS` (see `workAnswerer`). */
export const kbWorkAnswerer = (post) => workAnswerer(KB_WORK_OPS, post);
