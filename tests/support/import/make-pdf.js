// A PDF writer for files made to measure: pages of text, CID fonts with their
// maps, embedded font programs, packed streams, and the hostile files the
// work bounds must refuse or read. Never imported by the page.
import { deflateSync } from "node:zlib";
import { createHash } from "node:crypto";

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
 * `lengthRef` (a reference's text) gives every stream of `streams` its length.
 * The bytes of a file.
 */
export function makePdf({ streams, pages = streams.length, pack = true, oneContents = false, objects = [], pictures = [], packPages = false, lengthRef = null }) {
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
  const contentsObject = lengthRef ? (dict, data) => concatBytes([enc.encode(`<< /Length ${lengthRef}${dict} >>\nstream\n`), data, enc.encode("\nendstream")]) : streamObject;
  for (const s of streams) {
    const given = s && typeof s === "object" && !(s instanceof Uint8Array) ? s : { data: s };
    const raw = typeof given.data === "string" ? enc.encode(given.data) : given.data;
    const encode = given.encode || (pack ? (b) => new Uint8Array(deflateSync(b)) : (b) => b);
    const filter = given.filter ?? (pack ? " /Filter /FlateDecode" : "");
    add(contentsObject(`${filter ? " " + filter.trim() : ""}${given.dict ? " " + given.dict.trim() : ""}`, encode(raw)));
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

/** What the files `pdfHostileSet` reads show, where one is read. */
export const HOSTILE_SHOWN = {
  streamKeyword: "A PDF stream reads << /Length 42 >> stream before its data, and code writes in >> stream too.",
  filterRefs: "Eight thousand filters, each named by reference.",
  lengthRefs: "Eight thousand streams, each measured by reference.",
};

/**
 * The PDFs an outside review made to find where a count of a file's streams
 * made beside the PDF library differs from what the library does, each
 * { name, how, make() → bytes, shows }: `shows` the text of one that is
 * read, null for one that can only be refused. Page contents whose rows a
 * predictor makes as wide as the file says; contents unpacking to 200 MB of
 * operators that draw nothing, dressed as a picture, behind a comment that
 * looks like an encryption entry, and really encrypted (an empty password);
 * a filter chain of 8,000 references to an object defined 8,000 times; 8,000
 * streams whose length is such an object; and page contents stored unpacked
 * whose text shows a stream's dictionary and keyword.
 */
export function pdfHostileSet() {
  const enc = new TextEncoder();
  const rows = "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 268435455 >>";
  const picture = "/Type /XObject /Subtype /Image /Width 100 /Height 100";
  return [
    {
      name: "hostile-predictor.pdf",
      how: "two pages' contents of 2 bytes each, whose predictor makes a row of 256 MiB of each",
      make: () => makePdf({ pages: 2, streams: [0, 1].map((i) => ({ data: Uint8Array.from([2, i]), filter: rows })) }),
      shows: null,
    },
    {
      name: "hostile-encrypt-comment.pdf",
      how: "contents unpacking to 200 MB of operators that draw nothing, dressed as a picture, after a comment naming an encryption",
      make: () => concatBytes([makePdf({ streams: [{ data: nothingPacked(), encode: (b) => b, filter: "/Filter /FlateDecode", dict: picture }] }), enc.encode("%trailer << /Encrypt 9 0 R >>\n")]),
      shows: null,
    },
    {
      name: "hostile-encrypted.pdf",
      how: "the same contents encrypted, with an empty password",
      make: () => encryptedPdf(nothingPacked(), picture),
      shows: null,
    },
    {
      name: "hostile-filter-refs.pdf",
      how: "a filter chain of 8,000 references to an object defined 8,000 times",
      make: () => {
        const line = `BT /F1 12 Tf 72 700 Td (${HOSTILE_SHOWN.filterRefs}) Tj ET\n`;
        const filter = `/Filter [${"4 0 R ".repeat(8000).trim()}]`;
        const file = makePdf({ objects: ["/Identity"], streams: [{ data: line, encode: (b) => b, filter }] });
        return concatBytes([file, enc.encode("4 0 obj /Identity endobj\n".repeat(7999))]);
      },
      shows: HOSTILE_SHOWN.filterRefs,
    },
    {
      name: "hostile-length-refs.pdf",
      how: "8,000 streams of one page's contents whose length is an object defined 8,000 times",
      make: () => {
        const line = `BT /F1 12 Tf 72 700 Td (${HOSTILE_SHOWN.lengthRefs}) Tj ET\n`;
        const nothing = "q Q\n".padEnd(line.length - 1) + "\n";
        const streams = [line, ...Array(7999).fill(nothing)].map((data) => ({ data, encode: (b) => b, filter: "" }));
        const file = makePdf({ pages: 1, oneContents: true, objects: [String(line.length)], streams, lengthRef: "4 0 R" });
        return concatBytes([file, enc.encode(`4 0 obj ${line.length} endobj\n`.repeat(7999))]);
      },
      shows: HOSTILE_SHOWN.lengthRefs,
    },
    {
      name: "hostile-stream-keyword.pdf",
      how: "contents stored unpacked whose text shows a stream's dictionary and keyword",
      make: () => makePdf({ pack: false, streams: [`BT /F1 12 Tf 72 700 Td (${HOSTILE_SHOWN.streamKeyword}) Tj ET\n`] }),
      shows: HOSTILE_SHOWN.streamKeyword,
    },
  ];
}

// 200 MB of operators that draw nothing, packed once for all the files made of it.
let nothingBytes = null;
const nothingPacked = () => (nothingBytes ??= new Uint8Array(deflateSync(repeatedBytes("q Q\n", 200e6), { level: 9 })));

// RC4 over `data` with `key`.
function rc4(key, data) {
  const s = new Uint8Array(256).map((_, i) => i);
  for (let i = 0, j = 0; i < 256; i++) {
    j = (j + s[i] + key[i % key.length]) & 255;
    [s[i], s[j]] = [s[j], s[i]];
  }
  const out = new Uint8Array(data.length);
  for (let k = 0, i = 0, j = 0; k < data.length; k++) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    [s[i], s[j]] = [s[j], s[i]];
    out[k] = data[k] ^ s[(s[i] + s[j]) & 255];
  }
  return out;
}

/**
 * A one-page PDF encrypted by the standard handler (40-bit RC4) with empty
 * passwords, as a tool that only restricts printing writes it: its contents
 * `packed` (Flate data) with `dict` added to their dictionary.
 */
function encryptedPdf(packed, dict = "") {
  const enc = new TextEncoder();
  const md5 = (...parts) => new Uint8Array(createHash("md5").update(concatBytes(parts)).digest());
  const pad = Uint8Array.from([0x28, 0xbf, 0x4e, 0x5e, 0x4e, 0x75, 0x8a, 0x41, 0x64, 0x00, 0x4e, 0x56, 0xff, 0xfa, 0x01, 0x08, 0x2e, 0x2e, 0x00, 0xb6, 0xd0, 0x68, 0x3e, 0x80, 0x2f, 0x0c, 0xa9, 0xfe, 0x64, 0x53, 0x69, 0x7a]);
  const id = md5(enc.encode("penmoor hostile"));
  const owner = rc4(md5(pad).subarray(0, 5), pad);
  const p = -4;
  const pBytes = Uint8Array.from([p & 255, (p >> 8) & 255, (p >> 16) & 255, (p >> 24) & 255]);
  const key = md5(pad, owner, pBytes, id).subarray(0, 5);
  const user = rc4(key, pad);
  const hex = (b) => Buffer.from(b).toString("hex");
  const objectKey = (num) => md5(key, Uint8Array.from([num & 255, (num >> 8) & 255, (num >> 16) & 255, 0, 0])).subarray(0, 10);
  const data = rc4(objectKey(4), packed);
  const bodies = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
    concatBytes([enc.encode(`<< /Length ${data.length} /Filter /FlateDecode ${dict} >>\nstream\n`), data, enc.encode("\nendstream")]),
    `<< /Filter /Standard /V 1 /R 2 /O <${hex(owner)}> /U <${hex(user)}> /P ${p} >>`,
  ].map((b) => (typeof b === "string" ? enc.encode(b) : b));
  return fileOf(bodies, (offsets, at) => {
    const table = offsets.map((o) => String(o).padStart(10, "0") + " 00000 n \n").join("");
    return `xref\n0 ${offsets.length + 1}\n0000000000 65535 f \n${table}trailer\n<< /Size ${offsets.length + 1} /Root 1 0 R /Encrypt 5 0 R /ID [<${hex(id)}> <${hex(id)}>] >>\nstartxref\n${at}\n%%EOF\n`;
  });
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
