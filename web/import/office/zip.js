// The program's own reader of ZIP archives (Word and PowerPoint files are ZIP
// archives of XML parts): only the wanted text entries, read through the
// central directory and inflated with the platform's raw-deflate stream.
// Every offset and length is checked against the file; entries that share
// bytes or a name are refused; and no entry may inflate past a few hundred
// times its packed size, nor all of them together past what a real document
// holds. So a damaged or hostile file fails with a reason of the importer's
// own instead of crashing, hanging or exhausting memory.
import { importFailure, logImportDetail } from "../shared/index.js";

const END_SIG = 0x06054b50;
const CENTRAL_SIG = 0x02014b50;
const LOCAL_SIG = 0x04034b50;
const END_SIZE = 22;
const MAX_COMMENT = 65535;

/** No single entry inflates past this many bytes; all wanted entries together neither. */
export const MAX_ENTRY_BYTES = 24 * 1024 * 1024;
/** An entry may inflate to at most this many times its packed size (small entries aside). */
export const MAX_INFLATE_RATIO = 200;
/** Below this many inflated bytes the ratio is not held against an entry. */
const RATIO_FREE_BYTES = 1024 * 1024;
/** An archive of more entries than this is no Office document. */
export const MAX_ENTRIES = 20000;
/** No document has more wanted parts than this (slides, say). */
export const MAX_WANTED_ENTRIES = 3000;

/** Whether the platform can inflate raw deflate data. */
export function hasRawDeflate() {
  try {
    if (typeof DecompressionStream !== "function") return false;
    new DecompressionStream("deflate-raw");
    return true;
  } catch {
    return false;
  }
}

const utf8 = (bytes) => new TextDecoder("utf-8").decode(bytes);

// `limit` bounds the inflated size; past it the entry fails with `code`.
async function inflateRaw(data, limit, code) {
  const reader = new Blob([data]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    let step;
    try {
      step = await reader.read();
    } catch (err) {
      // The decompressor's own words ("incorrect header check") go to the log, not to the person.
      logImportDetail("inflate", err);
      throw importFailure("damaged");
    }
    const { done, value } = step;
    if (done) break;
    total += value.length;
    if (total > limit) {
      reader.cancel().catch(() => {});
      throw importFailure(code);
    }
    chunks.push(value);
  }
  if (chunks.length === 1) return chunks[0];
  const out = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

/**
 * Every entry of the archive's central directory: name, method, packed size
 * and where its data lies. Fails as damaged when the structure does not fit
 * the file, when two entries share a name or any of their bytes, or when the
 * archive claims more entries than any document has.
 */
export function listZipEntries(bytes) {
  const u8 = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const size = u8.length;
  if (size < END_SIZE) throw importFailure("damaged");
  const dv = new DataView(u8.buffer, u8.byteOffset, u8.byteLength);
  const u16 = (at) => dv.getUint16(at, true);
  const u32 = (at) => dv.getUint32(at, true);
  const fits = (at, len) => at >= 0 && len >= 0 && at + len <= size;

  let end = -1;
  for (let at = size - END_SIZE, stop = Math.max(0, size - END_SIZE - MAX_COMMENT); at >= stop; at--) {
    if (u32(at) === END_SIG) {
      end = at;
      break;
    }
  }
  if (end < 0) throw importFailure("damaged");

  const count = u16(end + 10);
  if (count > MAX_ENTRIES) throw importFailure("damaged");
  let pos = u32(end + 16);
  if (!fits(pos, 0)) throw importFailure("damaged");
  const entries = [];
  const names = new Set();
  for (let k = 0; k < count; k++) {
    if (!fits(pos, 46) || u32(pos) !== CENTRAL_SIG) break;
    const method = u16(pos + 10);
    const compressed = u32(pos + 20);
    const size = u32(pos + 24);
    const nameLen = u16(pos + 28);
    const extraLen = u16(pos + 30);
    const commentLen = u16(pos + 32);
    const local = u32(pos + 42);
    if (!fits(pos + 46, nameLen)) throw importFailure("damaged");
    const name = utf8(u8.subarray(pos + 46, pos + 46 + nameLen));
    pos += 46 + nameLen + extraLen + commentLen;
    // One name, one entry: which of two would a reader take?
    if (names.has(name)) throw importFailure("damaged");
    names.add(name);
    if (!fits(local, 30) || u32(local) !== LOCAL_SIG) throw importFailure("damaged");
    const start = local + 30 + u16(local + 26) + u16(local + 28);
    if (!fits(start, compressed)) throw importFailure("damaged");
    entries.push({ name, method, compressed, size, local, start, end: start + compressed });
  }
  // Entries that share bytes are how an archive makes one packed stream count thousands of times.
  const byPlace = [...entries].sort((a, b) => a.local - b.local);
  for (let i = 1; i < byPlace.length; i++) if (byPlace[i].local < byPlace[i - 1].end) throw importFailure("damaged");
  return { entries, bytes: u8 };
}

/**
 * The text of every entry whose name `want` accepts, as a Map name → text.
 * Fails as damaged when the archive's structure does not fit the file, when
 * entries overlap or repeat a name, when the decompressor fails, or when an
 * entry inflates more than `MAX_INFLATE_RATIO` times its packed size; fails
 * as too large when the wanted entries together pass `maxEntryBytes`.
 */
export async function unzipTextEntries(bytes, want, { maxEntryBytes = MAX_ENTRY_BYTES } = {}) {
  const { entries, bytes: u8 } = listZipEntries(bytes);
  const out = new Map();
  const wanted = entries.filter((e) => want(e.name) && (e.method === 0 || e.method === 8));
  if (wanted.length > MAX_WANTED_ENTRIES) throw importFailure("tooLarge");
  let budget = maxEntryBytes;
  for (const entry of wanted) {
    const { name, method } = entry;
    const data = u8.subarray(entry.start, entry.end);
    if (method === 0) {
      if (data.length > budget) throw importFailure("tooLarge");
      budget -= data.length;
      out.set(name, utf8(data));
      continue;
    }
    const byRatio = Math.max(RATIO_FREE_BYTES, data.length * MAX_INFLATE_RATIO);
    const raw = await inflateRaw(data, Math.min(byRatio, budget), byRatio <= budget ? "damaged" : "tooLarge");
    budget -= raw.length;
    out.set(name, utf8(raw));
  }
  return out;
}

/**
 * Where this platform cannot inflate, another reader must: the archive may at
 * least not be shaped as a bomb. Its structure is checked as above, and the
 * sizes its wanted entries declare are held to the same caps (ratio and total).
 */
export function checkDeclaredSizes(bytes, want, { maxEntryBytes = MAX_ENTRY_BYTES } = {}) {
  const { entries } = listZipEntries(bytes);
  let total = 0;
  let wanted = 0;
  for (const e of entries) {
    if (!want(e.name)) continue;
    if (++wanted > MAX_WANTED_ENTRIES) throw importFailure("tooLarge");
    if (e.method === 8 && e.size > Math.max(RATIO_FREE_BYTES, e.compressed * MAX_INFLATE_RATIO)) throw importFailure("damaged");
    total += e.size;
    if (total > maxEntryBytes) throw importFailure("tooLarge");
  }
}

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/**
 * A new archive of `texts` (a Map name → text), every entry stored as it is.
 * What another reader gets from it is exactly what this reader checked: no
 * inflation left to do, no entry shared or repeated.
 */
export function storedZip(texts) {
  const enc = new TextEncoder();
  const parts = [];
  const central = [];
  let offset = 0;
  for (const [name, text] of texts) {
    const n = enc.encode(name);
    const data = enc.encode(text);
    const crc = crc32(data);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, LOCAL_SIG, true);
    local.setUint16(4, 20, true);
    local.setUint16(6, 0x0800, true); // names in UTF-8
    local.setUint32(14, crc, true);
    local.setUint32(18, data.length, true);
    local.setUint32(22, data.length, true);
    local.setUint16(26, n.length, true);
    parts.push(new Uint8Array(local.buffer), n, data);
    const head = new DataView(new ArrayBuffer(46));
    head.setUint32(0, CENTRAL_SIG, true);
    head.setUint16(4, 20, true);
    head.setUint16(6, 20, true);
    head.setUint16(8, 0x0800, true);
    head.setUint32(16, crc, true);
    head.setUint32(20, data.length, true);
    head.setUint32(24, data.length, true);
    head.setUint16(28, n.length, true);
    head.setUint32(42, offset, true);
    central.push(new Uint8Array(head.buffer), n);
    offset += 30 + n.length + data.length;
  }
  const centralSize = central.reduce((sum, b) => sum + b.length, 0);
  const endRecord = new DataView(new ArrayBuffer(END_SIZE));
  endRecord.setUint32(0, END_SIG, true);
  endRecord.setUint16(8, texts.size, true);
  endRecord.setUint16(10, texts.size, true);
  endRecord.setUint32(12, centralSize, true);
  endRecord.setUint32(16, offset, true);
  const all = [...parts, ...central, new Uint8Array(endRecord.buffer)];
  const out = new Uint8Array(all.reduce((sum, b) => sum + b.length, 0));
  let at = 0;
  for (const b of all) {
    out.set(b, at);
    at += b.length;
  }
  return out;
}

/** XML character references and the five entities decoded ("&amp;" last, so nothing is decoded twice). */
export function decodeXmlText(text) {
  const ref = (m, cp) => {
    try {
      return String.fromCodePoint(cp);
    } catch {
      return m;
    }
  };
  return String(text == null ? "" : text)
    .replace(/&#x([0-9a-f]+);/gi, (m, h) => ref(m, parseInt(h, 16)))
    .replace(/&#(\d+);/g, (m, d) => ref(m, parseInt(d, 10)))
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'")
    .replace(/&amp;/g, "&");
}
