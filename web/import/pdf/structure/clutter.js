// What a web page printed to PDF drags along: link bars, breadcrumbs, address
// lines, bracketed navigation links and the footer menu glued to the end of
// the text. Each paragraph (split at blank lines) is cleaned on its own. An
// address that stands inside a sentence, alone on its line, or after a label
// ("URL: https://…", as a bibliography's entries and a table of facts give
// one) is part of what the text says and stays: the address a browser prints
// at a page's edge is furniture, told by its place (the zones stage).
import { URL_RE } from "../addresses.js";

/** The labels of navigation links. */
export const NAV_LABELS = new Set([
  "home", "back", "top", "back to top", "help", "feedback", "donate", "search", "new search",
  "advanced search", "context", "no context", "print", "printable pdf version", "printable rtf version",
  "printer friendly", "email", "share", "contact", "contact us", "about", "about us", "privacy",
  "databases", "world law", "multidatabase search",
]);

/** Words found only in a web site's footer menu. */
export const SITE_FOOTER_RE =
  /\b(copyright|disclaimers?|privacy|cookies?|feedback|donate|terms of (use|service)|accessibility|sitemap|contact us)\b/i;

/** Page counters a printed page sets beside its address ("1/3"). */
const COUNTER_RE = /\b\d+\s*\/\s*\d+\b/g;
const HAS_COUNTER_RE = /\b\d+\s*\/\s*\d+\b/;
const CRUMB_SEP_RE = /\s>>\s|\s»\s/g;
/** A breadcrumb's steps are a few words each, all but the page it ends on. */
const CRUMB_STEP_WORDS = 6;
const CITE_AS_RE = /\bCite as\s*[:：]/i;
const SINGLE_LINK_RE = /\[((?:[^\[\]]|\[[^\[\]]*\]){1,80})\]/g;
const PURCHASE_RE = /^(buy|view|download|order)\b.*\b(report|summary|pdf|rtf|version)\b/;
const FOOTER_SPLIT_RE = /\s[|｜]\s/;
const ONLY_PUNCTUATION_RE = /^[\s\p{P}\p{S}]*$/u;
// Every step needs one of these; most paragraphs hold none and pass untouched.
const MAY_HOLD_CLUTTER_RE = /[\[\]|｜»>\t]| {2}|https?:\/\/|www\./i;

function isNavLabel(inner) {
  const s = inner.trim().toLowerCase().replace(/\s+/g, " ");
  return NAV_LABELS.has(s) || PURCHASE_RE.test(s);
}

/**
 * Whether the paragraph is nothing but two or more top-level [bracketed]
 * groups, each naming a link in words, and separators. Brackets holding no
 * word ("[,1] [,2]", a matrix's column heads in a listing) are no links.
 */
function isLinkBar(p) {
  let depth = 0;
  let groups = 0;
  let outside = "";
  let inside = "";
  let named = true;
  for (const ch of p) {
    if (ch === "[") depth++;
    else if (ch === "]") {
      if (depth === 0) outside += ch;
      else if (--depth === 0) {
        groups++;
        if (!/\p{L}/u.test(inside)) named = false;
        inside = "";
      }
    } else if (depth === 0) outside += ch;
    else inside += ch;
  }
  return groups >= 2 && named && /^[\s|·•,，]*$/.test(outside);
}

/**
 * Whether the paragraph is a breadcrumb trail ("Courts » Court of Appeal »
 * 2021 » …"): two separators or more, each step before the last a few words.
 * A long text that holds the sign in passing ("Common » Base Template
 * Reference" in a manual's contents run on for pages) is no trail.
 */
function isBreadcrumb(p) {
  const steps = p.split(CRUMB_SEP_RE);
  return steps.length >= 3 && steps.slice(0, -1).every((s) => s.trim().split(/\s+/).length <= CRUMB_STEP_WORDS);
}

/** The first piece of a footer menu, kept up to and including its last sentence end. */
function beforeFooter(first) {
  const s = first + " "; // a piece that ends with its full stop ends a sentence too
  const at = Math.max(s.lastIndexOf(". "), s.lastIndexOf("。"), s.lastIndexOf("? "), s.lastIndexOf("! "));
  return at < 0 ? "" : s.slice(0, at + 1).trim();
}

function cleanParagraph(original) {
  if (!MAY_HOLD_CLUTTER_RE.test(original)) return original;
  let p = original;
  // A printed page's address line (addresses beside its page counter) goes whole. An
  // address alone, or inside a sentence, is part of the text and stays.
  const bare = p.replace(URL_RE, "");
  if (bare !== p && HAS_COUNTER_RE.test(bare) && ONLY_PUNCTUATION_RE.test(bare.replace(COUNTER_RE, ""))) p = "";
  if (isBreadcrumb(p)) {
    const at = p.search(CITE_AS_RE);
    p = at >= 0 ? p.slice(at) : "";
  }
  if (isLinkBar(p)) p = "";
  p = p.replace(SINGLE_LINK_RE, (m, inner) => (isNavLabel(inner) ? "" : m));
  const pieces = p.split(FOOTER_SPLIT_RE);
  if (
    pieces.length >= 4 &&
    pieces.slice(1).every((x) => x.trim().split(/\s+/).filter(Boolean).length <= 5) &&
    SITE_FOOTER_RE.test(pieces.join(" "))
  ) {
    p = beforeFooter(pieces[0]);
  }
  return p.replace(/[ \t]{2,}/g, " ").trim();
}

/** `{ text, removed }`: the text without web-page clutter, and how many paragraphs were dropped or changed. */
export function cleanWebClutter(text) {
  const kept = [];
  let removed = 0;
  const all = String(text == null ? "" : text);
  // A block of a PDF page is one paragraph, without a line break to split at.
  for (const raw of all.includes("\n") ? all.split(/\n[ \t]*\n/) : [all]) {
    const original = raw.trim();
    if (!original) continue;
    const p = cleanParagraph(original);
    const changed = p !== original;
    if (changed) removed++;
    if (!p || (changed && ONLY_PUNCTUATION_RE.test(p))) continue;
    kept.push(p);
  }
  return { text: kept.join("\n\n"), removed };
}
