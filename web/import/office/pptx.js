// PowerPoint (.pptx): the slides' text in the order they are shown, each slide
// labelled with its place in that order.
import { L } from "../../foundation/lang.js";
import { unzipTextEntries, decodeXmlText, hasRawDeflate } from "./zip.js";
import { importFailure } from "../shared/index.js";

const PRESENTATION = "ppt/presentation.xml";
const PRESENTATION_RELS = "ppt/_rels/presentation.xml.rels";
const SLIDE_RE = /^ppt\/slides\/slide(\d+)\.xml$/;
const RUN_RE = /<a:t(?:\s[^>]*)?>([^<]*)<\/a:t>/g;

function attrOf(tag, name) {
  const m = new RegExp(`\\s${name.replace(":", "\\:")}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`).exec(tag);
  return m ? decodeXmlText(m[1] ?? m[2]) : null;
}

/** Slide parts in show order: the presentation's slide list through its relationships, else by number. */
function showOrder(entries) {
  const rels = new Map();
  for (const [tag] of (entries.get(PRESENTATION_RELS) || "").matchAll(/<Relationship\b[^>]*>/g)) {
    const id = attrOf(tag, "Id");
    const target = attrOf(tag, "Target");
    if (id && target) rels.set(id, "ppt/" + target.replace(/^\/?(?:ppt\/)?/, ""));
  }
  const order = [];
  for (const [tag] of (entries.get(PRESENTATION) || "").matchAll(/<p:sldId\b[^>]*>/g)) {
    const part = rels.get(attrOf(tag, "r:id"));
    if (part && SLIDE_RE.test(part) && entries.has(part)) order.push(part);
  }
  if (order.length) return order;
  return [...entries.keys()]
    .filter((name) => SLIDE_RE.test(name))
    .sort((a, b) => Number(SLIDE_RE.exec(a)[1]) - Number(SLIDE_RE.exec(b)[1]));
}

/** One slide's XML → its text paragraphs, empty ones left out. */
export function slideLines(xml) {
  const lines = [];
  for (const piece of String(xml).split("</a:p>")) {
    let runs = "";
    for (const m of piece.matchAll(RUN_RE)) runs += m[1];
    const text = decodeXmlText(runs).trim();
    if (text) lines.push(text);
  }
  return lines;
}

/** A .pptx file → its slides' text, "Slide n" / "第 n 页" above each, slides separated by blank lines. */
export async function pptxToText(file) {
  if (!hasRawDeflate()) throw importFailure("noDeflate");
  const bytes = new Uint8Array(await file.arrayBuffer());
  const entries = await unzipTextEntries(
    bytes,
    (name) => name === PRESENTATION || name === PRESENTATION_RELS || SLIDE_RE.test(name),
  );
  const slides = [];
  showOrder(entries).forEach((part, i) => {
    const lines = slideLines(entries.get(part));
    if (lines.length) slides.push(L(`Slide ${i + 1}`, `第 ${i + 1} 页`) + "\n" + lines.join("\n"));
  });
  return slides.join("\n\n");
}
