// HTML → plain text. The markup is parsed only in an inert document made for
// parsing: nothing in it runs or loads. Markup nested past any real page's
// depth (thousands of unclosed elements make the browser's parser work for
// minutes) is never handed to the parser: its tags are dropped instead, which
// keeps the text and its paragraph breaks.

const SCRIPT_STYLE_OPEN_RE = /<(script|style)/gi;
const BLOCK_END_RE = /<\/(p|div|h[1-6]|li|tr|section|article|blockquote|pre)>|<br\s*\/?>/gi;
// A tag as the scan sees it: it never reaches past the next "<", so the scan stays linear.
const TAG_RE = /<(\/?)([A-Za-z][A-Za-z0-9-]*)[^<>]*?(\/?)>/g;

/** Deeper nesting than this is taken as pathological and flattened before parsing. */
export const MAX_HTML_DEPTH = 256;

// Elements that hold nothing, and those whose end tag may be left out (the
// parser closes them by itself): neither makes the nesting deeper.
const NO_DEPTH = new Set(
  ("area base br col embed hr img input link meta source track wbr param keygen " +
    "p li dt dd tr td th thead tbody tfoot option optgroup rb rt rp caption colgroup html head body").split(" "),
);

/** The deepest nesting of elements in `html`, counted without parsing; stops counting past `limit`. */
export function htmlNestingDepth(html, limit = Infinity) {
  let depth = 0;
  let deepest = 0;
  TAG_RE.lastIndex = 0;
  for (let m; (m = TAG_RE.exec(html)); ) {
    const name = m[2].toLowerCase();
    if (NO_DEPTH.has(name) || m[3]) continue;
    if (m[1]) depth = Math.max(0, depth - 1);
    else if (++depth > deepest) {
      deepest = depth;
      if (deepest > limit) return deepest;
    }
  }
  return deepest;
}

/**
 * Every script and style element removed with its content ("<script" up to
 * the next "</script>", any case), in one pass: an opening without a close
 * stops the search for that element, where a lazy pattern would scan to the
 * end once for every opening.
 */
function dropScriptsAndStyles(html) {
  const closed = { script: true, style: true };
  let out = "";
  let from = 0;
  SCRIPT_STYLE_OPEN_RE.lastIndex = 0;
  for (let m; (m = SCRIPT_STYLE_OPEN_RE.exec(html)); ) {
    const name = m[1].toLowerCase();
    if (!closed[name]) continue;
    const close = new RegExp(`</${name}>`, "gi");
    close.lastIndex = m.index + m[0].length;
    const end = close.exec(html);
    if (!end) {
      closed[name] = false;
      continue;
    }
    out += html.slice(from, m.index);
    from = end.index + end[0].length;
    SCRIPT_STYLE_OPEN_RE.lastIndex = from;
  }
  return out + html.slice(from);
}

function textOfParsed(html) {
  const doc = new DOMParser().parseFromString(html, "text/html");
  return doc.body ? doc.body.textContent || "" : "";
}

export function htmlToText(html) {
  let marked = dropScriptsAndStyles(String(html == null ? "" : html)).replace(BLOCK_END_RE, "$&\n\n");
  if (htmlNestingDepth(marked, MAX_HTML_DEPTH) > MAX_HTML_DEPTH) {
    // Flattened: every tag dropped (comments too), so the parser only decodes character references.
    marked = marked.replace(/<!--[\s\S]*?-->/g, "").replace(TAG_RE, "").replace(/</g, "&lt;");
  }
  const text = textOfParsed(marked);
  return text
    .replace(/[ \t\u00A0]+/g, " ")
    .replace(/\n(?:\s*\n){2,}/g, "\n\n")
    .trim();
}
