// A small, strict reader of the XML parts inside Office files. It builds a
// light tree of elements (local name, namespace, attributes read on demand,
// child elements, text) several times faster than a full DOM, and refuses
// what is not well-formed XML: mismatched or unclosed tags, stray markup, an
// undeclared prefix, an unknown entity. A document type declaration is
// refused too (Office parts never carry one), so no entity is ever expanded.
// Elements nested deeper than any document nests them, or more of them than a
// real document holds, stop the reading with an importer's reason, so no part
// can exhaust the stack or the memory of whoever walks the tree.
import { importFailure } from "../shared/index.js";

/** Elements may nest this deep (real Office parts stay far below, nested tables included). */
export const MAX_XML_DEPTH = 400;
/** A part of more elements than this is refused as too large. */
export const MAX_XML_ELEMENTS = 1500000;

const XML_NS = "http://www.w3.org/XML/1998/namespace";
const ROOT_SCOPE = Object.freeze(Object.assign(Object.create(null), { xml: XML_NS }));

// After "<": an end tag, a start or empty tag, a comment, a processing instruction, CDATA, a doctype.
const TOKEN_RE =
  /<(?:(\/)([^\s/>]+)\s*>|([^\s/>!?]+)((?:\s+[^\s=/>]+\s*=\s*(?:"[^"<]*"|'[^'<]*'))*)\s*(\/?)>|!--[\s\S]*?-->|\?[\s\S]*?\?>|!\[CDATA\[([\s\S]*?)\]\]>|(!DOCTYPE))/y;
const ATTR_RE = /([^\s=/>]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
const NAME_RE = /^[\p{L}_][\p{L}\p{N}_.\-]*(?::[\p{L}_][\p{L}\p{N}_.\-]*)?$/u;
const BAD_AMP_RE = /&(?!(?:lt|gt|amp|quot|apos|#\d+|#x[0-9a-fA-F]+);)/;
const ENTITY_RE = /&(?:(lt|gt|amp|quot|apos)|#(\d+)|#x([0-9a-fA-F]+));/g;
const NAMED = { lt: "<", gt: ">", amp: "&", quot: '"', apos: "'" };

class NotWellFormed extends Error {}

function decode(raw) {
  if (raw.indexOf("&") < 0) return raw;
  return raw.replace(ENTITY_RE, (m, named, dec, hex) => {
    if (named) return NAMED[named];
    const cp = dec ? parseInt(dec, 10) : parseInt(hex, 16);
    try {
      return String.fromCodePoint(cp);
    } catch {
      return m; // past the last code point: left as written
    }
  });
}

function splitName(qname) {
  const at = qname.indexOf(":");
  return at < 0 ? ["", qname] : [qname.slice(0, at), qname.slice(at + 1)];
}

/** One element: its local name, namespace, child elements and text. */
class XmlElement {
  constructor(qname, local, ns, rawAttrs, scope) {
    this.qname = qname;
    this.local = local;
    this.ns = ns;
    this.kids = [];
    this.raw = ""; // its own text, as written
    this.rawAttrs = rawAttrs;
    this.scope = scope;
    this.attrs = null;
  }

  /** The value of the attribute `local` in namespace `ns` ("" for none); null when absent. */
  attr(ns, local) {
    if (!this.attrs) {
      this.attrs = new Map();
      for (const m of this.rawAttrs.matchAll(ATTR_RE)) {
        const [prefix, name] = splitName(m[1]);
        if (prefix === "xmlns" || (!prefix && name === "xmlns")) continue;
        const uri = prefix ? this.scope[prefix] : "";
        this.attrs.set(`${uri}|${name}`, decode(m[2] ?? m[3]));
      }
    }
    const v = this.attrs.get(`${ns || ""}|${local}`);
    return v === undefined ? null : v;
  }

  /** The element's own text (the text of its child elements is not included). */
  get text() {
    return decode(this.raw);
  }
}

/** The XML text → its root element, or null when the text is not well-formed XML. */
export function parseXml(text) {
  try {
    return parse(String(text));
  } catch (err) {
    if (err instanceof NotWellFormed) return null;
    throw err;
  }
}

function parse(src) {
  let root = null;
  let elements = 0;
  const stack = [];
  let pos = 0;
  const addText = (seg) => {
    if (!seg) return;
    if (BAD_AMP_RE.test(seg)) throw new NotWellFormed("bad entity");
    const top = stack[stack.length - 1];
    if (top) top.raw += seg;
    else if (seg.trim()) throw new NotWellFormed("text outside the root");
  };
  for (;;) {
    const lt = src.indexOf("<", pos);
    addText(lt < 0 ? src.slice(pos) : src.slice(pos, lt));
    if (lt < 0) break;
    TOKEN_RE.lastIndex = lt;
    const m = TOKEN_RE.exec(src);
    if (!m) throw new NotWellFormed("stray markup");
    pos = TOKEN_RE.lastIndex;
    if (m[7]) throw new NotWellFormed("document type declaration");
    if (m[1]) {
      const top = stack.pop();
      if (!top || top.qname !== m[2]) throw new NotWellFormed("mismatched end tag");
      continue;
    }
    if (m[6] !== undefined) {
      const top = stack[stack.length - 1];
      if (!top) throw new NotWellFormed("text outside the root");
      top.raw += m[6].replace(/&/g, "&amp;");
      continue;
    }
    if (!m[3]) continue; // comment or processing instruction
    const qname = m[3];
    if (!NAME_RE.test(qname)) throw new NotWellFormed("bad name");
    const rawAttrs = m[4];
    const parent = stack[stack.length - 1];
    if (!parent && root) throw new NotWellFormed("a second root");
    let scope = parent ? parent.scope : ROOT_SCOPE;
    if (rawAttrs.includes("xmlns")) {
      for (const a of rawAttrs.matchAll(ATTR_RE)) {
        const [prefix, name] = splitName(a[1]);
        if (prefix === "xmlns" || (!prefix && name === "xmlns")) {
          if (scope === (parent ? parent.scope : ROOT_SCOPE)) scope = Object.create(scope);
          scope[prefix ? name : ""] = decode(a[2] ?? a[3]);
        }
      }
    }
    if (rawAttrs && BAD_AMP_RE.test(rawAttrs)) throw new NotWellFormed("bad entity");
    const [prefix, local] = splitName(qname);
    const ns = prefix ? scope[prefix] : scope[""] || "";
    if (ns === undefined) throw new NotWellFormed("undeclared prefix");
    if (++elements > MAX_XML_ELEMENTS) throw importFailure("tooLarge");
    const el = new XmlElement(qname, local, ns, rawAttrs, scope);
    if (parent) parent.kids.push(el);
    else root = el;
    if (!m[5]) {
      if (stack.length >= MAX_XML_DEPTH) throw importFailure("damaged");
      stack.push(el);
    }
  }
  if (stack.length || !root) throw new NotWellFormed("unclosed element");
  return root;
}
