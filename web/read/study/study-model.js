// Study notes and the article's map: what the AI is asked and how its answer
// is read, without the store or the screen. Both send the article numbered
// by paragraph (from 1), cut at 90,000 characters with a mark of their own,
// so a long article still fits one request.
//
// StudyNote, a reading's `studyNote`: { style, sections: [{ heading, points }], createdAt }.
// The article's map, a reading's `mindMap`: a MindMap whose boxes carry `para`
// (the paragraph, from 1, each comes from).
import { L } from "../../foundation/lang.js";
import { extractJson } from "../../ai/replies.js";
import { cleanMindMap } from "../../mindmap/model.js";
import { annotationNoteForAI } from "../notes/anchoring.js";
import { deriveReadingTitle } from "../session/sessions-model.js";
import { hintedError } from "../../ai/error-hints.js";

/** How much of the article one request carries. */
export const MAX_CHARS = 90000;
export const NOTES_CUT_MARK = "[… the rest of the article is omitted for length …]";
export const MAP_CUT_MARK = "[… the rest is omitted for length …]";
/** How many of the reader's own messages the notes take, the newest. */
export const QUESTIONS_TAIL = 20;

/** The structures offered in the notes dialog, in order: { id, label: [en, zh] }. */
export const NOTE_STYLES = [
  { id: "auto", label: ["Detect", "自动判断"] },
  { id: "judgment", label: ["Judgment", "判决书"] },
  { id: "paper", label: ["Paper", "论文"] },
  { id: "article", label: ["Article", "普通文章"] },
];

/** The sentence that tells the AI which sections to write, by style. */
export const NOTE_STRUCTURES = {
  judgment:
    "For a court judgment use these sections: case overview (court, parties, date, citation), the facts, the issues the court had to decide, the outcome, the court's reasoning, notable passages worth quoting, and the reader's own questions and doubts.",
  paper:
    "For an academic paper use these sections: the research question, the method or approach, the main findings, limitations, notable passages worth quoting, and the reader's own questions and doubts.",
  article:
    "For any other article use these sections: the main claim, how the argument unfolds, notable passages worth quoting, and the reader's own questions and doubts.",
};

const AUTO_STRUCTURE =
  "First decide whether this is a court judgment, an academic paper, or another kind of article, then use the matching structure. ";

const NOTE_SHAPE = '{"style": "judgment" | "paper" | "article", "sections": [{"heading": "...", "points": ["...", "..."]}]}';
const MAP_SHAPE =
  '{"label": "...", "detail": "...", "para": null, "children": [{"label": "...", "detail": "...", "para": 3, "children": [...]}]}';

/**
 * The article as the AI reads it: "[n] text" and an empty line per paragraph
 * while the whole stays within `max`; the first paragraph that would go past
 * it is replaced by `cutMark` and the text ends there.
 */
export function numberedArticle(paras, cutMark, max = MAX_CHARS) {
  let text = "";
  const list = Array.isArray(paras) ? paras : [];
  for (let i = 0; i < list.length; i++) {
    const piece = "[" + (i + 1) + "] " + String(list[i] ?? "") + "\n\n";
    if (text.length + piece.length > max) return text + cutMark;
    text += piece;
  }
  return text;
}

/** One line per note, by paragraph (notes of one paragraph in their stored order). */
export function annotationLines(annotations) {
  const list = (Array.isArray(annotations) ? annotations : []).filter((a) => a && typeof a === "object");
  const sorted = list
    .map((a, at) => ({ a, at }))
    .sort((x, y) => (Number(x.a.paraIndex) || 0) - (Number(y.a.paraIndex) || 0) || x.at - y.at)
    .map((x) => x.a);
  return sorted.map(
    (a) =>
      "- [" +
      ((Number(a.paraIndex) || 0) + 1) +
      "] (" +
      (a.role === "ai" ? "AI" : "reader") +
      ", " +
      (a.kind || "note") +
      ') "' +
      String(a.quote ?? "") +
      '": ' +
      annotationNoteForAI(a),
  );
}

/** The last 20 of the reader's own messages in the discussion, one line each. */
export function readerQuestionLines(messages) {
  return (Array.isArray(messages) ? messages : [])
    .filter((m) => m && m.role === "user" && typeof m.text === "string")
    .slice(-QUESTIONS_TAIL)
    .map((m) => "- " + m.text);
}

/** The structure sentence for a style; "auto" (or anything unknown) holds all three. */
export function noteStructure(style) {
  if (NOTE_STRUCTURES[style]) return NOTE_STRUCTURES[style];
  return AUTO_STRUCTURE + [NOTE_STRUCTURES.judgment, NOTE_STRUCTURES.paper, NOTE_STRUCTURES.article].join(" ");
}

/** The notes' system text, for the interface language `langName` (as named to the AI). */
export function studyNoteSystem(style, langName) {
  return (
    "You turn an article someone has just read into study notes they will come back to later. Write headings and points in " +
    langName +
    ". Quoted passages must be copied exactly from the article in its own language, in quotation marks, with the paragraph number. " +
    noteStructure(style) +
    " Fold the reader's annotations and questions into the notes — their doubts belong under their own questions and doubts. Be concrete and faithful to the text; do not pad. Keep each point to one or two sentences. Plain text only, no Markdown. Respond in strict JSON only, no markdown fences: " +
    NOTE_SHAPE +
    "."
  );
}

/** The notes' user text: title, the numbered article, the notes and the reader's questions when there are any. */
export function studyNotePrompt(session, messages) {
  let out =
    "TITLE: " + deriveReadingTitle(session) + "\n\nARTICLE (paragraphs numbered):\n" + numberedArticle(session.paras, NOTES_CUT_MARK);
  const notes = annotationLines(session.annotations);
  if (notes.length) out += "\n\nANNOTATIONS:\n" + notes.join("\n");
  const asked = readerQuestionLines(messages);
  if (asked.length) out += "\n\nTHE READER ASKED:\n" + asked.join("\n");
  return out;
}

const asText = (v) => (typeof v === "string" ? v : v === null || v === undefined ? "" : typeof v === "object" ? JSON.stringify(v) : String(v));

/**
 * The notes an answer holds, as { style, sections }: sections with a true
 * heading, each point as text (blank ones left out; points that are no list
 * give none); the reply's style, else `chosen`. Throws the error to show when
 * no section is left.
 */
export function readStudyNote(raw, chosen) {
  const parsed = extractJson(raw);
  const list = parsed && Array.isArray(parsed.sections) ? parsed.sections : [];
  const sections = list
    .filter((s) => s && typeof s === "object" && s.heading)
    .map((s) => ({
      heading: asText(s.heading),
      points: Array.isArray(s.points) ? s.points.map(asText).filter((p) => p.trim()) : [],
    }));
  if (!sections.length) throw new Error(L("The AI returned no notes.", "AI 没有返回笔记内容。"));
  const style = parsed && typeof parsed.style === "string" && parsed.style ? parsed.style : chosen;
  return { style, sections };
}

/** The notes of reading `s` as Markdown (title, then each section's heading and points). */
export function studyNoteAsText(s) {
  const note = s && s.studyNote;
  const sections = note && Array.isArray(note.sections) ? note.sections : [];
  const blocks = sections.map((sec) => {
    const points = (Array.isArray(sec.points) ? sec.points : []).map((p) => "- " + p);
    return points.length ? "## " + sec.heading + "\n\n" + points.join("\n") : "## " + sec.heading;
  });
  return "# " + deriveReadingTitle(s) + "\n\n" + blocks.join("\n\n") + "\n";
}

/** The map's system text, for the interface language `langName`. */
export function readMapSystem(langName) {
  return [
    "Draw a mind map of how an article is built. The root is the article's central question or claim; first-level branches are its main parts (3 to 6); below them go the supporting points, key terms, examples and objections (at most 5 under any node, at most 3 levels below the root).",
    'Each node has a SHORT label (at most about 12 Chinese characters or 6 English words) and a one-sentence "detail", both in ' +
      langName +
      ', and "para": the number of the paragraph it mainly comes from (or null).',
    "Follow the article's real structure; do not invent content. Plain text only. Respond in strict JSON only, no markdown fences: " + MAP_SHAPE + ".",
  ].join(" ");
}

/** The map's user text: the title and the numbered article. */
export function readMapPrompt(session) {
  return "TITLE: " + deriveReadingTitle(session) + "\n\nARTICLE (paragraphs numbered):\n" + numberedArticle(session.paras, MAP_CUT_MARK);
}

/** The map an answer holds: a cleaned root with branches; throws the error to show otherwise. */
export function readArticleMap(raw) {
  const root = cleanMindMap(extractJson(raw));
  if (!root || !root.children.length) throw new Error(L("The AI returned no map.", "AI 没有返回导图。"));
  return root;
}

export const notesErrorText = (err) => L("Couldn’t make the notes: ", "整理失败：") + hintedError(err);
export const mapErrorText = (err) => L("Couldn’t draw the map: ", "画图失败：") + hintedError(err);
export const needKeyText = () => L("Add an API key in Settings (⚙ at the top right) first.", "先在右上角 ⚙「设置」里填上 API key。");
