// A PDF writer for files made to measure: pages of text, CID fonts with their
// maps, embedded font programs, packed streams, and the hostile files the
// byte check must refuse. Never imported by the page.
import { deflateSync } from "node:zlib";

/**
 * A PDF of `pages` pages in Helvetica whose contents are `streams` (each a
 * text or bytes of page-content operators; page i shows stream i modulo their
 * count, so many pages may share one; with `oneContents`, the one page shows
 * them all in turn), each packed with FlateDecode unless `pack` is false. A
 * stream may also be `{ data, filter, encode, dict }`: its data packed by
 * `encode` (bytes → bytes) under the dictionary text `filter` (for example
 * "/Filter [/ASCIIHexDecode /FlateDecode]"), with `dict` added to its
 * dictionary. `objects` (texts) are objects 4, 5, … for a stream to refer to;
 * `pictures` (bytes of 8-bit grey pixels, each `{ data, width, height }`) are
 * packed image XObjects the first page draws. With `packPages`, the pages
 * lie in an object stream and the file's table is a cross-reference stream.
 * The bytes of a file.
 */
export function makePdf({ streams, pages = streams.length, pack = true, oneContents = false, objects = [], pictures = [], packPages = false }) {
  const enc = new TextEncoder();
  const bodies = [];
  const add = (body) => bodies.push(typeof body === "string" ? enc.encode(body) : body);
  const first = { extra: 4, streams: 4 + objects.length };
  first.pictures = first.streams + streams.length;
  first.pages = first.pictures + pictures.length;
  const pageIds = Array.from({ length: pages }, (_, i) => first.pages + i);
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add(`<< /Type /Pages /Count ${pages} /Kids [${pageIds.map((id) => id + " 0 R").join(" ")}] >>`);
  add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (const o of objects) add(o);
  const streamObject = (dict, data) => concatBytes([enc.encode(`<< /Length ${data.length}${dict} >>\nstream\n`), data, enc.encode("\nendstream")]);
  for (const s of streams) {
    const given = s && typeof s === "object" && !(s instanceof Uint8Array) ? s : { data: s };
    const raw = typeof given.data === "string" ? enc.encode(given.data) : given.data;
    const encode = given.encode || (pack ? (b) => new Uint8Array(deflateSync(b)) : (b) => b);
    const filter = given.filter ?? (pack ? " /Filter /FlateDecode" : "");
    add(streamObject(`${filter ? " " + filter.trim() : ""}${given.dict ? " " + given.dict.trim() : ""}`, encode(raw)));
  }
  for (const p of pictures) {
    add(streamObject(` /Type /XObject /Subtype /Image /Width ${p.width} /Height ${p.height} /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode`, new Uint8Array(deflateSync(p.data))));
  }
  const contentsOf = (i) => (oneContents ? `[${streams.map((_, k) => first.streams + k + " 0 R").join(" ")}]` : `${first.streams + (i % streams.length)} 0 R`);
  const drawn = pictures.map((_, k) => `/Im${k} ${first.pictures + k} 0 R`).join(" ");
  const pageBodies = pageIds.map(
    (_, i) =>
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >>${i === 0 && drawn ? ` /XObject << ${drawn} >>` : ""} >> /Contents ${contentsOf(i)} >>`,
  );
  if (!packPages) {
    for (const body of pageBodies) add(body);
    return fileOf(bodies, xrefTable);
  }
  // The pages packed in one object stream, found through a cross-reference stream.
  const heads = [];
  let packed = "";
  pageBodies.forEach((body, i) => {
    heads.push(`${pageIds[i]} ${packed.length}`);
    packed += body + "\n";
  });
  const head = heads.join(" ") + "\n";
  const objStm = first.pages + pages;
  const data = new Uint8Array(deflateSync(enc.encode(head + packed)));
  add(streamObject(` /Type /ObjStm /N ${pages} /First ${head.length} /Filter /FlateDecode`, data));
  return fileOf(bodies, (offsets, at) => {
    const size = first.pages + pages + 2;
    const rows = [];
    const row = (type, a, b) => rows.push(type, (a >>> 24) & 255, (a >>> 16) & 255, (a >>> 8) & 255, a & 255, (b >>> 8) & 255, b & 255);
    row(0, 0, 65535);
    for (let n = 1; n < size; n++) {
      if (n < first.pages) row(1, offsets[n - 1], 0);
      else if (n < first.pages + pages) row(2, objStm, n - first.pages);
      else if (n === objStm) row(1, offsets[bodies.length - 1], 0);
      else row(1, at, 0);
    }
    const xref = new Uint8Array(rows);
    return concatBytes([enc.encode(`${size - 1} 0 obj\n<< /Type /XRef /Size ${size} /W [1 4 2] /Root 1 0 R /Length ${xref.length} >>\nstream\n`), xref, enc.encode(`\nendstream\nendobj\nstartxref\n${at}\n%%EOF\n`)]);
  }, [...bodies.keys()].map((i) => (i < bodies.length - 1 ? i + 1 : objStm)));
}

// The file: its header, `bodies` as objects 1, 2, … (or numbered by `nums`)
// and the table `tail(offsets, at)` gives.
function fileOf(bodies, tail, nums = null) {
  const enc = new TextEncoder();
  const parts = [enc.encode("%PDF-1.5\n")];
  let at = parts[0].length;
  const offsets = bodies.map((body, i) => {
    const where = at;
    const framed = concatBytes([enc.encode(`${nums ? nums[i] : i + 1} 0 obj\n`), body, enc.encode("\nendobj\n")]);
    parts.push(framed);
    at += framed.length;
    return where;
  });
  const end = tail(offsets, at);
  parts.push(typeof end === "string" ? enc.encode(end) : end);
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
  return fileOf(objects, xrefTable);
}

// A file's plain cross-reference table and trailer, after its objects.
const xrefTable = (offsets, at) => {
  const table = offsets.map((o) => String(o).padStart(10, "0") + " 00000 n \n").join("");
  return `xref\n0 ${offsets.length + 1}\n0000000000 65535 f \n${table}trailer\n<< /Size ${offsets.length + 1} /Root 1 0 R >>\nstartxref\n${at}\n%%EOF\n`;
};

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
    { name: "bomb-operators.pdf", how: "one content stream unpacking to 100 MB of text operators", make: () => makePdf({ streams: [bombStream()] }) },
    { name: "bomb-pages.pdf", how: "1,000 pages sharing one 20 MB stream", make: () => makePdf({ pages: 1000, streams: [repeatedBytes(BOMB_LINE, 20e6)] }) },
    { name: "bomb-string.pdf", how: "one string of 200 MB", make: () => makePdf({ streams: [contentsAround("BT /F1 12 Tf 72 700 Td (", "A", 200e6, ") Tj ET")] }) },
  ];
}

// The first bomb's stream, packed once for all the files made of it.
let bombPacked = null;
const bombStream = (more = {}) => {
  bombPacked ??= new Uint8Array(deflateSync(repeatedBytes(BOMB_LINE, 100e6)));
  return { data: bombPacked, encode: (b) => b, filter: "/Filter /FlateDecode", ...more };
};

/**
 * The same content-stream bomb dressed so that a count of what unpacks could
 * pass it over or hold it to a larger bound, each { name, how, make() →
 * bytes }: its dictionary saying it is a font program or a picture, named
 * as a font's program too, its filters in a chain, given by another
 * object or by LZW, spread over many small streams, or a picture named as a
 * page's contents from pages packed in an object stream.
 */
export function pdfBombVariants() {
  const hex = (b) => new TextEncoder().encode(Buffer.from(b).toString("hex") + ">");
  return [
    { name: "bomb-font.pdf", how: "the bomb's dictionary holding /Length1 0", make: () => makePdf({ streams: [bombStream({ dict: "/Length1 0" })] }) },
    {
      name: "bomb-font-program.pdf",
      how: "the bomb named as a font's program as well as a page's contents",
      make: () => makePdf({ objects: ["<< /Type /FontDescriptor /FontName /Bomb /Flags 4 /FontFile2 5 0 R >>"], streams: [bombStream({ dict: "/Length1 0" })] }),
    },
    { name: "bomb-picture.pdf", how: "the bomb's dictionary saying it is a picture", make: () => makePdf({ streams: [bombStream({ dict: "/Type /XObject /Subtype /Image /Width 100 /Height 100" })] }) },
    { name: "bomb-hex.pdf", how: "the bomb packed [/ASCIIHexDecode /FlateDecode]", make: () => makePdf({ streams: [bombStream({ filter: "/Filter [/ASCIIHexDecode /FlateDecode]", encode: hex })] }) },
    { name: "bomb-indirect.pdf", how: "the bomb's /Filter given by another object", make: () => makePdf({ objects: ["/FlateDecode"], streams: [bombStream({ filter: "/Filter 4 0 R" })] }) },
    { name: "bomb-lzw.pdf", how: "20 MB of spaces packed with LZW", make: () => makePdf({ streams: [{ data: contentsAround(BOMB_LINE, " ", 20e6, BOMB_LINE), filter: "/Filter /LZWDecode", encode: lzwEncode }] }) },
    { name: "bomb-spread.pdf", how: "one page's contents in 40 small streams of 14 MB each", make: () => makePdf({ pages: 1, oneContents: true, streams: Array(40).fill(smallBomb()) }) },
    {
      name: "bomb-packed-pages.pdf",
      how: "the picture-dressed bomb named as contents by pages packed in an object stream",
      make: () => makePdf({ packPages: true, streams: [bombStream({ dict: "/Type /XObject /Subtype /Image /Width 100 /Height 100" })] }),
    },
  ];
}

// A stream of 14 MB of text operators, packed to under 15 KB.
let smallPacked = null;
const smallBomb = () => {
  smallPacked ??= new Uint8Array(deflateSync(repeatedBytes(BOMB_LINE, 14e6), { level: 9 }));
  return { data: smallPacked, encode: (b) => b, filter: "/Filter /FlateDecode" };
};

/**
 * One face of a font collection (a .ttc file's bytes) as a font file of its
 * own: its tables copied after a table directory of their new places.
 */
export function fontFace(collection, index) {
  const src = new DataView(collection.buffer, collection.byteOffset, collection.byteLength);
  const at = src.getUint32(12 + 4 * index);
  const count = src.getUint16(at + 4);
  const tables = Array.from({ length: count }, (_, i) => {
    const row = at + 12 + 16 * i;
    return { row, offset: src.getUint32(row + 8), length: src.getUint32(row + 12) };
  });
  let size = 12 + 16 * count;
  for (const t of tables) {
    t.placed = size;
    size += (t.length + 3) & ~3;
  }
  const out = new Uint8Array(size);
  const view = new DataView(out.buffer);
  out.set(collection.subarray(at, at + 12 + 16 * count));
  for (const [i, t] of tables.entries()) {
    view.setUint32(12 + 16 * i + 8, t.placed);
    out.set(collection.subarray(t.offset, t.offset + t.length), t.placed);
  }
  return out;
}

/**
 * A one-page PDF showing `text` (characters of the Basic Multilingual Plane)
 * in a CID font whose whole program `program` (bytes of an OpenType font) is
 * embedded, packed with FlateDecode, as a word processor writes a font it
 * embeds whole. The codes shown are the characters' own, mapped back to them
 * by the font's ToUnicode map (the glyphs they draw are others: only the
 * text is read here). The bytes of a file.
 */
export function makeFontPdf({ program, text, fontName = "NotoSerifCJKsc-Regular" }) {
  const enc = new TextEncoder();
  const codes = Array.from(text, (c) => c.charCodeAt(0).toString(16).padStart(4, "0"));
  const streamObject = (dict, data) => {
    const packed = new Uint8Array(deflateSync(typeof data === "string" ? enc.encode(data) : data));
    return concatBytes([enc.encode(`<< /Length ${packed.length} /Filter /FlateDecode${dict} >>\nstream\n`), packed, enc.encode("\nendstream")]);
  };
  const toUnicode = [
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def",
    "1 begincodespacerange <0000> <FFFF> endcodespacerange",
    `${codes.length} beginbfchar`,
    ...codes.map((c) => `<${c}> <${c}>`),
    "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end",
  ].join("\n");
  const bodies = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 9 0 R >>",
    `<< /Type /Font /Subtype /Type0 /BaseFont /${fontName} /Encoding /Identity-H /DescendantFonts [5 0 R] /ToUnicode 8 0 R >>`,
    `<< /Type /Font /Subtype /CIDFontType0 /BaseFont /${fontName} /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R /DW 1000 >>`,
    `<< /Type /FontDescriptor /FontName /${fontName} /Flags 4 /FontBBox [-1000 -300 3000 1000] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 733 /StemV 80 /FontFile3 7 0 R >>`,
    streamObject(" /Subtype /OpenType", program),
    streamObject("", toUnicode),
    streamObject("", `BT /F1 24 Tf 72 700 Td <${codes.join("")}> Tj ET\n`),
  ].map((b) => (typeof b === "string" ? enc.encode(b) : b));
  return fileOf(bodies, (offsets, at) => {
    const table = offsets.map((o) => String(o).padStart(10, "0") + " 00000 n \n").join("");
    return `xref\n0 ${offsets.length + 1}\n0000000000 65535 f \n${table}trailer\n<< /Size ${offsets.length + 1} /Root 1 0 R >>\nstartxref\n${at}\n%%EOF\n`;
  });
}

/** `bytes` packed with LZW as PDF writes it (codes widened one early). */
export function lzwEncode(bytes) {
  const out = [];
  let acc = 0;
  let accBits = 0;
  let width = 9;
  let decoderNext = 258;
  let emitted = 0;
  const put = (code) => {
    acc = (acc << width) | code;
    accBits += width;
    while (accBits >= 8) {
      out.push((acc >>> (accBits - 8)) & 255);
      accBits -= 8;
    }
    acc &= (1 << accBits) - 1;
    // the reader adds an entry at each code after the first, and widens early
    if (emitted++ > 0) {
      decoderNext++;
      if (((decoderNext + 1) & decoderNext) === 0) width = Math.min(Math.log2(decoderNext + 1) + 1, 12);
    }
  };
  const child = new Int32Array(4096 * 256);
  let next = 258;
  const clear = () => {
    put(256);
    width = 9;
    decoderNext = 258;
    emitted = 0;
    next = 258;
    child.fill(0);
  };
  clear();
  let w = -1;
  for (let i = 0; i < bytes.length; i++) {
    const c = bytes[i];
    if (w < 0) {
      w = c;
      continue;
    }
    const found = child[w * 256 + c];
    if (found) {
      w = found;
      continue;
    }
    put(w);
    child[w * 256 + c] = next++;
    w = c;
    if (next >= 4094) clear();
  }
  if (w >= 0) put(w);
  put(257);
  if (accBits > 0) out.push((acc << (8 - accBits)) & 255);
  return new Uint8Array(out);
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
  const [h, t] = [enc.encode(head), enc.encode(tail)];
  const out = new Uint8Array(h.length + count + t.length);
  out.set(h);
  out.fill(fill.charCodeAt(0), h.length, h.length + count);
  out.set(t, h.length + count);
  return out;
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
