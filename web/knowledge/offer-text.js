// The words of the knowledge base's offer to a chat AI: the catalogue of what
// is in it, the offer added to the AI's instructions, the passages found for
// its search and the notice the chat shows. No DOM and no UI library here.
import { L } from "../foundation/lang.js";
import { annotationNoteForAI } from "../storage/readings.js";

const TITLE_ROOM = 1400;
export const PASSAGE_CHARS = 1400;
export const PASSAGE_ROOM = 9000;

/** The text added to a chat AI's instructions when the knowledge base holds anything. */
export function KB_AI_NOTE(catalog) {
  return (
    "\n\nThe person keeps a knowledge base — their own judgments, statutes, course slides, notes, and the articles they have read here: " +
    catalog +
    " If your answer would genuinely benefit from it (they ask about a case, rule, article or topic that is likely in there, or ask you to check it), " +
    'you may reply with ONLY {"searchKB": "<search words and phrases, separated by commas, in BOTH English and Chinese>"}' +
    " and the matching passages will be shown to you; " +
    "otherwise answer normally. When you use a passage, name its source by title, and quote a few words or use the text’s own paragraph number."
  );
}

/**
 * The catalogue: how many files (by top folder) and readings, and their titles
 * within 1,400 characters. Empty when there is neither.
 */
export function catalogText(files, readings) {
  const fileList = Array.isArray(files) ? files : [];
  const readList = Array.isArray(readings) ? readings : [];
  if (!fileList.length && !readList.length) return "";
  const groups = new Map();
  for (const f of fileList) {
    const folder = String(f.folder || "");
    const top = folder ? folder.split("/")[0] : "—";
    groups.set(top, (groups.get(top) || 0) + 1);
  }
  const named = [...groups.keys()].some((g) => g !== "—");
  const folderPart =
    groups.size > 1 || (groups.size === 1 && named)
      ? " (folders: " + [...groups].map(([g, n]) => g + " " + n).join(", ") + ")"
      : "";
  const names = [
    ...fileList.map((f) => String(f.name ?? "").replace(/\.[A-Za-z0-9]+$/, "")),
    ...readList.map((r) => String(r.title ?? "")),
  ].filter((n) => n !== "");
  let list = "";
  let listed = 0;
  for (const name of names) {
    if (list.length + name.length > TITLE_ROOM) break;
    list += (listed ? "; " : "") + name;
    listed++;
  }
  const more = names.length > listed ? " … and " + (names.length - listed) + " more" : "";
  return (
    fileList.length + " files" + folderPart + " and " + readList.length + " articles read in this app. Titles: " + list + more + "."
  );
}

/** The ranking's terms and likely documents for an AI's search text. */
export function lookupQuery(words, docs) {
  const phrases = String(words ?? "")
    .split(/[,，、;；\n]+/)
    .map((p) => p.trim())
    .filter(Boolean);
  const loose = phrases.join(" ").split(/\s+/).filter((w) => w.length >= 3);
  const long = phrases.filter((p) => p.length >= 3).map((p) => p.toLowerCase());
  const likely = (docs || []).filter((d) => {
    const t = String(d.title ?? "").toLowerCase();
    return long.some((p) => t.includes(p));
  });
  return { terms: [...phrases, ...loose], likely: likely.map((d) => d.id) };
}

/**
 * The passages of ranked hits within the room (the first that does not fit
 * ends the list), the titles in order of first use and one reference per title.
 */
export function passagesFrom(hits) {
  let room = PASSAGE_ROOM;
  const parts = [];
  const titles = [];
  const refs = [];
  for (const h of hits || []) {
    const text = String(h.text ?? "").slice(0, PASSAGE_CHARS);
    if (text.length > room) break;
    room -= text.length;
    const doc = h.session;
    let part = "[《" + doc.title + "》 ¶" + (h.para + 1) + "]\n" + text;
    const notes = (doc.annotations || []).filter((a) => a && a.paraIndex === h.para).map(annotationNoteForAI);
    if (notes.length) part += "\n(annotation: " + notes.join(" / ") + ")";
    parts.push(part);
    if (!titles.includes(doc.title)) {
      titles.push(doc.title);
      refs.push({ kind: doc.kind, id: doc.id, para: h.para, title: doc.title });
    }
  }
  return { text: parts.join("\n\n"), titles, refs };
}

/** The prompt of the second call: the chat's prompt and what was found. */
export function promptWithPassages(prompt, words, passages) {
  return (
    prompt +
    "\n\n---\nKNOWLEDGE BASE — passages found for \"" +
    words +
    "\":\n" +
    (passages || "(nothing matched — answer without it, and say so if it matters)") +
    "\n\nNow answer, in the format originally requested."
  );
}

// A title without a final extension of 2 to 5 letters or digits.
const withoutExtension = (title) => String(title).replace(/\.[A-Za-z0-9]{2,5}$/, "");

/** The text of a lookup's notice: who looked, and the first five titles found. */
export function kbLookedText(name, titles) {
  const list = (titles || []).filter((t) => t != null && String(t) !== "");
  if (!list.length) return name + L(" looked in the knowledge base — nothing relevant there.", " 查了知识库，没有找到相关的内容。");
  const shown = list.slice(0, 5).map((t) => "《" + withoutExtension(t) + "》");
  const more = list.length > 5 ? L(" and more", " 等") : "";
  return name + L(" looked in the knowledge base: ", " 查了知识库：") + shown.join(L(", ", "、")) + more;
}
