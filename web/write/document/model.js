// The Write-mode document as data: its store keys, its plain text and shown
// title, the filter every section HTML from outside the editor passes, the
// one-page view of old split blank documents, and how the document index is
// merged before it is written. No React and no page DOM: HTML is only ever
// parsed in an inert document made for parsing, where nothing runs or loads.
import { L, tr } from "../../foundation/lang.js";
import { TEMPLATES } from "./templates.js";

export const DOC_KEY_PREFIX = "shared-document-v5:";
export const DOC_INDEX_KEY = "shared-document-index-v5";
/** Holds the open document's id as bare text, not JSON. */
export const CURRENT_DOC_ID_KEY = "shared-current-doc-id-v5";
export const CHAT_KEY_PREFIX = "shared-chat-log-v5:";
export { AI_MEMORY_KEY } from "../../ai/memory.js";

export const docKeyFor = (docId) => DOC_KEY_PREFIX + docId;
/** The chat log's key; with no document open the log is the "legacy" one. */
export const chatKeyFor = (docId) => CHAT_KEY_PREFIX + (docId ? docId : "legacy");

// ---- parsing -----------------------------------------------------------------------

/** The body of `html` parsed in an inert document (nothing in it runs or loads). */
export function parseInert(html) {
  return new DOMParser().parseFromString(String(html ?? ""), "text/html").body;
}

let scratchDoc = null;

/**
 * Reads `html` parsed in one element of an inert document made once and
 * reused (a document of its own for every small piece costs more than the
 * reading): `read(element)` must keep no node, as the next call empties it.
 */
export function readInert(html, read) {
  if (!scratchDoc) scratchDoc = document.implementation.createHTMLDocument("");
  const el = scratchDoc.body;
  el.innerHTML = String(html ?? "");
  try {
    return read(el);
  } finally {
    el.textContent = "";
  }
}

const CLOSE_BLOCK_RE = /<\/(p|div|h[1-6]|li)>/gi;
const BR_RE = /<br\s*\/?>/gi;

/** `html` with its block ends and line breaks as "\n", for its plain text. */
const markLines = (html) => String(html).replace(CLOSE_BLOCK_RE, "\n").replace(BR_RE, "\n");

/** The plain text of section HTML, its block ends and line breaks as "\n". */
export function stripHtmlToText(html) {
  if (!html) return "";
  return parseInert(markLines(html)).textContent || "";
}

/** `stripHtmlToText` of a small piece of HTML, read in the reused inert document. */
export function pieceText(html) {
  if (!html) return "";
  return readInert(markLines(html), (el) => el.textContent || "");
}

// Plain text is asked for on every keystroke (titles, contents dots); a small
// memo keeps a long section from being parsed again while it has not changed.
const plainMemo = new Map();
const PLAIN_MEMO_MAX = 400;

/** `stripHtmlToText`, remembered for the texts seen last. */
export function plainTextOf(html) {
  const key = String(html ?? "");
  if (!key) return "";
  let text = plainMemo.get(key);
  if (text === undefined) {
    text = stripHtmlToText(key);
    if (plainMemo.size >= PLAIN_MEMO_MAX) plainMemo.delete(plainMemo.keys().next().value);
  } else {
    plainMemo.delete(key); // kept as the most recently used, so unchanged sections stay remembered
  }
  plainMemo.set(key, text);
  return text;
}

/**
 * Remembers `text` as `plainTextOf(html)`, for a long HTML whose plain text
 * was gathered a piece at a time (`stripHtmlToText` of each piece, cut where
 * a top-level block ends), so that asking for it costs no parse of the whole.
 */
export function keepPlainText(html, text) {
  const key = String(html ?? "");
  if (!key) return;
  plainMemo.delete(key);
  if (plainMemo.size >= PLAIN_MEMO_MAX) plainMemo.delete(plainMemo.keys().next().value);
  plainMemo.set(key, String(text));
}

/** The trimmed plain text of HTML: how two versions of a section are compared. */
export const htmlTextContent = (html) => plainTextOf(html).trim();

// ---- the shown title ---------------------------------------------------------------------

/** The title shown for a document in the header, the document list and exports. */
export function deriveDocTitle(doc) {
  if (!doc) return L("Untitled", "未命名");
  if (typeof doc.customTitle === "string" && doc.customTitle.trim()) return doc.customTitle.trim().slice(0, 80);
  for (const s of doc.sections || []) {
    const line = plainTextOf(s && s.text)
      .split("\n")
      .find((l) => l.trim());
    if (line) return line.trim().slice(0, 60);
  }
  const tpl = TEMPLATES[doc.templateId];
  return tpl ? tr(tpl.label) + L(" (empty)", "（空）") : L("Untitled", "未命名");
}

// ---- the section filter --------------------------------------------------------------------

const KEPT_TAGS = new Set(["P", "STRONG", "B", "EM", "I", "UL", "OL", "LI", "H3", "BR"]);
const OTHER_HEADINGS = new Set(["H1", "H2", "H4", "H5", "H6"]);
/** What a DIV may not hold to count as one line (a P). */
export const DIV_BLOCKS = "p,div,h1,h2,h3,h4,ul,ol,table,blockquote";

function rebuildInto(from, into, doc) {
  for (const node of from.childNodes) {
    if (node.nodeType === 3) {
      into.appendChild(doc.createTextNode(node.data));
    } else if (node.nodeType === 1) {
      const tag = node.tagName;
      let as = null;
      if (KEPT_TAGS.has(tag)) as = tag;
      else if (OTHER_HEADINGS.has(tag)) as = "H3";
      else if (tag === "DIV" && !node.querySelector(DIV_BLOCKS)) as = "P";
      if (as) {
        const el = doc.createElement(as);
        rebuildInto(node, el, doc);
        into.appendChild(el);
      } else {
        rebuildInto(node, into, doc); // the element gives way to what it holds
      }
    }
    // comments and every other kind of node are dropped
  }
}

/**
 * Section HTML reduced to the editor's tags, each rebuilt as a fresh element
 * without attributes, so nothing of the source's markup survives but the
 * structure and the text.
 */
export function cleanSectionHtml(html) {
  if (!html) return "";
  const body = parseInert(html);
  const doc = body.ownerDocument;
  const out = doc.createElement("div");
  rebuildInto(body, out, doc);
  return out.innerHTML;
}

/** The document with every section's HTML filtered. */
export function cleanDocSections(doc) {
  return { ...doc, sections: (doc.sections || []).map((s) => ({ ...s, text: cleanSectionHtml(s.text) })) };
}

// ---- one page ---------------------------------------------------------------------------------

const KEPT_BLOCK_RE = /^(P|DIV|H[1-9]|UL|OL|BLOCKQUOTE|TABLE)$/;

function sectionBlocks(html) {
  const body = parseInert(html);
  const doc = body.ownerDocument;
  const blocks = [];
  let open = null;
  for (const node of [...body.childNodes]) {
    if (node.nodeType === 1 && node.tagName === "DIV" && node.attributes.length === 0 && !node.querySelector(DIV_BLOCKS)) {
      const p = doc.createElement("p");
      p.innerHTML = node.innerHTML;
      blocks.push(p.outerHTML);
      open = null;
    } else if (node.nodeType === 1 && KEPT_BLOCK_RE.test(node.tagName)) {
      blocks.push(node.outerHTML);
      open = null;
    } else if (node.nodeType === 3 || node.nodeType === 1) {
      if (!open && node.nodeType === 3 && !node.data.trim()) continue;
      if (!open) {
        open = doc.createElement("p");
        blocks.push(open);
      }
      open.appendChild(node);
    }
  }
  return blocks.map((b) => (typeof b === "string" ? b : b.outerHTML)).join("");
}

/**
 * An untitled blank document of several sections (an earlier way of splitting
 * a blank page) as the one page it was meant to be, every word kept; any other
 * document unchanged. Only shown: it is stored at the next save.
 */
export function asOnePage(doc) {
  const secs = (doc && doc.sections) || [];
  if (!doc || doc.templateId !== "blank" || secs.length < 2) return doc;
  if (secs.some((s) => typeof s.title === "string" && s.title.trim())) return doc;
  const text = secs
    .filter((s) => plainTextOf(s.text).trim())
    .map((s) => sectionBlocks(s.text))
    .join("");
  return { ...doc, sections: [{ id: secs[0].id, title: secs[0].title, hint: "", text }] };
}

// ---- stored forms ----------------------------------------------------------------------------

/**
 * The `StoredDocument` in a stored text: { doc, version }, or null when the
 * text holds no document. Throws on text that is not JSON.
 */
export function parseStoredDocument(text) {
  const rec = JSON.parse(text);
  if (!rec || typeof rec !== "object" || !rec.doc || !Array.isArray(rec.doc.sections)) return null;
  const version = Number.isFinite(rec.version) ? rec.version : 0;
  return { doc: rec.doc, version };
}

/** The index entries of a stored index value (absent: none). Throws when it is not a list. */
export function indexEntriesOf(value) {
  if (value === null || value === undefined) return [];
  if (!Array.isArray(value)) throw new Error(L("The document list is damaged.", "文档列表已损坏。"));
  return value.filter((x) => x && typeof x === "object" && typeof x.docId === "string");
}

/**
 * The index to write: the stored entries, with this copy's changes laid over
 * them. `first` (this save's entry) goes first; `own` are the entries this
 * copy saved (kept when another writer dropped them); `deleted` the ids this
 * copy deleted. Newest first after `first`. Never loses a stored entry this
 * copy did not delete.
 */
export function mergeIndex(stored, { first = null, own = [], deleted = new Set() } = {}) {
  const byId = new Map();
  for (const x of stored) if (!deleted.has(x.docId) && !byId.has(x.docId)) byId.set(x.docId, x);
  for (const x of own) {
    if (deleted.has(x.docId)) continue;
    const was = byId.get(x.docId);
    if (!was || !(was.updatedAt >= x.updatedAt)) byId.set(x.docId, x);
  }
  if (first) byId.delete(first.docId);
  const rest = [...byId.values()].sort((a, b) => (b.updatedAt || 0) - (a.updatedAt || 0));
  return first && !deleted.has(first.docId) ? [first, ...rest] : rest;
}

/** The index entry of a document saved now. */
export function indexEntryFor(doc, now = Date.now()) {
  return { docId: doc.docId, title: deriveDocTitle(doc), updatedAt: now };
}
