// JSON text in slices: the same text JSON.stringify gives, built a piece at a
// time so that a long value (a backup holding a book-length record) never
// holds the page for more than a few milliseconds at once.

import { makeSlicer } from "../foundation/page-turn.js";
import { TextPieces, textValue } from "../foundation/text-pieces.js";

/**
 * How many code units of a long string are quoted at once. A quoted piece
 * this long is a large object to the engine's collector, which leaves it
 * where it was made while it waits to be written, instead of copying it.
 */
export const QUOTE_PIECE = 1 << 17;

/** How many code units of a long literal are read at once. */
export const UNQUOTE_PIECE = 1 << 15;

/** A pause of `budget` milliseconds: resolves at once while the slice has time, else after the page's turn. */
export const slicePause = (budget = 8) => makeSlicer(budget).pause;

// The pieces as one string by concatenation, which the engine keeps as a
// rope, copied flat only where it is used whole, instead of copying all of it
// at once here, in one long task.
function joined(pieces) {
  let text = "";
  for (const piece of pieces) text += piece;
  return text;
}

const isHigh = (c) => c >= 0xd800 && c <= 0xdbff;

/**
 * A character JSON.stringify writes otherwise than as itself: a quote, a
 * backslash, a control character, and (taken together, whole pairs too) the
 * surrogates, which it escapes when they stand alone.
 */
const NEEDS_ESCAPE_RE = /["\\\u0000-\u001f\ud800-\udfff]/;

/**
 * Pushes the JSON literal of `text` (a string, or `TextPieces`) onto `out`, a
 * piece at a time. Pieces are quoted one by one, never joined: a pair of
 * surrogates cut between two pieces is carried over whole.
 */
async function pushQuoted(text, out, pause) {
  if (!(text instanceof TextPieces) && text.length <= QUOTE_PIECE) {
    out.push(JSON.stringify(text));
    return;
  }
  const pieces = text instanceof TextPieces ? text.pieces : [text];
  out.push('"');
  let carry = "";
  for (let k = 0; k < pieces.length; k++) {
    let str = carry + pieces[k];
    carry = "";
    if (k < pieces.length - 1 && isHigh(str.charCodeAt(str.length - 1))) {
      carry = str.slice(-1);
      str = str.slice(0, -1);
    }
    for (let at = 0; at < str.length; ) {
      let end = Math.min(at + QUOTE_PIECE, str.length);
      // A pair cut in two would come out as two escaped halves.
      if (end < str.length && isHigh(str.charCodeAt(end - 1))) end++;
      const part = str.slice(at, end);
      // Most of a long text needs no escape: its literal is the text itself.
      out.push(NEEDS_ESCAPE_RE.test(part) ? JSON.stringify(part).slice(1, -1) : part);
      at = end;
      await pause();
    }
  }
  if (carry) out.push(JSON.stringify(carry).slice(1, -1));
  out.push('"');
}

/** The JSON literal of the string `str`, exactly as JSON.stringify(str), built in slices. */
export async function quoteInSlices(str, pause = slicePause()) {
  return joined(await quotePieces(str, pause));
}

/**
 * The JSON literal of `text` (a string or `TextPieces`) as pieces whose
 * concatenation is JSON.stringify of the whole text: the first piece opens
 * with the quote, the last one is the closing quote. Nothing is joined.
 */
export async function quotePieces(text, pause = slicePause()) {
  const out = [];
  await pushQuoted(textValue(text), out, pause);
  return out.filter((piece, i) => piece || i === 0);
}

const isPlain = (v) => {
  if (Array.isArray(v)) return true;
  if (!v || typeof v !== "object" || typeof v.toJSON === "function") return false;
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
};

async function pushValue(value, out, pause, open) {
  if (typeof value === "string" || value instanceof TextPieces) return pushQuoted(value, out, pause);
  if (!isPlain(value)) {
    out.push(JSON.stringify(value)); // numbers, booleans, null, and whatever has its own toJSON
    return;
  }
  if (open.has(value)) throw new TypeError("Converting circular structure to JSON");
  open.add(value);
  if (Array.isArray(value)) {
    out.push("[");
    for (let i = 0; i < value.length; i++) {
      if (i) out.push(",");
      const item = value[i];
      if (item === undefined || typeof item === "function" || typeof item === "symbol") out.push("null");
      else await pushValue(item, out, pause, open);
      await pause();
    }
    out.push("]");
  } else {
    out.push("{");
    let first = true;
    for (const key of Object.keys(value)) {
      const item = value[key];
      if (item === undefined || typeof item === "function" || typeof item === "symbol") continue;
      out.push(first ? "" : ",", JSON.stringify(key), ":");
      first = false;
      await pushValue(item, out, pause, open);
      await pause();
    }
    out.push("}");
  }
  open.delete(value);
}

/**
 * The JSON text of `value`, exactly as JSON.stringify(value) (no replacer, no
 * indentation), built in slices with `pause` between pieces. Plain objects,
 * arrays and strings are walked; anything else is written by JSON.stringify.
 */
export async function jsonInSlices(value, pause = slicePause()) {
  const out = [];
  await pushValue(value, out, pause, new Set());
  return joined(out);
}

/** How long the pieces of `jsonPiecesInSlices` are, at least (but the last). */
export const JSON_PIECE = 1 << 16;

/**
 * `jsonInSlices` as `TextPieces`, never joined: a long text of the value stays
 * in the pieces it was quoted in, and the short bits between them are joined
 * into pieces of about JSON_PIECE. Written to the store so, a record of
 * megabytes is never copied whole on the page.
 */
export async function jsonPiecesInSlices(value, pause = slicePause()) {
  const out = [];
  await pushValue(value, out, pause, new Set());
  const pieces = [];
  let run = [];
  let size = 0;
  const flush = () => {
    if (run.length) pieces.push(joined(run));
    run = [];
    size = 0;
  };
  for (let i = 0; i < out.length; i++) {
    const piece = out[i];
    if (piece.length >= JSON_PIECE) {
      flush();
      pieces.push(piece);
    } else {
      run.push(piece);
      size += piece.length;
      if (size >= JSON_PIECE) flush();
    }
    if (i % 4096 === 4095) await pause();
  }
  flush();
  return new TextPieces(pieces);
}

const BACKSLASH = 92;
const LETTER_U = 117;

/** How many backslashes stand right before `i`. */
function backslashesBefore(s, i) {
  let k = 0;
  while (i - k - 1 >= 0 && s.charCodeAt(i - k - 1) === BACKSLASH) k++;
  return k;
}

/** A place at or just before `t` in a literal's body that no escape sequence spans. */
function cutBetweenEscapes(body, t, from) {
  if (backslashesBefore(body, t) % 2 === 1) t--; // right after an escape's backslash
  for (let d = 2; d <= 5; d++) {
    const j = t - d;
    if (j < from) break;
    if (body.charCodeAt(j) === BACKSLASH && body.charCodeAt(j + 1) === LETTER_U && backslashesBefore(body, j) % 2 === 0) return j; // inside a \uXXXX
  }
  return t;
}

/**
 * The string a JSON string literal stands for, exactly as JSON.parse(literal),
 * read in slices; anything but one well-formed string literal is a SyntaxError.
 * `literal` is a string, or an array of strings whose concatenation is the
 * literal (read piece by piece, never joined). With `{ pieces: true }` the
 * result is `TextPieces`, left unjoined.
 */
export async function unquoteInSlices(literal, pause = slicePause(), { pieces = false } = {}) {
  const parts = (Array.isArray(literal) ? literal : [literal]).map(String).filter((p) => p);
  let total = 0;
  for (const p of parts) total += p.length;
  if (total <= UNQUOTE_PIECE + 2) {
    const v = JSON.parse(joined(parts));
    if (typeof v !== "string") throw new SyntaxError("not a JSON string");
    return pieces ? TextPieces.of(v) : v;
  }
  const first = parts[0];
  const last = parts[parts.length - 1];
  if (first.charCodeAt(0) !== 34 || last.charCodeAt(last.length - 1) !== 34) throw new SyntaxError("not a JSON string");
  const bodies = parts.length === 1 ? [first.slice(1, -1)] : [first.slice(1), ...parts.slice(1, -1), last.slice(0, -1)];
  const out = [];
  let carry = "";
  for (let k = 0; k < bodies.length; k++) {
    // an escape cut off at the end of the last piece is read with this one
    const body = carry + bodies[k];
    carry = "";
    const lastBody = k === bodies.length - 1;
    for (let at = 0; at < body.length; ) {
      let end = Math.min(at + UNQUOTE_PIECE, body.length);
      const toEnd = end === body.length;
      if (!toEnd || !lastBody) end = cutBetweenEscapes(body, end, at);
      // A pair of halves read in two pieces joins up again in the result.
      if (end > at) out.push(JSON.parse('"' + body.slice(at, end) + '"'));
      await pause();
      if (toEnd && !lastBody) {
        carry = body.slice(end);
        break;
      }
      at = end;
    }
  }
  return pieces ? new TextPieces(out) : joined(out);
}

const NUMBER = /-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y;
const SPACE = /[ \t\n\r]*/y;
const WORDS = [
  ["true", true],
  ["false", false],
  ["null", null],
];

const NUMBER_CHAR = /[-+.0-9eE]/;

/**
 * The value of the JSON text `text` (a string, or `TextPieces` read piece by
 * piece, never joined), as JSON.parse(text) (no reviver), read in slices:
 * long strings a piece at a time, with `pause` between members. What
 * JSON.parse refuses is a SyntaxError. With `{ pieces: true }` a string value
 * longer than UNQUOTE_PIECE comes as `TextPieces`, never joined.
 */
export async function parseInSlices(text, pause = slicePause(), { pieces = false } = {}) {
  const parts = text instanceof TextPieces ? text.pieces : [String(text)];
  // where the reading stands: piece `k`, code unit `at` in it; `base` units lie before that piece
  let k = 0;
  let at = 0;
  let base = 0;
  const fail = (what) => {
    throw new SyntaxError(`${what} in JSON at position ${base + at}`);
  };
  // on to the next piece while this one is read to its end
  const settle = () => {
    while (k < parts.length && at >= parts[k].length) {
      at -= parts[k].length;
      base += parts[k].length;
      k++;
    }
  };
  const peek = () => {
    settle();
    return k < parts.length ? parts[k][at] : undefined;
  };
  // the next `n` code units (fewer at the end), across pieces, without reading past them
  const ahead = (n) => {
    let got = "";
    for (let j = k, i = at; j < parts.length && got.length < n; j++, i = 0) got += parts[j].slice(i, i + n - got.length);
    return got;
  };
  const space = () => {
    for (settle(); k < parts.length; settle()) {
      SPACE.lastIndex = at;
      SPACE.test(parts[k]);
      at = SPACE.lastIndex;
      if (at < parts[k].length) return;
    }
  };
  const string = async (asValue = false) => {
    // the body's runs, piece by piece, up to the quote that no backslash escapes
    at++;
    const body = [];
    let length = 0;
    let trailing = 0; // backslashes that end the body read so far
    for (let seen = 0; ; ) {
      settle();
      if (k >= parts.length) fail("Unterminated string");
      const p = parts[k];
      let from = at;
      let end;
      for (;;) {
        end = p.indexOf('"', from);
        if (end < 0) break;
        const run = backslashesBefore(p, end);
        const all = run >= end - at ? end - at + trailing : run;
        if (all % 2 === 0) break;
        from = end + 1;
        if (++seen % 4096 === 0) await pause();
      }
      if (end >= 0) {
        body.push(p.slice(at, end));
        length += end - at;
        at = end + 1;
        break;
      }
      const piece = p.slice(at);
      const run = backslashesBefore(p, p.length);
      trailing = run >= piece.length ? trailing + piece.length : run;
      body.push(piece);
      length += piece.length;
      at = p.length;
    }
    // a long string value, asked for so, stays in the pieces it was read in
    return unquoteInSlices(['"', ...body, '"'], pause, { pieces: pieces && asValue && length > UNQUOTE_PIECE });
  };
  const value = async () => {
    space();
    const c = peek();
    if (c === '"') return string(true);
    if (c === "{") {
      at++;
      const obj = {};
      space();
      if (peek() === "}") {
        at++;
        return obj;
      }
      for (;;) {
        space();
        if (peek() !== '"') fail("Expected a name");
        const key = await string();
        space();
        if (peek() !== ":") fail("Expected ':'");
        at++;
        const v = await value();
        // As JSON.parse: "__proto__" is a member like any other, not the prototype.
        Object.defineProperty(obj, key, { value: v, writable: true, enumerable: true, configurable: true });
        await pause();
        space();
        const next = peek();
        if (next === ",") {
          at++;
          continue;
        }
        if (next === "}") {
          at++;
          return obj;
        }
        fail("Expected ',' or '}'");
      }
    }
    if (c === "[") {
      at++;
      const arr = [];
      space();
      if (peek() === "]") {
        at++;
        return arr;
      }
      for (;;) {
        arr.push(await value());
        await pause();
        space();
        const next = peek();
        if (next === ",") {
          at++;
          continue;
        }
        if (next === "]") {
          at++;
          return arr;
        }
        fail("Expected ',' or ']'");
      }
    }
    for (const [word, v] of WORDS) {
      if (ahead(word.length) === word) {
        at += word.length;
        return v;
      }
    }
    // a number: its characters (short, though a piece may end inside them), read as JSON reads them
    let chars = "";
    for (let ch = peek(); ch !== undefined && NUMBER_CHAR.test(ch); ch = ahead(chars.length + 1).slice(chars.length) || undefined) chars += ch;
    NUMBER.lastIndex = 0;
    const m = NUMBER.exec(chars);
    if (!m) fail("Unexpected token");
    at += m[0].length;
    return Number(m[0]);
  };
  const v = await value();
  space();
  if (peek() !== undefined) fail("Unexpected non-whitespace character after JSON");
  return v;
}
