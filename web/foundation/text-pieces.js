// A long text kept as the pieces it came in. Joining a book-length text, or
// taking the first slice of one the engine holds joined, copies all of it in
// one go, which holds the page for more than a frame. Where a text only passes
// through the page (from the knowledge base's worker to a file and back), it
// stays in pieces, each short enough to copy or quote at once.

export class TextPieces {
  /** `pieces`: strings, in order (empty ones are left out). */
  constructor(pieces) {
    this.pieces = [];
    this.length = 0;
    for (const p of pieces) {
      const s = String(p);
      if (!s) continue;
      this.pieces.push(s);
      this.length += s.length;
    }
  }

  /** A string or pieces as pieces (a string becomes one piece; nothing is copied). */
  static of(text) {
    return text instanceof TextPieces ? text : new TextPieces([text === undefined || text === null ? "" : text]);
  }

  /** The code units from `start` up to `end`, as pieces (String.prototype.slice for non-negative bounds). */
  slice(start = 0, end = this.length) {
    const from = Math.max(0, Math.min(start, this.length));
    const to = Math.max(from, Math.min(end, this.length));
    const out = [];
    let at = 0;
    for (const p of this.pieces) {
      const next = at + p.length;
      if (next > from && at < to) out.push(from <= at && next <= to ? p : p.slice(Math.max(0, from - at), Math.min(p.length, to - at)));
      at = next;
      if (at >= to) break;
    }
    return new TextPieces(out);
  }

  /** The whole text as one string (joined by concatenation: copied only where it is read). */
  toString() {
    let s = "";
    for (const p of this.pieces) s += p;
    return s;
  }
}

/**
 * A text made only when it is needed, once: `make()` gives a string or
 * `TextPieces` (or a promise of one). A record saved on every keystroke is
 * handed to the store so: its JSON is made (in slices) when its write starts,
 * and a save that a newer one replaced while it waited is never made at all.
 */
export class LaterText {
  constructor(make) {
    this.make = make;
    this.made = null;
  }

  /** The text (made now, the first time it is asked for). */
  text() {
    if (!this.made) this.made = Promise.resolve().then(() => this.make()).then(textValue);
    return this.made;
  }
}

/** `value` as a text: pieces stay pieces, a text made later stays so, anything else becomes a string. */
export const textValue = (value) => (value instanceof TextPieces || value instanceof LaterText ? value : String(value));

/** `value` as a text made now: a string or `TextPieces`. */
export const textNow = async (value) => (value instanceof LaterText ? value.text() : textValue(value));

/** `text` as a string, whether it came as one or in pieces. */
export const wholeText = (text) => (text instanceof TextPieces ? text.toString() : String(text));
