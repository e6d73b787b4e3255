// How values cross between the page and its worker. A
// message is copied whole inside one task of the receiving thread, so a
// 3,000,000-character text handed over in one piece would hold the page for
// several frames: long texts, byte arrays and lists go over in pieces instead,
// each its own message (and its own task), and are put together again on the
// other side (texts as joined strings, which costs no copy there, or, on the
// page, kept as `TextPieces` where they only pass through).

import { TextPieces } from "../../foundation/text-pieces.js";

/**
 * Characters (or list weight) in one piece. A piece this long is a large
 * object to the engine's collector, which keeps it where it was made instead
 * of copying it while the text passes through the page.
 */
export const WIRE_PIECE = 1 << 17;
const BYTES_PIECE = 4 * WIRE_PIECE;

// A batch of texts goes over as one joined text and their lengths, and is cut
// out again as slices of it: the receiver then holds one long text (a large
// object, which the engine's young collector leaves where it is) under
// thousands of short views, instead of thousands of short texts it would copy.
const packBatch = (batch) => (batch.every((x) => typeof x === "string") ? { j: batch.join(""), l: Uint32Array.from(batch, (x) => x.length) } : batch);

function unpackBatch(batch, out) {
  if (Array.isArray(batch)) {
    for (const item of batch) out.push(item);
    return;
  }
  let at = 0;
  for (const n of batch.l) {
    out.push(batch.j.slice(at, at + n));
    at += n;
  }
}

const isPlainObject = (v) => !!v && typeof v === "object" && Object.getPrototypeOf(v) === Object.prototype;
// A list item's weight: a text its length, anything else (a page of PDF lines) about a page's worth.
const weightOf = (item) => (typeof item === "string" ? item.length + 16 : Array.isArray(item) ? 40 * item.length + 16 : 64);

// Posts `text` in pieces of at most WIRE_PIECE (a short one as it is); → how many.
async function postText(text, post, pause) {
  let n = 0;
  for (let i = 0; i < text.length; i += WIRE_PIECE) {
    post(text.length > WIRE_PIECE ? text.slice(i, i + WIRE_PIECE) : text);
    n++;
    if (pause) await pause();
  }
  return n;
}

/**
 * `value` → a description to send after its pieces; `post(piece)` sends each
 * piece, in order, and `pause`, when given, is awaited after each (the page
 * gets a turn). Texts, byte arrays and lists past a piece's size are cut; a
 * plain record's fields are looked at one level down.
 */
export async function packValue(value, post, pause, depth = 0) {
  // a text that came in pieces goes on in them (a long piece cut further), never joined
  if (value instanceof TextPieces) {
    let n = 0;
    for (const piece of value.pieces) n += await postText(piece, post, pause);
    return { s: n };
  }
  if (typeof value === "string" && value.length > WIRE_PIECE) return { s: await postText(value, post, pause) };
  if (value instanceof Uint8Array && value.byteLength > BYTES_PIECE) {
    let n = 0;
    for (let i = 0; i < value.byteLength; i += BYTES_PIECE) {
      post(value.slice(i, i + BYTES_PIECE));
      n++;
      if (pause) await pause();
    }
    return { b: n, length: value.byteLength };
  }
  if (Array.isArray(value)) {
    let total = 0;
    for (const item of value) total += weightOf(item);
    if (total > WIRE_PIECE) {
      let n = 0;
      let batch = [];
      let weight = 0;
      const flush = async () => {
        post(packBatch(batch));
        n++;
        batch = [];
        weight = 0;
        if (pause) await pause();
      };
      for (const item of value) {
        batch.push(item);
        weight += weightOf(item);
        if (weight >= WIRE_PIECE) await flush();
      }
      if (batch.length) await flush();
      return { a: n };
    }
  }
  if (depth === 0 && isPlainObject(value)) {
    const o = {};
    for (const [k, v] of Object.entries(value)) o[k] = await packValue(v, post, pause, 1);
    return { o };
  }
  return { v: value };
}

/**
 * A description and the pieces received before it (taken from the front of
 * `parts`) → the value. With `{ pieces: true }` a text that came in pieces
 * stays in them (`TextPieces`).
 */
export function unpackValue(desc, parts, opts = {}) {
  if (!desc || typeof desc !== "object") return undefined;
  if ("v" in desc) return desc.v;
  if ("s" in desc) {
    const got = parts.splice(0, desc.s);
    if (opts.pieces) return new TextPieces(got);
    let s = "";
    for (const piece of got) s += piece;
    return s;
  }
  if ("b" in desc) {
    const out = new Uint8Array(desc.length);
    let at = 0;
    for (const piece of parts.splice(0, desc.b)) {
      out.set(piece, at);
      at += piece.byteLength;
    }
    return out;
  }
  if ("a" in desc) {
    const out = [];
    for (const batch of parts.splice(0, desc.a)) unpackBatch(batch, out);
    return out;
  }
  if ("o" in desc) {
    const o = {};
    for (const [k, d] of Object.entries(desc.o)) o[k] = unpackValue(d, parts, opts);
    return o;
  }
  return undefined;
}
