// HTML → plain text. The markup is parsed only in an inert document made for
// parsing: nothing in it runs or loads.

const SCRIPT_STYLE_RE = /<(script|style)[\s\S]*?<\/\1>/gi;
const BLOCK_END_RE = /<\/(p|div|h[1-6]|li|tr|section|article|blockquote|pre)>|<br\s*\/?>/gi;

export function htmlToText(html) {
  const marked = String(html == null ? "" : html)
    .replace(SCRIPT_STYLE_RE, "")
    .replace(BLOCK_END_RE, "$&\n\n");
  const doc = new DOMParser().parseFromString(marked, "text/html");
  const text = doc.body ? doc.body.textContent || "" : "";
  return text
    .replace(/[ \t\u00A0]+/g, " ")
    .replace(/\n(?:\s*\n){2,}/g, "\n\n")
    .trim();
}
