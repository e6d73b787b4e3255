// What the knowledge-base panel shows, worked out without drawing: kind and
// size labels, snippets, the file groups and which start open, the lines of
// an add and of a find. No DOM and no UI library here.
import { L } from "../foundation/lang.js";
import { KB_MAX_TEXT } from "./store.js";

/** A file's kind, by its extension. */
export function kbKindLabel(ext) {
  switch (String(ext || "").toLowerCase()) {
    case "pdf":
      return "PDF";
    case "docx":
      return "Word";
    case "pptx":
      return "PPT";
    case "html":
    case "htm":
      return L("Web", "网页");
    case "md":
      return "MD";
    default:
      return L("Text", "文本");
  }
}

/** A file's size as the list shows it. */
export function kbSizeLabel(entry) {
  if (String(entry.ext || "").toLowerCase() === "pptx") return kbKindLabel("pptx");
  const c = Number(entry.chars) || 0;
  if (c >= 10000) return L(Math.round(c / 1000) + "k chars", (c / 10000).toFixed(1).replace(/\.0$/, "") + " 万字");
  return L(c + " chars", c + " 字");
}

/**
 * A snippet of `width` characters (150) around the first occurrence of the
 * first word, starting a third of the width before it, with "…" where text is left out.
 */
export function kbSnippet(text, words, width = 150) {
  const s = String(text ?? "");
  const first = words && words.length ? String(words[0]).toLowerCase() : "";
  const at = first ? s.toLowerCase().indexOf(first) : -1;
  const start = at < 0 ? 0 : Math.max(0, at - Math.floor(width / 3));
  const end = start + width;
  return (start > 0 ? "…" : "") + s.slice(start, end) + (end < s.length ? "…" : "");
}

// Made once: a Chinese collator costs the page several milliseconds to set up,
// and the list is grouped again after every file of an add.
let zhCollator = null;
const collator = () => zhCollator || (zhCollator = new Intl.Collator("zh", { numeric: true }));

/** Sets up the grouping's collator ahead, in a task of its own, so the list's first grouping does not pay for it. */
export function prepareFileGroups() {
  collator();
}

/**
 * The added files grouped by their whole folder path: named groups by name,
 * the files added one by one last; files in each group by name.
 * [{ folder, files }] (folder "" for the loose group).
 */
export function fileGroups(files) {
  const coll = collator();
  const byFolder = new Map();
  for (const f of files || []) {
    const k = f.folder || "";
    if (!byFolder.has(k)) byFolder.set(k, []);
    byFolder.get(k).push(f);
  }
  const named = [...byFolder.keys()].filter((k) => k).sort(coll.compare);
  const out = named.map((folder) => ({ folder, files: byFolder.get(folder) }));
  if (byFolder.has("")) out.push({ folder: "", files: byFolder.get("") });
  for (const g of out) g.files = [...g.files].sort((a, b) => coll.compare(String(a.name), String(b.name)));
  return out;
}

/** Whether a group is open: the person's choice, else open when there are at most 3 groups; the loose group always. */
export function groupOpen(group, groups, chosen) {
  if (!group.folder) return true;
  if (chosen && Object.prototype.hasOwnProperty.call(chosen, group.folder)) return !!chosen[group.folder];
  return groups.length <= 3;
}

/** The line of a running add. */
export const jobRunningText = (job) =>
  L(`Adding ${job.done} / ${job.total} — `, `正在放进知识库 ${job.done} / ${job.total} —— `) + (job.current || "");

/** The line of a finished add (before the "Which ones?" link). */
export function jobDoneText(job) {
  let s = L(`Added ${job.added}.`, `放进了 ${job.added} 份。`);
  if (job.cut) s += L(` ${job.cut} very long — kept the first ${KB_MAX_TEXT / 1e6} million characters.`, ` 其中 ${job.cut} 份太长，只存了前 ${KB_MAX_TEXT / 1e4} 万字。`);
  if (job.skipped.length) s += L(` Skipped ${job.skipped.length}. `, ` 跳过了 ${job.skipped.length} 份。`);
  return s;
}

/** One line of the skipped list: the file's name and why it was skipped. */
export const skippedLine = (s) => s.name + L(" — ", " —— ") + s.reason;

/** The count line of a find: total places in so many documents. */
export function findCountText(results) {
  const total = results.reduce((s, r) => s + r.hits.length, 0);
  return L(`${total} places in ${results.length} files`, `${results.length} 份材料里找到 ${total} 处`);
}

/** The label a removal names: one file, or a folder with its count. */
export const removeFileLabel = (name) => "「" + name + "」";
export const removeFolderLabel = (path, count) => L(`the folder “${path}” (${count} files)`, `「${path}」整个文件夹（${count} 份）`);

/** The removal question. */
export const removeQuestion = (label) =>
  L(`Remove ${label} from the knowledge base? (The original files on your computer are not touched.)`, `把${label}从知识库里移除？（你电脑里的原文件不受影响）`);

/** The folder a picked file came from: its relative path without the name (the picked folder first), else "". */
export function folderOfPicked(file, fromFolder) {
  const rel = fromFolder && file && typeof file.webkitRelativePath === "string" ? file.webkitRelativePath : "";
  if (!rel || !rel.includes("/")) return "";
  return rel.slice(0, rel.lastIndexOf("/"));
}
