// Helpers for the importers' unit tests under Node: the committed fixture
// files as browser-like files, the PDF library's Node build, and small ZIP
// and PDF writers for files made to measure.
// Never imported by the page.
import { readFileSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { join, dirname } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { pdfAssetOptions } from "./pdf-assets.js";
import { deflateRawSync, deflateSync, crc32 } from "node:zlib";

export const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), "../../tests/fixtures/import");

const TYPES = { pdf: "application/pdf", txt: "text/plain", html: "text/html", md: "text/markdown", csv: "text/csv" };

/** A committed fixture as a File (name, MIME type by extension unless given, contents). */
export function fixtureFile(name, { as = name, type } = {}) {
  const ext = as.split(".").pop().toLowerCase();
  return new File([readFileSync(join(FIXTURES, name))], as, { type: type ?? TYPES[ext] ?? "" });
}

export function fixtureBytes(name) {
  return new Uint8Array(readFileSync(join(FIXTURES, name)));
}

/** The folder of the pinned PDF library's package, as a file address ending in "/". */
export const PDF_PACKAGE_DIR = pathToFileURL(dirname(createRequire(import.meta.url).resolve("pdfjs-dist/package.json")) + "/").href;

/** A file of the PDF library's package by its address (its character maps and font data), as bytes. */
export const readPdfAsset = async (url) => new Uint8Array(await readFile(fileURLToPath(url)));

/**
 * The PDF library's Node build, quiet, with the same document options the page
 * forces and gives: its character maps and standard font data from the pinned
 * package, each file read by `load` (by default from the disk), and system
 * fonts taken as the page's engine takes them (only the symbol fonts' data is
 * read). `load` lets a test count what a document asks for.
 */
export async function nodePdfLib({ load = readPdfAsset } = {}) {
  const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");
  return {
    ...pdfjs,
    getDocument: (params) =>
      pdfjs.getDocument({ ...params, ...pdfAssetOptions(PDF_PACKAGE_DIR, load), useSystemFonts: true, verbosity: 0, isEvalSupported: false }),
  };
}

/**
 * A ZIP archive of `entries` ({ name, data: text or bytes, method: 0 or 8 }),
 * as the bytes of a file.
 */
export function makeZip(entries, { comment = "" } = {}) {
  const enc = new TextEncoder();
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const e of entries) {
    const name = enc.encode(e.name);
    const raw = typeof e.data === "string" ? enc.encode(e.data) : e.data;
    const method = e.method ?? 8;
    const body = method === 8 ? new Uint8Array(deflateRawSync(raw)) : raw;
    const crc = crc32(raw);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);
    local.setUint16(8, method, true);
    local.setUint32(14, crc, true);
    local.setUint32(18, body.length, true);
    local.setUint32(22, raw.length, true);
    local.setUint16(26, name.length, true);
    locals.push(new Uint8Array(local.buffer), name, body);
    const central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(4, 20, true);
    central.setUint16(6, 20, true);
    central.setUint16(10, method, true);
    central.setUint32(16, crc, true);
    central.setUint32(20, body.length, true);
    central.setUint32(24, raw.length, true);
    central.setUint16(28, name.length, true);
    central.setUint32(42, offset, true);
    centrals.push(new Uint8Array(central.buffer), name);
    offset += 30 + name.length + body.length;
  }
  const centralSize = centrals.reduce((n, b) => n + b.length, 0);
  const note = enc.encode(comment);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  end.setUint16(20, note.length, true);
  const parts = [...locals, ...centrals, new Uint8Array(end.buffer), note];
  const out = new Uint8Array(parts.reduce((n, b) => n + b.length, 0));
  let at = 0;
  for (const b of parts) {
    out.set(b, at);
    at += b.length;
  }
  return out;
}

/**
 * A PDF of `pages` pages in Helvetica whose contents are `streams` (each a
 * text or bytes of page-content operators; page i shows stream i modulo their
 * count, so many pages may share one), each packed with FlateDecode unless
 * `pack` is false. The bytes of a file.
 */
export function makePdf({ streams, pages = streams.length, pack = true }) {
  const enc = new TextEncoder();
  const objects = [];
  const add = (body) => objects.push(typeof body === "string" ? enc.encode(body) : body);
  const pageIds = Array.from({ length: pages }, (_, i) => 4 + streams.length + i);
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add(`<< /Type /Pages /Count ${pages} /Kids [${pageIds.map((id) => id + " 0 R").join(" ")}] >>`);
  add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (const s of streams) {
    const raw = typeof s === "string" ? enc.encode(s) : s;
    const data = pack ? deflateSync(raw) : raw;
    add(concatBytes([enc.encode(`<< /Length ${data.length}${pack ? " /Filter /FlateDecode" : ""} >>\nstream\n`), data, enc.encode("\nendstream")]));
  }
  for (let i = 0; i < pages; i++) {
    add(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents ${4 + (i % streams.length)} 0 R >>`);
  }
  return pdfFileOf(objects);
}

// The objects (bytes, numbered from 1, the first the catalogue) framed as a PDF file with its cross-reference table.
function pdfFileOf(objects) {
  const enc = new TextEncoder();
  const parts = [enc.encode("%PDF-1.4\n")];
  let at = parts[0].length;
  const offsets = objects.map((body, i) => {
    const where = at;
    const framed = concatBytes([enc.encode(`${i + 1} 0 obj\n`), body, enc.encode("\nendobj\n")]);
    parts.push(framed);
    at += framed.length;
    return where;
  });
  const table = offsets.map((o) => String(o).padStart(10, "0") + " 00000 n \n").join("");
  parts.push(enc.encode(`xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${table}trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${at}\n%%EOF\n`));
  return concatBytes(parts);
}

/**
 * A PDF whose text is set in CID fonts of a standard character collection,
 * not embedded and without a Unicode table of their own, as a typesetter with
 * a printer's resident fonts writes it: `fonts` (each { name, ordering:
 * "Japan1" | "GB1" | "CNS1" | "Korea1", encoding: a predefined map's name })
 * and `pages` (each a list of lines { font: index, hex: the line's character
 * codes in that encoding }). The bytes of a file.
 */
export function makeCidPdf({ fonts, pages }) {
  const enc = new TextEncoder();
  const objects = [];
  const add = (body) => objects.push(typeof body === "string" ? enc.encode(body) : body);
  const fontId = (i) => 3 + i * 2;
  const firstPage = 3 + fonts.length * 2;
  const pageIds = pages.map((_, i) => firstPage + i * 2);
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add(`<< /Type /Pages /Count ${pages.length} /Kids [${pageIds.map((id) => id + " 0 R").join(" ")}] >>`);
  fonts.forEach((f, i) => {
    add(`<< /Type /Font /Subtype /Type0 /BaseFont /${f.name}-${f.encoding} /Encoding /${f.encoding} /DescendantFonts [${fontId(i) + 1} 0 R] >>`);
    add(`<< /Type /Font /Subtype /CIDFontType0 /BaseFont /${f.name} /CIDSystemInfo << /Registry (Adobe) /Ordering (${f.ordering}) /Supplement 2 >> /FontDescriptor << /Type /FontDescriptor /FontName /${f.name} /Flags 4 /FontBBox [0 -120 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >> /DW 1000 >>`);
  });
  const fontRefs = fonts.map((_, i) => `/F${i} ${fontId(i)} 0 R`).join(" ");
  pages.forEach((lines, p) => {
    const ops = lines.map((l, i) => `BT /F${l.font} 12 Tf 72 ${700 - i * 20} Td <${l.hex}> Tj ET`).join("\n");
    add(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << ${fontRefs} >> >> /Contents ${pageIds[p] + 1} 0 R >>`);
    add(`<< /Length ${ops.length} >>\nstream\n${ops}\nendstream`);
  });
  return pdfFileOf(objects);
}

/** `text` as UTF-16 (big-endian) character codes in hex, as the Uni…-UTF16 maps read them. */
export const utf16Hex = (text) => Array.from({ length: text.length }, (_, i) => text.charCodeAt(i).toString(16).padStart(4, "0")).join("");

const BOMB_LINE = "BT /F1 12 Tf 72 700 Td (All work and no play) Tj ET\n";

/**
 * The PDFs an outside audit used to make the reader work without end, each
 * { name, how, make() → bytes }: one content stream unpacking to 100 MB of
 * text operators, 1,000 pages sharing one 20 MB stream, one string of 200 MB.
 */
export function pdfBombs() {
  return [
    { name: "bomb-operators.pdf", how: "one content stream unpacking to 100 MB of text operators", make: () => makePdf({ streams: [repeatedBytes(BOMB_LINE, 100e6)] }) },
    { name: "bomb-pages.pdf", how: "1,000 pages sharing one 20 MB stream", make: () => makePdf({ pages: 1000, streams: [repeatedBytes(BOMB_LINE, 20e6)] }) },
    { name: "bomb-string.pdf", how: "one string of 200 MB", make: () => makePdf({ streams: [contentsAround("BT /F1 12 Tf 72 700 Td (", "A", 200e6, ") Tj ET")] }) },
  ];
}

/** `unit` repeated to at least `bytes` bytes (large page contents without a large text in between). */
export function repeatedBytes(unit, bytes) {
  const one = new TextEncoder().encode(unit);
  const out = new Uint8Array(Math.ceil(bytes / one.length) * one.length);
  for (let at = 0; at < out.length; at += one.length) out.set(one, at);
  return out;
}

/** Page contents: `head`, `count` bytes of `fill`, `tail` (a string of any length without a text to build it). */
export function contentsAround(head, fill, count, tail) {
  const enc = new TextEncoder();
  return concatBytes([enc.encode(head), new Uint8Array(count).fill(fill.charCodeAt(0)), enc.encode(tail)]);
}

/** The byte arrays one after another, as one. */
export function concatBytes(parts) {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}
