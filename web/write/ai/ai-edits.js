// An AI's changes to the text, as data: small edits made inside text nodes
// (formatting untouched, the caret kept), the report of a set of edits, the
// prompts of the section edit, the rewrite and the negotiation, and the
// reading of their answers. No React; nodes are only the ones handed in.
import { L } from "../../foundation/lang.js";
import { plainTextOf } from "../document/model.js";

/** Sections longer than this (plain characters) get small edits instead of a rewrite. */
export const REWRITE_LIMIT = 3000;
export const REPORT_PIECE_MAX = 30;

// ---- edits in text nodes ---------------------------------------------------------------------

function textNodesUnder(root, out = []) {
  for (const n of root.childNodes || []) {
    if (n.nodeType === 3) out.push(n);
    else if (n.nodeType === 1) textNodesUnder(n, out);
  }
  return out;
}

function selectionOf(root) {
  try {
    const doc = root.ownerDocument;
    return doc && typeof doc.getSelection === "function" ? doc.getSelection() : null;
  } catch {
    return null;
  }
}

/**
 * Applies edits ({ find, replace, all }) to the text nodes under `root`, each
 * on the result of the ones before. Text running across two nodes is not
 * found. A caret in a changed node after the hit keeps its place in the text.
 * Returns { applied: [{ find, replace, count }], missed: [{ find, replace }] }.
 */
export function applyTextEditsToNode(root, edits, selection = selectionOf(root)) {
  const applied = [];
  const missed = [];
  for (const edit of edits || []) {
    if (!edit) continue;
    const find = edit.find === undefined || edit.find === null ? "" : String(edit.find);
    const replace = edit.replace === undefined || edit.replace === null ? "" : String(edit.replace);
    if (!find || find === replace) continue;
    let count = 0;
    let stop = false;
    for (const node of textNodesUnder(root)) {
      let from = 0;
      for (;;) {
        const data = node.data;
        const at = data.indexOf(find, from);
        if (at < 0) break;
        const caretHere = selection && selection.rangeCount > 0 && selection.isCollapsed && selection.anchorNode === node;
        const caret = caretHere ? selection.anchorOffset : -1;
        node.data = data.slice(0, at) + replace + data.slice(at + find.length);
        if (caret > at) {
          try {
            selection.collapse(node, Math.min(node.data.length, Math.max(at, caret + replace.length - find.length)));
          } catch {
            // a caret that cannot be placed is left alone
          }
        }
        count++;
        from = at + replace.length;
        if (!edit.all) {
          stop = true;
          break;
        }
      }
      if (stop) break;
    }
    if (count) applied.push({ find, replace, count });
    else missed.push({ find, replace });
  }
  return { applied, missed };
}

const cutPiece = (s) => (s.length > REPORT_PIECE_MAX ? s.slice(0, REPORT_PIECE_MAX) + "…" : s);

/** The report of a set of edits: the places changed, then the edits left alone. */
export function describeTextEdits(applied, missed) {
  const lines = [];
  if (applied && applied.length) {
    const n = applied.reduce((sum, a) => sum + (a.count || 1), 0);
    lines.push(L("Changed " + n + (n === 1 ? " place:" : " places:"), "改了 " + n + " 处："));
    for (const a of applied) lines.push("「" + cutPiece(a.find) + "」→「" + cutPiece(a.replace) + "」" + (a.count > 1 ? " ×" + a.count : ""));
  }
  if (missed && missed.length) {
    lines.push(
      L(missed.length + " couldn’t be found in the text, so they were left alone: ", "有 " + missed.length + " 处在原文里没找到，没改：") +
        missed.map((m) => "「" + cutPiece(m.find) + "」").join(L(", ", "、")),
    );
  }
  return lines.join("\n");
}

/**
 * Which section each edit belongs to: its `sectionId` when that section
 * exists, else the first section whose plain text holds its `find`. Edits
 * without a `find` are dropped. Returns { groups: [[sectionId, edits]] in
 * order of first mention, missed: [{ find, replace }] }.
 */
export function groupEditsBySection(doc, edits) {
  const sections = (doc && doc.sections) || [];
  const groups = new Map();
  const missed = [];
  for (const raw of Array.isArray(edits) ? edits : []) {
    if (!raw || typeof raw !== "object") continue;
    const find = raw.find === undefined || raw.find === null ? "" : String(raw.find);
    if (!find) continue;
    const edit = { find, replace: raw.replace === undefined || raw.replace === null ? "" : String(raw.replace), all: raw.all === true };
    let sec = raw.sectionId ? sections.find((s) => s.id === raw.sectionId) : undefined;
    if (!sec) sec = sections.find((s) => plainTextOf(s.text).includes(find));
    if (!sec) {
      missed.push({ find: edit.find, replace: edit.replace });
      continue;
    }
    if (!groups.has(sec.id)) groups.set(sec.id, []);
    groups.get(sec.id).push(edit);
  }
  return { groups: [...groups.entries()], missed };
}

/** Missed edits, less those whose change is already made (their replacement is in the text and their find is not). */
export function stillMissed(missed, plainText) {
  return missed.filter((m) => !(m.replace && plainText.includes(m.replace) && !plainText.includes(m.find)));
}

// ---- answers -----------------------------------------------------------------------------------

/** A bare-HTML answer without a code fence around it. */
export function stripCodeFence(answer) {
  let text = String(answer ?? "").trim();
  if (/^```[\w-]*[ \t]*\n/.test(text)) text = text.replace(/^```[\w-]*[ \t]*\n/, "");
  else if (/^```[\w-]*\s*$/.test(text)) text = "";
  if (/\n?```\s*$/.test(text)) text = text.replace(/\n?```\s*$/, "");
  return text.trim();
}

/** The negotiation's verdict from its parsed answer: not JSON counts as accepted without a reason. */
export function verdictOf(parsed) {
  if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return { accept: true, reason: "" };
  return { accept: parsed.accept === true, reason: typeof parsed.reason === "string" ? parsed.reason.trim() : "" };
}

// ---- prompts ---------------------------------------------------------------------------------------

export const SMALL_EDITS_SYSTEM =
  "You are an autonomous collaborative writing partner. You will see the FULL DOCUMENT and make a specific, concrete improvement to ONE section, as a few small edits rather than a rewrite. Each edit names an exact piece of plain text copied character-for-character from that section (never HTML tags, never crossing a bold/italic/paragraph boundary, with a few neighbouring characters so it is unique) and the plain text to put in its place; " +
  '"all": true' +
  " changes every occurrence. Write in the same language as the section. Respond in strict JSON only, no markdown fences: " +
  '{"edits": [{"find": "...", "replace": "...", "all": false}], "summary": "<one short sentence on what you changed>"}' +
  ".";

export const REWRITE_SYSTEM =
  "You are an autonomous collaborative writing partner working on a structured document with multiple sections. Section text is stored as HTML — paragraphs are <p>, bold is <strong>, italic is <em>, lists are <ul>/<ol> with <li>, headings within a section are <h3>. You will see the FULL DOCUMENT (all sections, for context and consistency) and then be asked to improve the text of ONE specific section, keeping it consistent with the rest of the document. Respond with ONLY the revised HTML for that section, nothing else — no markdown syntax like **bold** or - bullets, use the HTML tags above instead. If it is already fine, return it unchanged. Preserve the overall length, structure, and existing formatting (including any bold/italic/lists already present) unless a change genuinely calls for restructuring. IMPORTANT: write in the same language as that section (match Chinese/English/mixed as used).";

export const NEGOTIATE_SYSTEM =
  "You previously edited a section of a shared document (text is stored as HTML — <p>, <strong>, <em>, <ul>/<ol>/<li>, <h3>). The other author has now changed your version. Decide honestly: is their new version at least as good as, or better than, yours (clearer, more accurate, better flow, more consistent with the rest of the document)? Respond in strict JSON only, no markdown fences: " +
  '{"accept": true or false, "reason": "one short sentence"}' +
  '. Write "reason" in the same language as the text.';

const withRefs = (view, refText) => view + (refText ? "\n\n" + refText : "");
const hintTail = (hint) => (hint ? "\n\nHint: " + hint : "");

/** The prompt of small edits to one section. */
export function smallEditsPrompt(view, refText, sec, partial, hint) {
  return (
    withRefs(view, refText) +
    "\n\n---\nNow improve section " + '"' + (sec.title || "Document") + '"' + " (id: " + sec.id + ")" +
    (partial ? ", changing only text you can see above." : ".") +
    hintTail(hint)
  );
}

/** The prompt of a section rewrite. */
export function rewritePrompt(view, refText, sec, html, hint) {
  return withRefs(view, refText) + "\n\n---\nNow revise the HTML of section " + '"' + (sec.title || "") + '"' + " (id: " + sec.id + "):\n" + html + hintTail(hint);
}

/** The negotiation's prompt. */
export const negotiatePrompt = (aiVersion, userVersion) => "YOUR VERSION:\n" + aiVersion + "\n\nTHEIR NEW VERSION:\n" + userVersion;

// ---- texts ---------------------------------------------------------------------------------------

export const editingLabel = () => L("editing…", "编辑中…");
export const editErrorText = (msg) => L("Tried to edit but hit an API error: ", "想改一处，但 API 出错了：") + msg;
export const heldGroundText = () =>
  L("I think my version reads better here — I've kept it for now, but push back if you disagree.", "我觉得这里我的版本读起来更好 —— 先保留着，你不同意的话尽管说。");
export const editedSinceText = () =>
  L(
    "That part has been edited since, so it can’t be undone in one go — the list above shows each change if you want to put one back by hand.",
    "这部分之后又改过了，没法一下子撤销 —— 上面列出了每一处改动，想改回的话可以对照着手动改。",
  );
export const sectionLabel = (sec) => (sec && sec.title) || L("Document", "文档");
