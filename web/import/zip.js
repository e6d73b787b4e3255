// The program's own reader of ZIP archives (Word and PowerPoint files are ZIP
// archives of XML parts): only the wanted text entries, read through the
// central directory and inflated with the platform's raw-deflate stream.
// Every offset and length is checked against the file, and no entry may
// inflate past a sane size, so a damaged or hostile file fails as damaged
// instead of crashing, hanging or exhausting memory.
import { importFailure } from "./failures.js";

const END_SIG = 0x06054b50;
const CENTRAL_SIG = 0x02014b50;
const LOCAL_SIG = 0x04034b50;
const END_SIZE = 22;
const MAX_COMMENT = 65535;

/** No single entry inflates past this many bytes, and all wanted entries together past twice as many. */
export const MAX_ENTRY_BYTES = 256 * 1024 * 1024;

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

async function inflateRaw(data, limit) {
  const reader = new Blob([data]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > limit) {
      reader.cancel().catch(() => {});
      throw importFailure("damaged");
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
 * The text of every entry whose name `want` accepts, as a Map name → text.
 * Fails as damaged when the archive's structure does not fit the file; a
 * failed decompression passes on the decompressor's own failure.
 */
export async function unzipTextEntries(bytes, want, { maxEntryBytes = MAX_ENTRY_BYTES } = {}) {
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
  let pos = u32(end + 16);
  if (!fits(pos, 0)) throw importFailure("damaged");
  const out = new Map();
  let budget = 2 * maxEntryBytes;
  for (let k = 0; k < count; k++) {
    if (!fits(pos, 46) || u32(pos) !== CENTRAL_SIG) break;
    const method = u16(pos + 10);
    const compressed = u32(pos + 20);
    const nameLen = u16(pos + 28);
    const extraLen = u16(pos + 30);
    const commentLen = u16(pos + 32);
    const local = u32(pos + 42);
    if (!fits(pos + 46, nameLen)) throw importFailure("damaged");
    const name = utf8(u8.subarray(pos + 46, pos + 46 + nameLen));
    pos += 46 + nameLen + extraLen + commentLen;
    if (!want(name) || (method !== 0 && method !== 8)) continue;
    if (!fits(local, 30) || u32(local) !== LOCAL_SIG) throw importFailure("damaged");
    const start = local + 30 + u16(local + 26) + u16(local + 28);
    if (!fits(start, compressed)) throw importFailure("damaged");
    const data = u8.subarray(start, start + compressed);
    const limit = Math.min(maxEntryBytes, budget);
    if (method === 0 && data.length > limit) throw importFailure("damaged");
    const raw = method === 0 ? data : await inflateRaw(data, limit);
    budget -= raw.length;
    out.set(name, utf8(raw));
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
