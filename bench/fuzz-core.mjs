// The import fuzzer's parts that need no child processes: a seeded random
// source, the mutations, the hostile files ("bombs") and the judging of one
// outcome. Used by bench/fuzz-import.mjs (the full run) and by its unit test
// (a short seeded slice). Never imported by the page.
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { inflateRawSync } from "node:zlib";
import { FIXTURES } from "../tests/support/import/fixtures.js";
import { pdfBombs, pdfBombVariants, pdfHostileSet, concatBytes as concat } from "../tests/support/import/make-pdf.js";
import { libraryWorkSet } from "../tests/fixtures/import/hostile/make-hostile.js";
import { makeZip } from "../tests/support/import/make-zip.js";
import { IMPORT_FAILURES } from "../web/import/shared/index.js";

/** A small seeded generator (mulberry32): the same seed gives the same run. */
export function seeded(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  return { next, int, pick: (list) => list[int(list.length)] };
}

/** The committed fixtures the fuzzer starts from. */
export function fixtureInputs() {
  return readdirSync(FIXTURES)
    .filter((n) => /\.(pdf|docx|pptx|txt|html|md|csv)$/.test(n))
    .sort()
    .map((name) => ({ name, bytes: new Uint8Array(readFileSync(join(FIXTURES, name))) }));
}

// ---- ZIP surgery -----------------------------------------------------------------------

/** The entries of a well-formed archive (as the fixtures are), inflated: [{ name, data }]. */
export function zipEntries(bytes) {
  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = bytes.length - 22;
  while (end >= 0 && dv.getUint32(end, true) !== 0x06054b50) end--;
  const count = dv.getUint16(end + 10, true);
  let pos = dv.getUint32(end + 16, true);
  const out = [];
  const dec = new TextDecoder();
  for (let k = 0; k < count; k++) {
    const method = dv.getUint16(pos + 10, true);
    const size = dv.getUint32(pos + 20, true);
    const nameLen = dv.getUint16(pos + 28, true);
    const local = dv.getUint32(pos + 42, true);
    const name = dec.decode(bytes.subarray(pos + 46, pos + 46 + nameLen));
    pos += 46 + nameLen + dv.getUint16(pos + 30, true) + dv.getUint16(pos + 32, true);
    const start = local + 30 + dv.getUint16(local + 26, true) + dv.getUint16(local + 28, true);
    const packed = bytes.subarray(start, start + size);
    const data = method === 8 ? new Uint8Array(inflateRawSync(packed)) : packed.slice();
    out.push({ name, data });
  }
  return out;
}


// ---- mutations ---------------------------------------------------------------------------

const JUNK = ["<", ">", "&", "&nbsp;", "</w:p>", "<w:p>", "<w:r><w:t>", "\u0000", "\uFFFF", "]]>", "<!DOCTYPE x>", "<a:t>", "</a:t>", "%PDF", "endobj", "stream", "<div>", "<b>", "\n"];

function bytesOf(text) {
  return new TextEncoder().encode(text);
}

/** One random change of the bytes themselves. */
export function mutateBytes(bytes, rnd) {
  const b = bytes.slice();
  const kind = rnd.int(6);
  if (kind === 0) {
    const flips = 1 + rnd.int(24);
    for (let i = 0; i < flips; i++) b[rnd.int(b.length)] ^= 1 << rnd.int(8);
    return { bytes: b, how: `flip ${flips} bits` };
  }
  if (kind === 1) {
    const at = rnd.int(b.length);
    return { bytes: b.slice(0, at), how: `truncate at ${at}` };
  }
  if (kind === 2) {
    const at = rnd.int(b.length);
    const len = 1 + rnd.int(64);
    const noise = Uint8Array.from({ length: len }, () => rnd.int(256));
    return { bytes: concat([b.subarray(0, at), noise, b.subarray(at)]), how: `insert ${len} bytes at ${at}` };
  }
  if (kind === 3) {
    const at = rnd.int(b.length);
    const len = 1 + rnd.int(Math.min(4096, b.length - at));
    const times = 2 + rnd.int(40);
    const piece = b.subarray(at, at + len);
    return { bytes: concat([b.subarray(0, at + len), ...Array(times).fill(piece), b.subarray(at + len)]), how: `repeat ${len} bytes ×${times}` };
  }
  if (kind === 4) {
    const at = rnd.int(b.length);
    const len = Math.min(b.length - at, 1 + rnd.int(512));
    b.fill(rnd.pick([0, 0xff, 0x20]), at, at + len);
    return { bytes: b, how: `overwrite ${len} bytes at ${at}` };
  }
  // The tail of the file, where a ZIP keeps its directory and a PDF its cross-reference table.
  const flips = 1 + rnd.int(8);
  for (let i = 0; i < flips; i++) b[Math.max(0, b.length - 1 - rnd.int(Math.min(b.length, 400)))] = rnd.int(256);
  return { bytes: b, how: `garble ${flips} bytes of the tail` };
}

/** One random change of an archive's XML, packed again into a well-formed archive. */
export function mutateZipText(bytes, rnd) {
  const entries = zipEntries(bytes);
  const xml = entries.filter((e) => /\.xml$/.test(e.name));
  const target = rnd.pick(xml.length ? xml : entries);
  let text = new TextDecoder().decode(target.data);
  const kind = rnd.int(4);
  let how;
  const at = rnd.int(text.length + 1);
  if (kind === 0) {
    const len = rnd.int(Math.min(2000, text.length - at) + 1);
    text = text.slice(0, at) + text.slice(at + len);
    how = `cut ${len} chars of ${target.name}`;
  } else if (kind === 1) {
    const junk = rnd.pick(JUNK);
    text = text.slice(0, at) + junk + text.slice(at);
    how = `insert ${JSON.stringify(junk)} into ${target.name}`;
  } else if (kind === 2) {
    const len = 1 + rnd.int(Math.min(3000, Math.max(1, text.length - at)));
    const times = 2 + rnd.int(300);
    text = text.slice(0, at + len) + text.slice(at, at + len).repeat(times) + text.slice(at + len);
    how = `repeat ${len} chars of ${target.name} ×${times}`;
  } else {
    const depth = 50 + rnd.int(5000);
    text = text.slice(0, at) + "<w:r>".repeat(depth) + text.slice(at);
    how = `open ${depth} elements in ${target.name}`;
  }
  target.data = bytesOf(text);
  return { bytes: makeZip(entries.map((e) => ({ name: e.name, data: e.data, method: rnd.int(5) === 0 ? 0 : 8 }))), how };
}

/** One random change of a text file's text. */
export function mutateText(bytes, rnd) {
  let text = new TextDecoder().decode(bytes);
  const at = rnd.int(text.length + 1);
  const kind = rnd.int(3);
  let how;
  if (kind === 0) {
    const junk = rnd.pick(JUNK).repeat(1 + rnd.int(2000));
    text = text.slice(0, at) + junk + text.slice(at);
    how = `insert ${junk.length} chars of markup`;
  } else if (kind === 1) {
    const times = 2 + rnd.int(500);
    text = text.slice(0, at) + text.slice(at, at + 200).repeat(times) + text.slice(at);
    how = `repeat a piece ×${times}`;
  } else {
    text = text.slice(0, at) + "\r".repeat(rnd.int(300)) + "\t \u3000".repeat(rnd.int(300)) + text.slice(at);
    how = "insert white space";
  }
  return { bytes: bytesOf(text), how };
}

/** `count` seeded mutations over the fixtures, each { name, bytes, how }. */
export function* mutations(seed, count) {
  const rnd = seeded(seed);
  const inputs = fixtureInputs();
  for (let i = 0; i < count; i++) {
    const src = inputs[i % inputs.length];
    const zip = /\.(docx|pptx)$/.test(src.name);
    const text = /\.(txt|html|md|csv)$/.test(src.name);
    const r = zip && rnd.int(2) === 0 ? mutateZipText(src.bytes, rnd) : text && rnd.int(2) === 0 ? mutateText(src.bytes, rnd) : mutateBytes(src.bytes, rnd);
    yield { name: `m${String(i).padStart(4, "0")}-${src.name}`, bytes: r.bytes, how: `${src.name}: ${r.how}` };
  }
}

// ---- bombs ----------------------------------------------------------------------------

const DOCX_HEAD = '<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>';
const DOCX_TAIL = "</w:body></w:document>";

function docxWith(documentXml, extra = []) {
  return makeZip([{ name: "word/document.xml", data: documentXml }, ...extra]);
}

/**
 * The hostile files: a small .docx that inflates to hundreds of MB, the same
 * with XML the own reader refuses (so the converter's path is taken), a
 * .pptx of 5,000 entries over one packed stream, a document nested 100,000
 * deep, a real-sized large document, HTML nested 300,000 deep, PDFs whose
 * page contents unpack to hundreds of MB, PDFs of a few bytes that would make
 * the PDF library build or parse far more, and others.
 */
export function* bombs({ small = false } = {}) {
  for (const b of bombList()) if (!small || !b.big) yield b;
}

function bombList() {
  const list = [];
  const yieldOne = (b) => list.push(b);
  const para = "<w:p><w:r><w:t>All work and no play makes a dull reader.</w:t></w:r></w:p>";
  yieldOne({ big: true, name: "bomb-inflate.docx", how: "240 MB of empty paragraphs packed into a few hundred KB", make: () => docxWith(DOCX_HEAD + "<w:p/>".repeat(40_000_000) + DOCX_TAIL) });
  yieldOne({ big: true, name: "bomb-text.docx", how: "200 million characters of one sentence, packed", make: () => docxWith(DOCX_HEAD + para.repeat(3_500_000) + DOCX_TAIL) });
  yieldOne({ big: true, name: "bomb-fallback.docx", how: "the same, with XML the own reader refuses, so the converter's path is taken", make: () => docxWith(DOCX_HEAD + "&nbsp;" + para.repeat(3_500_000) + DOCX_TAIL) });
  yieldOne({ big: true, name: "bomb-fallback-parts.docx", how: "a refused document beside a 300 MB relationships part", make: () => docxWith(DOCX_HEAD + "&nbsp;" + DOCX_TAIL, [{ name: "word/_rels/document.xml.rels", data: new Uint8Array(300 * 1024 * 1024) }]) });
  yieldOne({ name: "bomb-deep.docx", how: "runs nested 100,000 deep", make: () => docxWith(DOCX_HEAD + "<w:p>" + "<w:r>".repeat(100_000) + "<w:t>x</w:t>" + "</w:r>".repeat(100_000) + "</w:p>" + DOCX_TAIL) });
  yieldOne({ name: "bomb-overlap.pptx", how: "5,000 slide entries over one packed stream", make: () => overlappingPptx(5000) });
  yieldOne({ name: "bomb-duplicate.docx", how: "two entries named word/document.xml", make: () => makeZip([{ name: "word/document.xml", data: DOCX_HEAD + para + DOCX_TAIL }, { name: "word/document.xml", data: DOCX_HEAD + para.repeat(1000) + DOCX_TAIL }]) });
  yieldOne({ big: true, name: "bomb-many-slides.pptx", how: "20,000 slides of a line each", make: () => makeZip(Array.from({ length: 19_000 }, (_, i) => ({ name: `ppt/slides/slide${i + 1}.xml`, data: `<p:sld><a:p><a:t>Line ${i}</a:t></a:p></p:sld>` }))) });
  yieldOne({ big: true, name: "large-real.docx", how: "a book of 1,000 pages (20,000 paragraphs, 5 MB of XML)", make: () => longDocx(20_000) });
  yieldOne({ name: "bomb-nested.html", how: "2.2 MB of nested elements", make: () => bytesOf("<html><body>" + "<div><b>".repeat(140_000) + "deep" + "</b></div>".repeat(20) + "</body></html>") });
  yieldOne({ name: "bomb-unclosed-script.html", how: "300,000 unclosed script openings", make: () => bytesOf("<p>text</p>" + "<script".repeat(300_000)) });
  yieldOne({ big: true, name: "bomb-lines.txt", how: "30 MB of one-character lines", make: () => bytesOf("a\n".repeat(15_000_000)) });
  for (const b of [...pdfBombs(), ...pdfBombVariants(), ...pdfHostileSet(), ...libraryWorkSet()]) yieldOne({ big: true, ...b });
  return list;
}

/** A long, ordinary document: `paras` paragraphs of thirty words. */
function longDocx(paras) {
  const words = "record appeal court witness memory transcript summary finding judge reader".split(" ");
  const rnd = seeded(7);
  let big = DOCX_HEAD;
  for (let i = 0; i < paras; i++) {
    big += '<w:p><w:pPr><w:pStyle w:val="Body"/></w:pPr><w:r><w:t>';
    for (let w = 0; w < 30; w++) big += rnd.pick(words) + " ";
    big += "</w:t></w:r></w:p>";
  }
  return docxWith(big + DOCX_TAIL);
}

function overlappingPptx(count) {
  const slide = '<p:sld><a:p><a:t>' + "x".repeat(4 * 1024 * 1024) + "</a:t></a:p></p:sld>";
  const one = makeZip([{ name: "ppt/slides/slide1.xml", data: slide }]);
  const dv = new DataView(one.buffer);
  const endAt = one.length - 22;
  const centralAt = dv.getUint32(endAt + 16, true);
  const central = one.slice(centralAt, endAt);
  const enc = new TextEncoder();
  const heads = [];
  for (let i = 1; i <= count; i++) {
    const name = enc.encode(`ppt/slides/slide${i}.xml`);
    const h = new Uint8Array(46 + name.length);
    h.set(central.subarray(0, 46));
    new DataView(h.buffer).setUint16(28, name.length, true);
    h.set(name, 46);
    heads.push(h);
  }
  const dir = concat(heads);
  const end = one.slice(endAt);
  const edv = new DataView(end.buffer);
  edv.setUint16(8, count, true);
  edv.setUint16(10, count, true);
  edv.setUint32(12, dir.length, true);
  return concat([one.subarray(0, centralAt), dir, end]);
}

// ---- judging ----------------------------------------------------------------------------

const OWN = new Set(Object.values(IMPORT_FAILURES).flat());

/** Whether a failure's message is one of the importer's own (English or Chinese). */
export const isOwnMessage = (message) => OWN.has(message);

/** A success whose text is out of all proportion to its file. */
export const isAbsurd = (chars, bytes) => chars > 50_000_000 || (chars > 1_000_000 && chars > 100 * bytes);

/** Reads one file the way the page does and says what came of it. */
export async function importOne(name, bytes, fileToPlainText, options) {
  const started = performance.now();
  let outcome;
  try {
    const text = await fileToPlainText(new File([bytes], name.replace(/^m\d+-/, "")), options);
    outcome = { ok: true, chars: text.length };
  } catch (err) {
    outcome = { ok: false, message: String(err && err.message ? err.message : err) };
  }
  outcome.ms = Math.round(performance.now() - started);
  outcome.foreign = !outcome.ok && !isOwnMessage(outcome.message);
  outcome.absurd = outcome.ok && isAbsurd(outcome.chars, bytes.length);
  return outcome;
}

/**
 * The page's HTML parser stands in under Node: the text between tags with the
 * five entities decoded (linear, like the browser's on the flat markup the
 * importer hands it; the browser's own parser is not measured here).
 */
export function installDomParser() {
  if (typeof globalThis.DOMParser === "function") return;
  globalThis.DOMParser = class {
    parseFromString(html) {
      const text = String(html)
        .replace(/<[^<>]*>/g, "")
        .replace(/&lt;/g, "<")
        .replace(/&gt;/g, ">")
        .replace(/&quot;/g, '"')
        .replace(/&#39;/g, "'")
        .replace(/&amp;/g, "&");
      return { body: { textContent: text } };
    }
  };
}
