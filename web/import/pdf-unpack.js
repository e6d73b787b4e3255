// How many bytes a PDF stream's filters unpack it to, decoded as the PDF
// library decodes them (its own leniency included, so that no stream gives
// the library more than it is counted here), without keeping what the last
// filter gives: Flate, LZW, run-length, hex and ASCII85. Each decoder is a
// generator that yields now and then, so that a long count can give the page
// its turns; a filter before the last one keeps its output for the next.
// Pictures' codecs (JPEG, JPEG 2000, JBIG2, fax) and Brotli cannot be
// measured here: `filterSteps` gives null for a chain holding one.

/** Work units (codes, bytes) between two yields of a decoder. */
const SLICE = 1 << 18;

const MEASURED = {
  FlateDecode: "flate",
  Fl: "flate",
  LZWDecode: "lzw",
  LZW: "lzw",
  ASCIIHexDecode: "hex",
  AHx: "hex",
  ASCII85Decode: "a85",
  A85: "a85",
  RunLengthDecode: "rl",
  RL: "rl",
};
const UNMEASURED = new Set(["DCTDecode", "DCT", "JPXDecode", "JPX", "JBIG2Decode", "CCITTFaxDecode", "CCF", "BrotliDecode"]);

/**
 * The steps of a filter chain (names as the stream's dictionary gives them):
 * the measured decoders in order; a name the library does not know passes the
 * data through, as the library does. Null when a step cannot be measured.
 */
export function filterSteps(names) {
  const steps = [];
  for (const name of names) {
    if (UNMEASURED.has(name)) return null;
    if (MEASURED[name]) steps.push(MEASURED[name]);
  }
  return steps;
}

// ---- growing output, for a filter before the last -------------------------------------------

class Out {
  constructor() {
    this.buf = new Uint8Array(1024);
    this.length = 0;
  }
  room(n) {
    const need = this.length + n;
    if (need <= this.buf.length) return;
    let size = this.buf.length * 2;
    while (size < need) size *= 2;
    const next = new Uint8Array(size);
    next.set(this.buf.subarray(0, this.length));
    this.buf = next;
  }
  bytes() {
    return this.buf.subarray(0, this.length);
  }
}

// ---- Flate -----------------------------------------------------------------------------------

// (the two length codes past the standard's, 286 and 287, give 258 as in the library)
const LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 258, 258];
const LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0];
const DIST_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];
const DIST_EXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13];
const CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

// A decoding table as the library builds it: every code of `lengths` at its
// bit-reversed place, repeated over the table (a later code over an earlier
// one where a broken set of lengths gives two the same place).
function huffmanTable(lengths) {
  let maxLen = 0;
  for (const l of lengths) if (l > maxLen) maxLen = l;
  const size = 1 << maxLen;
  const codes = new Int32Array(size);
  for (let len = 1, code = 0, skip = 2; len <= maxLen; ++len, code <<= 1, skip <<= 1) {
    for (let val = 0; val < lengths.length; ++val) {
      if (lengths[val] !== len) continue;
      let rev = 0;
      for (let i = 0, t = code; i < len; ++i, t >>= 1) rev = (rev << 1) | (t & 1);
      for (let i = rev; i < size; i += skip) codes[i] = (len << 16) | val;
      ++code;
    }
  }
  return { codes, maxLen, work: size };
}

let fixedTables = null;
function fixed() {
  if (!fixedTables) {
    const lit = new Uint8Array(288);
    lit.fill(8, 0, 144);
    lit.fill(9, 144, 256);
    lit.fill(7, 256, 280);
    lit.fill(8, 280, 288);
    fixedTables = { lit: huffmanTable(lit), dist: huffmanTable(new Uint8Array(30).fill(5)) };
  }
  return fixedTables;
}

const BAD = new Error("bad flate data");

/**
 * Inflates zlib data (`data`) as the library does: nothing for a bad header,
 * then block after block to the last one, a broken stream ending where it
 * breaks. Counts into `tally.out` (stopping past `limit`), and writes into
 * `out` when given. `tally.work` counts the decoding tables' cells built, so
 * that a stream of many small tables can be told from a real one.
 */
function* inflate(data, tally, limit, out) {
  const n = data.length;
  if (n < 2) return;
  const cmf = data[0];
  const flg = data[1];
  if ((cmf & 0x0f) !== 8 || ((cmf << 8) + flg) % 31 !== 0 || flg & 0x20) return;
  let pos = 2;
  let buf = 0;
  let size = 0;
  let total = tally.out;
  let ob = out ? out.buf : null;
  let ol = out ? out.length : 0;
  const bits = (k) => {
    while (size < k) {
      if (pos >= n) throw BAD;
      buf |= data[pos++] << size;
      size += 8;
    }
    const v = buf & ((1 << k) - 1);
    buf >>>= k;
    size -= k;
    return v;
  };
  const code = (table) => {
    while (size < table.maxLen && pos < n) {
      buf |= data[pos++] << size;
      size += 8;
    }
    const c = table.codes[buf & ((1 << table.maxLen) - 1)];
    const len = c >> 16;
    if (len < 1 || size < len) throw BAD;
    buf >>>= len;
    size -= len;
    return c & 0xffff;
  };
  const grow = (k) => {
    out.length = ol;
    out.room(k);
    ob = out.buf;
  };
  try {
    for (let last = false; !last && total <= limit; ) {
      const hdr = bits(3);
      last = (hdr & 1) === 1;
      const type = hdr >> 1;
      if (type === 0) {
        buf = 0;
        size = 0;
        if (pos + 4 > n) break;
        const len = data[pos] | (data[pos + 1] << 8);
        const check = data[pos + 2] | (data[pos + 3] << 8);
        pos += 4;
        if (check !== (~len & 0xffff) && (len !== 0 || check !== 0)) break;
        const k = Math.min(len, n - pos);
        if (ob) {
          if (ol + k > ob.length) grow(k);
          ob.set(data.subarray(pos, pos + k), ol);
          ol += k;
        }
        pos += k;
        total += k;
        if (k < len) break;
        continue;
      }
      let lit;
      let dist;
      if (type === 1) ({ lit, dist } = fixed());
      else if (type === 2) {
        const nLit = bits(5) + 257;
        const nDist = bits(5) + 1;
        const nCodeLen = bits(4) + 4;
        const clLengths = new Uint8Array(19);
        for (let i = 0; i < nCodeLen; ++i) clLengths[CODE_LENGTH_ORDER[i]] = bits(3);
        const clTable = huffmanTable(clLengths);
        const lengths = new Uint8Array(nLit + nDist);
        for (let i = 0, prev = 0; i < lengths.length; ) {
          const sym = code(clTable);
          if (sym < 16) {
            lengths[i++] = prev = sym;
            continue;
          }
          let repeat;
          let what;
          if (sym === 16) {
            repeat = bits(2) + 3;
            what = prev;
          } else if (sym === 17) {
            repeat = bits(3) + 3;
            what = prev = 0;
          } else {
            repeat = bits(7) + 11;
            what = prev = 0;
          }
          // (the library writes past the end of its array here; the extra lengths go nowhere)
          while (repeat-- > 0 && i < lengths.length) lengths[i++] = what;
        }
        lit = huffmanTable(lengths.subarray(0, nLit));
        dist = huffmanTable(lengths.subarray(nLit));
        tally.work += clTable.work + lit.work + dist.work;
      } else break;
      const litCodes = lit.codes;
      const litMax = lit.maxLen;
      const litMask = (1 << litMax) - 1;
      for (let steps = 0; ; ) {
        if (++steps >= SLICE) {
          steps = 0;
          tally.out = total;
          yield;
        }
        while (size < litMax && pos < n) {
          buf |= data[pos++] << size;
          size += 8;
        }
        const c = litCodes[buf & litMask];
        const cl = c >> 16;
        if (cl < 1 || size < cl) throw BAD;
        buf >>>= cl;
        size -= cl;
        let sym = c & 0xffff;
        if (sym < 256) {
          if (ob) {
            if (ol >= ob.length) grow(1);
            ob[ol++] = sym;
          }
          if (++total > limit) break;
          continue;
        }
        if (sym === 256) break;
        sym -= 257;
        const len = LENGTH_BASE[sym] + (LENGTH_EXTRA[sym] ? bits(LENGTH_EXTRA[sym]) : 0);
        const d = code(dist);
        // (a distance code past the standard's, 30 or 31, copies from nowhere, as in the library)
        const back = d < DIST_BASE.length ? DIST_BASE[d] + (DIST_EXTRA[d] ? bits(DIST_EXTRA[d]) : 0) : 0;
        if (ob) {
          if (ol + len > ob.length) grow(len);
          for (let k = 0; k < len; ++k, ++ol) ob[ol] = back === 0 ? ob[ol] : ol >= back ? ob[ol - back] : 0;
        }
        total += len;
        if (total > limit) break;
      }
    }
  } catch (err) {
    if (err !== BAD) throw err;
    // a broken stream: what came out before the break is what counts
  }
  tally.out = total;
  tally.read = pos;
  if (out) out.length = ol;
}

// ---- LZW -------------------------------------------------------------------------------------

function* lzw(data, tally, limit, out, earlyChange) {
  const values = new Uint8Array(4096);
  const lengths = new Uint16Array(4096);
  const prevs = new Uint16Array(4096);
  for (let i = 0; i < 256; ++i) {
    values[i] = i;
    lengths[i] = 1;
  }
  const seq = new Uint8Array(4096);
  let seqLength = 0;
  let nextCode = 258;
  let codeLength = 9;
  let prevCode = 0;
  let pos = 0;
  let cached = 0;
  let cachedBits = 0;
  let steps = 0;
  for (let codes = 0; ; codes++) {
    if (++steps >= SLICE) {
      steps = 0;
      yield;
    }
    while (cachedBits < codeLength) {
      if (pos >= data.length) {
        // The library reads its codes 512 at a time and, past the end of its
        // data, takes each missing code of that piece as a zero byte.
        const pad = 512 - (codes % 512);
        if (out) {
          out.room(pad);
          out.buf.fill(0, out.length, out.length + pad);
          out.length += pad;
        }
        tally.out += pad;
        return;
      }
      cached = ((cached << 8) | data[pos++]) & 0xffffff;
      cachedBits += 8;
    }
    cachedBits -= codeLength;
    const c = (cached >>> cachedBits) & ((1 << codeLength) - 1);
    const hadPrev = seqLength > 0;
    if (c < 256) {
      seq[0] = c;
      seqLength = 1;
    } else if (c >= 258) {
      if (c < nextCode) {
        seqLength = lengths[c];
        for (let j = seqLength - 1, q = c; j >= 0; j--) {
          seq[j] = values[q];
          q = prevs[q];
        }
      } else {
        if (seqLength < seq.length) seq[seqLength] = seq[0];
        seqLength++;
      }
    } else if (c === 256) {
      codeLength = 9;
      nextCode = 258;
      seqLength = 0;
      continue;
    } else return;
    if (hadPrev) {
      if (nextCode < 4096) {
        prevs[nextCode] = prevCode;
        lengths[nextCode] = lengths[prevCode] + 1;
        values[nextCode] = seq[0];
      }
      nextCode++;
      const n = nextCode + earlyChange;
      if (!(n & (n - 1))) codeLength = Math.min((Math.log(n) / Math.LN2 + 1) | 0, 12);
    }
    prevCode = c;
    if (out) {
      const n = Math.min(seqLength, seq.length);
      out.room(n);
      out.buf.set(seq.subarray(0, n), out.length);
      out.length += n;
    }
    tally.out += seqLength;
    if (tally.out > limit) return;
  }
}

// ---- run-length, hex, ASCII85 ----------------------------------------------------------------

function* runLength(data, tally, limit, out) {
  let steps = 0;
  for (let pos = 0; pos + 1 < data.length; ) {
    if (++steps >= SLICE) {
      steps = 0;
      yield;
    }
    const n = data[pos];
    if (n === 128) return;
    let len;
    if (n < 128) {
      len = Math.min(n + 1, data.length - pos - 1);
      if (out) {
        out.room(len);
        out.buf.set(data.subarray(pos + 1, pos + 1 + len), out.length);
        out.length += len;
      }
      pos += 1 + len;
    } else {
      len = 257 - n;
      if (out) {
        out.room(len);
        out.buf.fill(data[pos + 1], out.length, out.length + len);
        out.length += len;
      }
      pos += 2;
    }
    tally.out += len;
    if (tally.out > limit) return;
  }
}

function hexDigit(ch) {
  if (ch >= 0x30 && ch <= 0x39) return ch & 0x0f;
  if ((ch >= 0x41 && ch <= 0x46) || (ch >= 0x61 && ch <= 0x66)) return (ch & 0x0f) + 9;
  return -1;
}

function* hex(data, tally, limit, out) {
  let first = -1;
  let ended = false;
  for (let pos = 0; pos < data.length; pos++) {
    if ((pos & (SLICE - 1)) === SLICE - 1) yield;
    const ch = data[pos];
    if (ch === 0x3e) {
      ended = true;
      break;
    }
    const d = hexDigit(ch);
    if (d < 0) continue;
    if (first < 0) first = d;
    else {
      if (out) {
        out.room(1);
        out.buf[out.length++] = (first << 4) | d;
      }
      first = -1;
      if (++tally.out > limit) return;
    }
  }
  if (first >= 0 && ended) {
    // a last odd digit before the end marker is the high half of a byte
    if (out) {
      out.room(1);
      out.buf[out.length++] = first << 4;
    }
    tally.out++;
  }
}

const isSpace = (c) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09 || c === 0x0c || c === 0x00;

function* ascii85(data, tally, limit, out) {
  const group = new Uint8Array(5);
  let pos = 0;
  const next = () => {
    while (pos < data.length && isSpace(data[pos])) pos++;
    return pos < data.length ? data[pos++] : -1;
  };
  let steps = 0;
  for (;;) {
    if (++steps >= SLICE) {
      steps = 0;
      yield;
    }
    let c = next();
    if (c === -1 || c === 0x7e) return;
    let n = 4;
    let partial = false;
    if (c === 0x7a) group.fill(0x21, 0, 5);
    else {
      group[0] = c;
      let i = 1;
      for (; i < 5; ++i) {
        c = next();
        if (c === -1 || c === 0x7e) break;
        group[i] = c;
      }
      if (i < 5) {
        group.fill(0x21 + 84, i, 5);
        n = i - 1;
        partial = true;
      }
    }
    if (out) {
      // (the same arithmetic as the library's, for any bytes out of range)
      let t = 0;
      for (let i = 0; i < 5; ++i) t = t * 85 + (group[i] - 0x21);
      out.room(4);
      for (let i = 3; i >= 0; --i) {
        out.buf[out.length + i] = t & 0xff;
        t >>= 8;
      }
      out.length += n;
    }
    tally.out += n;
    if (tally.out > limit || partial) return;
  }
}

const DECODERS = { flate: inflate, rl: runLength, hex, a85: ascii85 };

// ---- the chain ------------------------------------------------------------------------------

const aTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

async function drive(gen) {
  for (let r = gen.next(); !r.done; r = gen.next()) await aTurn();
}

// One step over `data`: `{ tally, out }`, the tally's `read` the bytes the
// step took in (all of them, for a step that does not say).
async function decoded(step, data, limit, out) {
  const { tally, out: given } = await decodedOnce(step, data, limit, out);
  if (tally.read === undefined) tally.read = data.length;
  return { tally, out: given };
}

async function decodedOnce(step, data, limit, out) {
  const tally = { out: 0, work: 0 };
  if (step === "lzw") {
    // The chain's parameters are not read here: both ways of widening the
    // codes are counted and the larger taken.
    const other = { out: 0, work: 0 };
    if (out) {
      const alt = new Out();
      await drive(lzw(data, tally, limit, out, 1));
      await drive(lzw(data, other, limit, alt, 0));
      return other.out > tally.out ? { tally: other, out: alt } : { tally, out };
    }
    await drive(lzw(data, tally, limit, null, 1));
    await drive(lzw(data, other, limit, null, 0));
    return { tally: other.out > tally.out ? other : tally, out };
  }
  await drive(DECODERS[step](data, tally, limit, out));
  return { tally, out };
}

/** Packed bytes from which the platform's inflater counts faster than this file's own (it costs more to set up). */
const NATIVE_FROM = 64 * 1024;

// The unpacked size of zlib data by the platform's own inflater, or null where
// it cannot tell (no inflater here, or the data ends otherwise than cleanly:
// some engines drop what the last piece gave before such an error).
async function nativeInflatedSize(data, limit) {
  let reader;
  try {
    if (typeof DecompressionStream !== "function") return null;
    const inflater = new DecompressionStream("deflate");
    const writer = inflater.writable.getWriter();
    writer.write(data).then(() => writer.close()).catch(() => {});
    reader = inflater.readable.getReader();
  } catch {
    return null;
  }
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return total;
      total += value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        return total;
      }
    }
  } catch {
    return null;
  }
}

/**
 * What `data` unpacks to through `steps` (from `filterSteps`): `{ size, work,
 * read }`, the size counted no further than just past `limit`; a step before
 * the last that gives more than `limit` × 2 stops there with that count.
 * `work`: the decoding tables built, in cells; `read`: the bytes the steps
 * took in. `open`: the data runs on past the stream's own end (its length
 * could not be known), for the steps to stop at their own end markers.
 */
export async function unpackedSize(steps, data, limit, open = false) {
  let input = data;
  let work = 0;
  let read = 0;
  for (let i = 0; i < steps.length; i++) {
    const last = i === steps.length - 1;
    if (last && !open && steps[i] === "flate" && input.length >= NATIVE_FROM) {
      const quick = await nativeInflatedSize(input, limit);
      if (quick !== null) return { size: quick, work, read: read + input.length };
    }
    const cap = last ? limit : limit * 2;
    const { tally, out } = await decoded(steps[i], input, cap, last ? null : new Out());
    work += tally.work;
    read += tally.read;
    if (last || tally.out > cap) return { size: tally.out, work, read };
    input = out.bytes();
  }
  return { size: input.length, work, read };
}

/** The bytes `data` unpacks to through `steps`, up to about `limit` (null past it). */
export async function unpackedBytes(steps, data, limit) {
  let input = data;
  for (const step of steps) {
    const { tally, out } = await decoded(step, input, limit, new Out());
    if (tally.out > limit) return null;
    input = out.bytes();
  }
  return input;
}
