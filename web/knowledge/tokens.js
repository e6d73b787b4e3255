// The words a ranking works with: the tokens of a text (Latin words, then
// Chinese characters and pairs), the stop words left out, and a paragraph's
// searchable text with its translation and notes. No DOM, no UI library.

/** The English words left out of ranking. */
export const RANK_STOP = new Set(
  (
    "the a an of to in on at by for and or is are was were be been it its this that these those with as from which who whom " +
    "what when where how not no but if then than so such any all can may shall will would should could has have had do does " +
    "did into upon under over about between also there their they them our we you your he she his her"
  ).split(" "),
);

const LATIN_RE = /[a-z0-9]+/g;
const CJK_RUN_RE = /[\u4e00-\u9fff]+/g;
const DIGIT_RE = /[0-9]/;

/** The search tokens of `text`: its Latin words (text order), then its Chinese characters and pairs. */
export function rankTokens(text) {
  const s = String(text ?? "").toLowerCase();
  const out = [];
  LATIN_RE.lastIndex = 0;
  for (let m = LATIN_RE.exec(s); m; m = LATIN_RE.exec(s)) {
    const w = m[0];
    if ((w.length >= 2 || DIGIT_RE.test(w)) && !RANK_STOP.has(w)) out.push(w);
  }
  CJK_RUN_RE.lastIndex = 0;
  for (let m = CJK_RUN_RE.exec(s); m; m = CJK_RUN_RE.exec(s)) {
    const run = m[0];
    if (run.length === 1) out.push(run);
    else for (let i = 0; i + 1 < run.length; i++) out.push(run.slice(i, i + 2));
  }
  return out;
}

/** Lower case, every run of white space one space (not trimmed). */
export const normText = (text) => String(text ?? "").toLowerCase().replace(/\s+/g, " ");

/**
 * The searchable text of paragraph `i`: the paragraph, its translated
 * sentences and the notes (with their quotes) on it.
 */
export function searchableText(doc, i) {
  const para = String(doc.paras[i] ?? "");
  const tr = doc.translation && doc.translation.paras ? doc.translation.paras[i] : null;
  const translated = Array.isArray(tr) ? tr.map((t) => String(t ?? "")).join(" ") : "";
  const notes = [];
  if (Array.isArray(doc.annotations)) {
    for (const a of doc.annotations) if (a && a.paraIndex === i) notes.push(String(a.note ?? "") + " " + String(a.quote ?? ""));
  }
  return para + " " + translated + " " + notes.join(" ");
}

