// The program's own Word (.docx) reader: the document's XML with its styles,
// automatic list numbering, tables and foot- and endnotes → an `Article`.
// Whoever calls it falls back to the Word converter's raw text when it fails,
// so its failures carry a short technical reason that is never shown.
import { unzipTextEntries, hasRawDeflate } from "./zip.js";
import { looksLikeHeading, NUMBERED_HEADING_RE, appendNotes } from "../shared/index.js";
import { formatListNumber } from "./list-numbers.js";
import { parseXml } from "./xml.js";
import { drain } from "../../foundation/page-turn.js";

/** The WordprocessingML main namespace of Office Open XML. */
export const DOCX_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
/** Bullet characters by list level modulo 3. */
export const BULLETS = ["\u2022", "\u25E6", "\u25AA"];
/** Elements whose content is not text. */
export const SKIP = new Set([
  "del", "delText", "instrText", "delInstrText", "fldData", "drawing", "pict", "object", "footnoteRef",
  "endnoteRef", "commentReference", "annotationRef", "rPr", "pPr", "sectPr", "sym", "softHyphen",
]);

const PARTS_RE = /^word\/(document|styles|numbering|footnotes|endnotes)\.xml$/;
const MAX_STYLE_CHAIN = 12;
const STYLE_OF_KIND = { title: "h1", heading: "h2", quote: "quote", body: "" };

// ---- XML helpers ------------------------------------------------------------------

const kids = (el) => (el ? el.kids : []);

function child(el, name) {
  if (!el) return null;
  for (const k of el.kids) if (k.local === name) return k;
  return null;
}

/** An attribute in the main namespace; a missing or empty one is null. */
function attr(el, name) {
  if (!el) return null;
  const v = el.attr(DOCX_NS, name);
  return v ? v : null;
}

const val = (el) => attr(el, "val");

function intOf(v) {
  if (v == null) return null;
  const n = parseInt(v, 10);
  return Number.isFinite(n) ? n : null;
}

/** An optional part: its root element, or null when it is missing or not well-formed. */
const rootOf = (text) => (text == null ? null : parseXml(text));

const squash = (s) => s.replace(/\s+/g, " ").trim();

// ---- styles and numbering -----------------------------------------------------------

function readStyles(root) {
  const styles = new Map();
  for (const s of kids(root)) {
    if (s.local !== "style") continue;
    const id = attr(s, "styleId");
    if (!id) continue;
    const pPr = child(s, "pPr");
    const numPr = child(pPr, "numPr");
    styles.set(id, {
      name: (val(child(s, "name")) || "").toLowerCase(),
      basedOn: val(child(s, "basedOn")),
      outline: intOf(val(child(pPr, "outlineLvl"))),
      numId: val(child(numPr, "numId")),
      ilvl: intOf(val(child(numPr, "ilvl"))),
    });
  }
  return styles;
}

function readNumbering(root) {
  const abstracts = new Map();
  const instances = new Map();
  for (const el of kids(root)) {
    if (el.local === "abstractNum") {
      const levels = new Map();
      for (const lvl of kids(el)) {
        if (lvl.local !== "lvl") continue;
        const ilvl = intOf(attr(lvl, "ilvl"));
        if (ilvl == null) continue;
        levels.set(ilvl, {
          fmt: val(child(lvl, "numFmt")) || "decimal",
          text: val(child(lvl, "lvlText")) || "",
          start: intOf(val(child(lvl, "start"))) ?? 1,
          suff: val(child(lvl, "suff")) || "tab",
        });
      }
      abstracts.set(attr(el, "abstractNumId"), levels);
    } else if (el.local === "num") {
      const overrides = [];
      for (const o of kids(el)) {
        if (o.local !== "lvlOverride") continue;
        const level = intOf(attr(o, "ilvl"));
        const start = intOf(val(child(o, "startOverride")));
        if (level != null && start != null) overrides.push([level, start]);
      }
      overrides.sort((a, b) => a[0] - b[0]);
      instances.set(attr(el, "numId"), { abs: val(child(el, "abstractNumId")), overrides });
    }
  }
  return { abstracts, instances };
}

function readNotes(root) {
  const byId = new Map();
  for (const el of kids(root)) {
    const id = attr(el, "id");
    if (id != null && (el.local === "footnote" || el.local === "endnote")) byId.set(id, el);
  }
  return byId;
}

// ---- the reader ----------------------------------------------------------------------

class DocxReader {
  constructor(styles, numbering, notes) {
    this.styles = styles;
    this.numbering = numbering;
    this.notes = notes; // { footnote: Map, endnote: Map }
    this.counters = new Map(); // abstract list id → counters by level
    this.usedInstances = new Set();
    this.noteTexts = [];
    this.paras = []; // { text, style, labelled }
  }

  styleChain(id) {
    const chain = [];
    let s = id ? this.styles.get(id) : null;
    while (s && chain.length < MAX_STYLE_CHAIN) {
      chain.push(s);
      s = s.basedOn ? this.styles.get(s.basedOn) : null;
    }
    return chain;
  }

  kindOf(chain, ownOutline) {
    if (chain.some((s) => s.name === "title")) return "title";
    if (chain.some((s) => s.name === "subtitle")) return "heading";
    const outline = ownOutline ?? chain.find((s) => s.outline != null)?.outline ?? null;
    if (chain.some((s) => /^(heading|标题)\s*\d$/.test(s.name)) || (outline != null && outline < 9)) return "heading";
    if (chain.some((s) => s.name.includes("quote") || s.name.includes("引用"))) return "quote";
    return "body";
  }

  listLabel(numId, ilvl) {
    const inst = this.numbering.instances.get(numId);
    if (!inst) return "";
    const levels = this.numbering.abstracts.get(inst.abs);
    const lvl = ilvl ?? 0;
    const level = levels && levels.get(lvl);
    if (!level) return "";
    let counters = this.counters.get(inst.abs);
    if (!counters) this.counters.set(inst.abs, (counters = []));
    if (!this.usedInstances.has(numId)) {
      this.usedInstances.add(numId);
      for (const [at, start] of inst.overrides) {
        counters[at] = start - 1;
        counters.length = at + 1;
      }
    }
    for (let d = 0; d <= lvl; d++) {
      if (counters[d] != null) continue;
      const def = levels.get(d);
      counters[d] = (def && def.start ? def.start : 1) - 1;
    }
    counters[lvl] += 1;
    counters.length = lvl + 1;
    if (level.fmt === "bullet") return BULLETS[lvl % 3] + " ";
    if (level.fmt === "none" || !level.text) return "";
    const label = level.text.replace(/%(\d)/g, (m, d) => {
      const at = Number(d) - 1;
      const def = levels.get(at);
      return formatListNumber(counters[at] ?? 1, def ? def.fmt : "decimal");
    });
    return label + (level.suff === "nothing" ? "" : " ");
  }

  noteReference(el, kind) {
    const noteEl = this.notes[kind].get(attr(el, "id"));
    let text = "";
    if (noteEl) {
      const pieces = kids(noteEl)
        .filter((p) => p.local === "p")
        .map((p) => squash(this.textOf(p, true)))
        .filter(Boolean);
      text = pieces.join(" ");
    }
    this.noteTexts.push(text);
    return `[${this.noteTexts.length}]`;
  }

  /** The text of an element's children; inside a note, further note references give nothing. */
  textOf(el, inNote = false) {
    let out = "";
    for (const c of kids(el)) {
      const n = c.local;
      if (SKIP.has(n)) continue;
      if (n === "t") out += c.text;
      else if (n === "tab" || n === "ptab") out += "\t";
      else if (n === "br" || n === "cr") out += attr(c, "type") === "page" ? "" : "\n";
      else if (n === "noBreakHyphen") out += "-";
      else if (n === "footnoteReference" || n === "endnoteReference") {
        if (!inNote) out += this.noteReference(c, n === "footnoteReference" ? "footnote" : "endnote");
      } else out += this.textOf(c, inNote);
    }
    return out;
  }

  addParagraph(p) {
    const pPr = child(p, "pPr");
    const chain = this.styleChain(val(child(pPr, "pStyle")));
    const kind = this.kindOf(chain, intOf(val(child(pPr, "outlineLvl"))));
    const numPr = child(pPr, "numPr");
    let numId = val(child(numPr, "numId"));
    let ilvl = intOf(val(child(numPr, "ilvl")));
    if (numId == null) {
      const withList = chain.find((s) => s.numId != null);
      if (withList) {
        numId = withList.numId;
        ilvl = ilvl ?? withList.ilvl;
      }
    }
    const text = this.textOf(p);
    if (!text.trim()) return;
    const label = numId != null && numId !== "0" ? this.listLabel(numId, ilvl) : "";
    const style = STYLE_OF_KIND[kind];
    for (const piece of (label + text.replace(/^\s+/, "")).split("\n")) {
      const t = piece.replace(/\t/g, " ").replace(/ {2,}/g, " ").trim();
      if (t) this.paras.push({ text: t, style, labelled: !!label });
    }
  }

  /** The `name` children of a table or row, found also inside content controls and custom XML. */
  partsOf(el, name) {
    const found = [];
    for (const c of kids(el)) {
      if (c.local === name) found.push(c);
      else if (c.local === "sdt") found.push(...this.partsOf(child(c, "sdtContent"), name));
      else if (c.local === "customXml") found.push(...this.partsOf(c, name));
    }
    return found;
  }

  cellText(el) {
    const pieces = [];
    for (const c of kids(el)) {
      let t = "";
      if (c.local === "p") t = this.textOf(c);
      else if (c.local === "tbl") t = this.partsOf(c, "tr").map((r) => this.rowText(r)).join(" ");
      else if (c.local === "sdt") t = this.cellText(child(c, "sdtContent"));
      t = squash(t);
      if (t) pieces.push(t);
    }
    return pieces.join(" ");
  }

  rowText(row) {
    return this.partsOf(row, "tc")
      .map((c) => this.cellText(c))
      .filter(Boolean)
      .join(" | ");
  }

  walk(el) {
    for (const c of kids(el)) {
      const n = c.local;
      if (n === "p") this.addParagraph(c);
      else if (n === "tbl") {
        for (const row of this.partsOf(c, "tr")) {
          const t = this.rowText(row);
          if (t) this.paras.push({ text: t, style: "", labelled: false });
        }
      } else if (n === "sdt") this.walk(child(c, "sdtContent"));
      else if (n === "customXml" || n === "smartTag") this.walk(c);
    }
  }
}

/** The Word document's parts (XML texts by name: document, styles, numbering, footnotes, endnotes) → `Article`. */
export function docxPartsToArticle(parts) {
  if (parts.document == null) throw new Error("word/document.xml is missing");
  const doc = parseXml(parts.document);
  if (!doc) throw new Error("word/document.xml is not well-formed XML");
  const reader = new DocxReader(readStyles(rootOf(parts.styles)), readNumbering(rootOf(parts.numbering)), {
    footnote: readNotes(rootOf(parts.footnotes)),
    endnote: readNotes(rootOf(parts.endnotes)),
  });
  reader.walk(child(doc, "body"));

  const paras = reader.paras;
  if (!paras.some((p) => p.style)) {
    const guessed = guessTextStyles(paras.map((p) => p.text));
    paras.forEach((p, i) => {
      p.style = p.labelled ? "" : guessed[i];
    });
  } else if (paras.length && paras[0].style === "h2" && !paras.some((p) => p.style === "h1")) {
    paras[0].style = "h1";
  }
  const titlePara = paras.find((p) => p.style === "h1");
  const article = { paras: paras.map((p) => p.text), styles: paras.map((p) => p.style), title: titlePara ? titlePara.text : "" };

  const notes = [];
  reader.noteTexts.forEach((t, i) => {
    if (t) notes.push(`[${i + 1}] ${t}`);
  });
  return appendNotes(article, notes);
}

/** A .docx file's bytes → `Article`. */
export async function docxToArticle(bytes) {
  if (!hasRawDeflate()) throw new Error("raw-deflate decompression is not available");
  const entries = await unzipTextEntries(bytes, (name) => PARTS_RE.test(name));
  return docxPartsToArticle({
    document: entries.get("word/document.xml"),
    styles: entries.get("word/styles.xml"),
    numbering: entries.get("word/numbering.xml"),
    footnotes: entries.get("word/footnotes.xml"),
    endnotes: entries.get("word/endnotes.xml"),
  });
}

/** The styles guessed for plain paragraphs: "h1", "h2" or "" (body) for each. */
export function guessTextStyles(paras) {
  return drain(guessTextStylesSteps(paras));
}

// How many paragraphs are looked at between two chances for the page to draw.
const STYLES_PER_SLICE = 2000;

/** `guessTextStyles` as a generator that yields between slices of paragraphs and returns the styles. */
export function* guessTextStylesSteps(paras) {
  const list = paras || [];
  // each paragraph trimmed as it is reached (a first pass over all of them, before the first slice ends, held the page)
  const at = (i) => String(list[i] == null ? "" : list[i]).trim();
  const styles = new Array(list.length);
  for (let i = 0; i < list.length; i++) {
    if (i % STYLES_PER_SLICE === STYLES_PER_SLICE - 1) yield;
    const t = at(i);
    if (looksLikeHeading(t)) styles[i] = i === 0 && !NUMBERED_HEADING_RE.test(t) ? "h1" : "h2";
    else if (
      i === 0 &&
      t &&
      list.length > 2 &&
      t.length <= 60 &&
      !/[。！？!?；;，,:：.]$/.test(t) &&
      at(1).length > t.length
    )
      styles[i] = "h1";
    else styles[i] = "";
  }
  return styles;
}
