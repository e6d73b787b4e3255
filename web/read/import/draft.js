// The article before reading starts: paragraph styles and the tidy-up draft.
// Every operation returns a new draft and leaves the old one as it was, so
// the undo list can hold earlier drafts as they are. Pure.
import { L } from "../../foundation/lang.js";
import { textToParagraphsSteps, guessTextStylesSteps, joinTextFragments } from "../../import/index.js";
import { drain } from "../../foundation/page-turn.js";

/** The paragraph styles in toolbar order; a paragraph is drawn with "st-" + id (none for body). */
export const PARA_STYLES = [
  { id: "", label: ["Body", "正文"] },
  { id: "h1", label: ["Title", "标题"] },
  { id: "h2", label: ["Heading", "小标题"] },
  { id: "quote", label: ["Quote", "引文"] },
  { id: "note", label: ["Footnote", "脚注"] },
];

const STYLE_IDS = new Set(PARA_STYLES.map((s) => s.id));

/** A style id as kept: one of the table's, else body (""). */
export function paraStyleOf(style) {
  return typeof style === "string" && STYLE_IDS.has(style) ? style : "";
}

export function paraStyleLabel(id) {
  const s = PARA_STYLES.find((x) => x.id === paraStyleOf(id));
  return L(s.label[0], s.label[1]);
}

/**
 * A draft from text: its paragraphs, each with the style the map holds for
 * exactly its text (a PDF's or Word file's), else the guessed one.
 */
export function draftFromText(text, styleOf) {
  return drain(draftFromTextSteps(text, styleOf));
}

/** `draftFromParagraphsSteps` at once. */
export function draftFromParagraphs(paras, styleOf) {
  return drain(draftFromParagraphsSteps(paras, styleOf));
}

/** `draftFromText` as a generator that yields between slices, so a long article is cut while the page draws. */
export function* draftFromTextSteps(text, styleOf) {
  return yield* draftFromParagraphsSteps(yield* textToParagraphsSteps(text), styleOf);
}

/**
 * The draft of paragraphs already cut from a text (as `textToParagraphs` cuts
 * it): each takes its style from `styleOf`, else the guessed one.
 */
export function* draftFromParagraphsSteps(paras, styleOf) {
  const guessed = yield* guessTextStylesSteps(paras);
  const styles = paras.map((p, i) => {
    const known = styleOf && typeof styleOf.get === "function" ? styleOf.get(p) : undefined;
    return paraStyleOf(known !== undefined ? known : guessed[i]);
  });
  return { paras, styles };
}

/** Text cut at blank lines; a single line break stays inside its paragraph. */
export function splitIntoParagraphs(text) {
  return String(text ?? "")
    .split(/\n[ \t]*\n/)
    .map((piece) => piece.replace(/[ \t]+\n/g, "\n").trim())
    .filter(Boolean);
}

const inRange = (d, i) => Number.isInteger(i) && i >= 0 && i < d.paras.length;

/** Paragraph `i` replaced by the pieces of `text` (none removes it), each in its style. */
export function draftReplace(d, i, text) {
  if (!inRange(d, i)) return d;
  const pieces = splitIntoParagraphs(text);
  const style = d.styles[i] || "";
  return {
    paras: [...d.paras.slice(0, i), ...pieces, ...d.paras.slice(i + 1)],
    styles: [...d.styles.slice(0, i), ...pieces.map(() => style), ...d.styles.slice(i + 1)],
  };
}

/** The pieces of `text` inserted after paragraph `i`, each as body. */
export function draftInsertAfter(d, i, text) {
  if (!inRange(d, i)) return d;
  const pieces = splitIntoParagraphs(text);
  if (!pieces.length) return d;
  return {
    paras: [...d.paras.slice(0, i + 1), ...pieces, ...d.paras.slice(i + 1)],
    styles: [...d.styles.slice(0, i + 1), ...pieces.map(() => ""), ...d.styles.slice(i + 1)],
  };
}

/** Paragraph `i` joined onto the one before it, in that one's style. */
export function draftMergeWithPrevious(d, i) {
  if (!(Number.isInteger(i) && i > 0 && i < d.paras.length)) return d;
  return {
    paras: [...d.paras.slice(0, i - 1), joinTextFragments(d.paras[i - 1], d.paras[i]), ...d.paras.slice(i + 1)],
    styles: [...d.styles.slice(0, i), ...d.styles.slice(i + 1)],
  };
}

export function draftSetStyle(d, i, style) {
  if (!inRange(d, i)) return d;
  const styles = d.styles.slice();
  styles[i] = paraStyleOf(style);
  return { paras: d.paras, styles };
}

/**
 * The draft as it would be if the open editor were saved. `editing` is null,
 * a paragraph index, or "after:" + index for a paragraph being inserted.
 * `openedOn` is the text of the paragraph when the editor was opened: should
 * the draft have changed under an open editor so that another paragraph now
 * stands at that place, the editor's text is not saved at all.
 */
export function draftWithPendingEdit(d, editing, text, openedOn) {
  if (!d || editing === null || editing === undefined) return d;
  if (typeof editing === "string" && editing.startsWith("after:")) {
    const i = Number(editing.slice(6));
    if (!inRange(d, i) || (openedOn !== undefined && d.paras[i] !== openedOn)) return d;
    return String(text ?? "").trim() ? draftInsertAfter(d, i, text) : d;
  }
  if (!inRange(d, editing) || (openedOn !== undefined && d.paras[editing] !== openedOn)) return d;
  if (text === d.paras[editing]) return d;
  return draftReplace(d, editing, text);
}

export const TIDY_UNDO_LIMIT = 100;

/** The undo list with `draft` pushed, the oldest dropped beyond 100. */
export function pushUndo(list, draft) {
  const next = [...list, draft];
  return next.length > TIDY_UNDO_LIMIT ? next.slice(next.length - TIDY_UNDO_LIMIT) : next;
}
