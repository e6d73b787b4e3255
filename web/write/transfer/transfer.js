// Write-mode documents in and out as text: the converters behind import and
// export. Pure: HTML is parsed only in an inert document (nothing runs or
// loads there), and every element that leaves is rebuilt fresh, without the
// source's attributes.
import { parseInert, stripHtmlToText, deriveDocTitle, cleanSectionHtml } from "../document/model.js";
import { escapeHtmlBasic } from "../editor/chapters.js";

const onePage = (doc) => !!doc && doc.templateId === "blank" && (doc.sections || []).length === 1;
const titleOf = (s) => (s && typeof s.title === "string" ? s.title.trim() : "");

/** "&", "<" and ">" as entities; quotes stay (the text only goes between tags). */
export function escapeHtml(s) {
  return String(s ?? "")
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;");
}

/** The file name without its last extension ("Notes.final.TXT" → "Notes.final"). */
export function titleFromFilename(filename) {
  return String(filename ?? "").replace(/\.[^.]+$/, "");
}

/** An export's file name (without extension) from a document's title. */
export function slugForFilename(title) {
  const slug = String(title ?? "")
    .trim()
    .toLowerCase()
    .replace(/[^\w\u4e00-\u9fff\s-]/g, "")
    .replace(/\s+/g, "-")
    .slice(0, 60);
  return slug || "document";
}

/** Editor HTML from plain text: one P per blank-line-separated block, single breaks as BR. */
export function plainTextToEditorHtml(text) {
  // Windows line ends would otherwise leave a stray "\r" before every BR.
  const blocks = String(text ?? "")
    .replace(/\r\n?/g, "\n")
    .split(/\n\s*\n/)
    .map((b) => b.trim())
    .filter(Boolean);
  return blocks.map((b) => "<p>" + escapeHtmlBasic(b).replace(/\n/g, "<br>") + "</p>").join("");
}

const IMPORT_TAGS = new Set(["P", "STRONG", "B", "EM", "I", "UL", "OL", "LI", "H3", "BR"]);
const HEADING_RE = /^H[1-6]$/;

// Rebuilds `from`'s children into `into`. Inside an allowed element, any other
// element gives its text in place, so a link or a footnote mark never splits a
// paragraph; at the top it becomes a paragraph of its own.
function rebuildImport(from, into, doc, top) {
  for (const node of from.childNodes) {
    if (node.nodeType === 3) {
      into.appendChild(doc.createTextNode(node.data));
    } else if (node.nodeType === 1) {
      const tag = node.tagName;
      const as = HEADING_RE.test(tag) ? "H3" : IMPORT_TAGS.has(tag) ? tag : null;
      if (as) {
        const el = doc.createElement(as);
        rebuildImport(node, el, doc, false);
        into.appendChild(el);
      } else if (top) {
        const text = (node.textContent || "").trim();
        if (text) {
          const p = doc.createElement("P");
          p.textContent = text;
          into.appendChild(p);
        }
      } else {
        const text = node.textContent || "";
        if (text) into.appendChild(doc.createTextNode(text));
      }
    }
  }
}

/** The Word converter's HTML reduced to the editor's tags, headings as H3. */
export function normalizeMammothHtmlForEditor(html) {
  const body = parseInert(html);
  const doc = body.ownerDocument;
  const out = doc.createElement("div");
  rebuildImport(body, out, doc, true);
  return out.innerHTML;
}

const LINE_STARTERS = new Set(["P", "DIV", "H1", "H2", "H3", "H4", "H5", "H6", "UL", "OL"]);

function mdNodes(parent, depth) {
  let out = "";
  for (const node of parent.childNodes) {
    if (node.nodeType === 3) {
      out += node.data;
      continue;
    }
    if (node.nodeType !== 1) continue;
    const tag = node.tagName;
    // A block never runs on from the text before it.
    if (LINE_STARTERS.has(tag) && out && !out.endsWith("\n")) out += "\n";
    if (tag === "STRONG" || tag === "B") out += "**" + mdNodes(node, depth) + "**";
    else if (tag === "EM" || tag === "I") out += "_" + mdNodes(node, depth) + "_";
    else if (HEADING_RE.test(tag)) out += "\n### " + mdNodes(node, depth) + "\n";
    else if (tag === "BR") out += "\n";
    else if (tag === "P" || tag === "DIV") out += mdNodes(node, depth) + "\n\n";
    else if (tag === "UL" || tag === "OL") {
      let n = 0;
      for (const li of node.children) {
        if (li.tagName !== "LI") continue;
        n += 1;
        const marker = tag === "UL" ? "- " : n + ". ";
        out += "  ".repeat(depth) + marker + mdNodes(li, depth + 1).trim() + "\n";
      }
      out += "\n";
    } else out += mdNodes(node, depth);
  }
  return out;
}

/** Markdown of one section's HTML (Markdown characters in the text are not escaped). */
export function htmlToMarkdown(html) {
  return mdNodes(parseInert(html), 0)
    .split("\n")
    .map((l) => l.replace(/\s+$/, ""))
    .join("\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

/** The whole document as Markdown: "# " title, "## " per titled section unless one-page. */
export function documentToMarkdown(doc) {
  const lines = ["# " + deriveDocTitle(doc), ""];
  const sectioned = !onePage(doc);
  for (const s of (doc && doc.sections) || []) {
    const md = htmlToMarkdown(s.text);
    if (!md.trim()) continue;
    if (sectioned && titleOf(s)) lines.push("## " + titleOf(s), "");
    lines.push(md.trim(), "");
  }
  return lines.join("\n").trim() + "\n";
}

/** The body the Word and the PDF export share; section HTML passes the section filter. */
export function documentToHtmlBody(doc) {
  let out = "<h1>" + escapeHtml(deriveDocTitle(doc)) + "</h1>\n";
  const sectioned = !onePage(doc);
  for (const s of (doc && doc.sections) || []) {
    if (!stripHtmlToText(s.text).trim()) continue;
    if (sectioned && titleOf(s)) out += "<h2>" + escapeHtml(titleOf(s)) + "</h2>\n";
    out += cleanSectionHtml(s.text) + "\n";
  }
  return out;
}

const WORD_STYLE =
  "body { font-family: Calibri, Arial, sans-serif; font-size: 12pt; line-height: 1.5; }\n" +
  "h1 { font-size: 20pt; margin: 0 0 4pt 0; }\n" +
  "h2 { font-size: 14pt; margin: 18pt 0 4pt 0; }\n" +
  "p { margin: 0 0 10pt 0; }\n";

/** The .doc file's text: a byte-order mark and one HTML page Word opens in print layout. */
export function documentToWordText(doc) {
  return (
    "\uFEFF" +
    '<html xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:w="urn:schemas-microsoft-com:office:word" xmlns="http://www.w3.org/TR/REC-html40">\n' +
    "<head>\n" +
    '<meta charset="utf-8">\n' +
    "<!--[if gte mso 9]><xml><w:WordDocument><w:View>Print</w:View><w:DoNotOptimizeForBrowser/></w:WordDocument></xml><![endif]-->\n" +
    "<style>\n" +
    WORD_STYLE +
    "</style>\n" +
    "<title>" +
    escapeHtml(deriveDocTitle(doc)) +
    "</title>\n" +
    "</head>\n" +
    "<body>\n" +
    documentToHtmlBody(doc) +
    "</body>\n" +
    "</html>\n"
  );
}

const PRINT_STYLE =
  "@media print { @page { margin: 2.5cm; } }\n" +
  'body { font-family: Georgia, "Times New Roman", serif; font-size: 12pt; line-height: 1.6; color: #1a1a1a; max-width: 720px; margin: 40px auto; padding: 0 20px; }\n' +
  "h1 { font-size: 22pt; margin: 0 0 6pt 0; font-family: Arial, sans-serif; }\n" +
  "h2 { font-size: 14pt; margin: 22pt 0 6pt 0; font-family: Arial, sans-serif; text-transform: uppercase; letter-spacing: 0.03em; color: #555; }\n" +
  "p { margin: 0 0 12pt 0; }\n";

/** The page printed for the PDF export; its one script opens the print dialog once loaded. */
export function documentToPrintPage(doc) {
  return (
    "<!DOCTYPE html>\n" +
    "<html>\n<head>\n" +
    '<meta charset="utf-8">\n' +
    "<title>" +
    escapeHtml(deriveDocTitle(doc)) +
    "</title>\n" +
    "<style>\n" +
    PRINT_STYLE +
    "</style>\n" +
    "</head>\n<body>\n" +
    documentToHtmlBody(doc) +
    "<script>window.addEventListener(\"load\", function () { window.print(); });</script>\n" +
    "</body>\n</html>\n"
  );
}
