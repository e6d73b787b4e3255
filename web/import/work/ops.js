// The steps of reading a file that run in the page's worker (file-worker.js
// beside the page), or here on the page, in slices, when no worker runs: both
// give the same results, since both run these very functions. Decoding and
// splitting a plain-text file, reading a PDF where the PDF library can run
// beside the worker, and assembling a PDF's article from its lines.
import { decodeTextPiecesSteps, textToParagraphsSteps } from "../text/index.js";
import { pdfLinesToText, pdfLinesToArticle } from "../pdf/index.js";
import { drainSliced } from "../../foundation/page-turn.js";
import { TextPieces } from "../../foundation/text-pieces.js";
import { packValue, unpackValue } from "./wire.js";
import { pdfFileHere, pdfArticleHere } from "./pdf-here.js";

// Tells the page how far the worker has read the PDF of the step being
// started (pages read), which the page's deadline on the step follows: made
// by the worker's answerer for each step, nothing on the page.
let progressOf = () => null;

/**
 * op name → function(...args, pause). `pause`, awaited between slices, is
 * given on the page only; the worker runs each step whole.
 */
export const FILE_WORK_OPS = {
  /**
   * A plain-text file (a browser file, read where this runs, or its bytes) →
   * its paragraphs joined by blank lines (`plainTextOfBytes`).
   */
  async textFile(source, pause) {
    const bytes = typeof Blob !== "undefined" && source instanceof Blob ? new Uint8Array(await source.arrayBuffer()) : source;
    const text = await drainSliced(decodeTextPiecesSteps(bytes), pause);
    const paras = await drainSliced(textToParagraphsSteps(text), pause);
    // on the page a long text stays in pieces: joined, it would be copied whole in one go
    return pause ? joinedInPieces(paras, pause) : paras.join("\n\n").trim();
  },
  /** A PDF (a browser file or its bytes) → `{ text, readable }`, read where this runs (in the worker only, see pdf-here.js). */
  pdfFile: (source) => pdfFileHere(source, progressOf()),
  /** A PDF's page lines → `{ text, readable }` (`pdfLinesToText`). */
  pdfText: (pageLines) => pdfLinesToText(pageLines),
  /** A PDF (a browser file or its bytes) → its `Article`, read where this runs (in the worker only, see pdf-here.js). */
  pdfArticleFile: (source) => pdfArticleHere(source, progressOf()),
  /** A PDF's page lines → its `Article` (`pdfLinesToArticle`). */
  pdfArticle: (pageLines) => pdfLinesToArticle(pageLines),
};

// Paragraphs joined by blank lines, as `TextPieces` of about this many code units each.
const JOINED_PIECE = 1 << 16;

/** `paras.join("\n\n").trim()` as `TextPieces`, never one long string (the paragraphs are trimmed already). */
async function joinedInPieces(paras, pause) {
  const pieces = [];
  let run = [];
  let size = 0;
  for (let i = 0; i < paras.length; i++) {
    run.push(paras[i]);
    size += paras[i].length + 2;
    if (size >= JOINED_PIECE || i === paras.length - 1) {
      pieces.push((pieces.length ? "\n\n" : "") + run.join("\n\n"));
      run = [];
      size = 0;
      await pause();
    }
  }
  const out = new TextPieces(pieces);
  // what trim() would take off the ends (nothing, for paragraphs as the splitter gives them)
  const ends = out.pieces.length ? out.pieces[0][0] + out.pieces[out.pieces.length - 1].slice(-1) : "";
  return /\s/.test(ends) ? TextPieces.of(out.toString().trim()) : out;
}

/**
 * The worker's side of the wire, answering with the steps of `ops`:
 * `post(message)` sends to the page; the returned function takes each message
 * from the page. A request is its
 * pieces (`{ id, part }`) followed by `{ id, op, args }` (each argument packed
 * by `packValue`); the answer is the value's pieces (`{ id, part }`) followed
 * by `{ id, value }`, or `{ id, error: { message, name, code } }`. While a PDF
 * is read, `{ id, alive: true, pages }` says how many of its pages are read,
 * each time one more is.
 */
export function workAnswerer(ops, post) {
  const parts = new Map();
  let starting = null; // the id of the step whose function is being called
  progressOf = () => {
    const id = starting;
    if (id === null) return null;
    let said = 0;
    return (pages) => {
      if (!(pages > said)) return;
      said = pages;
      post({ id, alive: true, pages });
    };
  };
  return async (message) => {
    const { id, op, args, part } = message || {};
    if (part !== undefined) {
      if (!parts.has(id)) parts.set(id, []);
      parts.get(id).push(part);
      return;
    }
    const received = parts.get(id) || [];
    parts.delete(id);
    try {
      if (!Object.prototype.hasOwnProperty.call(ops, op)) throw new Error("no such step: " + op);
      const values = (Array.isArray(args) ? args : []).map((d) => unpackValue(d, received));
      let running;
      starting = id;
      try {
        running = ops[op](...values);
      } finally {
        starting = null;
      }
      const value = await running;
      const desc = await packValue(value, (piece) => post({ id, part: piece }));
      post({ id, value: desc });
    } catch (err) {
      // a step that failed, or an answer that could not be sent: the page always hears back
      const e = err || {};
      post({ id, error: { message: String(e.message ?? e), name: String(e.name || "Error"), code: typeof e.code === "string" ? e.code : "" } });
    }
  };
}
