// What a Write-mode AI call is shown: the view of the document (whole while it
// is short, else an outline plus the parts that matter now), the reference
// material (whole while short, else the passages that share words with the
// work at hand), the memory block and the one web-search offer. Pure: lengths
// are UTF-16 units of the sections' plain text (block ends count), as
// `stripHtmlToText` gives it; the caret record and the active section are
// passed in.
import { L } from "../../foundation/lang.js";
import { plainTextOf } from "../document/model.js";
import { chapterKeys, chapterSpans, CHAPTER_CN } from "../editor/chapters.js";

export const DOC_FULL_LIMIT = 12000;
export const SECTION_FULL_LIMIT = 12000;
export const CARET_BEFORE = 6000;
export const CARET_AFTER = 2000;
export const OUTLINE_OPENING = 70;
export const REF_FULL_LIMIT = 8000;
export const REF_WHOLE_CAP = 60000;
export const REF_PASSAGE = 900;
export const REF_LONG_PARAGRAPH = 1350;
export const FILE_OPENING = 250;
export const REF_BUDGET_DEFAULT = 6000;
export const REF_BUDGET_FLOOR = 300;
export const TERM_WEIGHT_FLOOR = 0.15;
export const FOCUS_BEFORE = 1500;
export const FOCUS_AFTER = 300;
export const MAX_MEMORY_ITEMS = 20;
export const MEMORY_NOTE_MAX = 200;

export const WHOLE_DOC_WORDS =
  /整篇|全文|通篇|整体|全部内容|所有章节|每一章|每章|整个(文档|文章|小说|稿子)|the whole|entire|overall|every (chapter|section)|all (the )?(chapters|sections)/i;
export const REF_WORDS = /参考资料|资料|材料|附件|文件|判决|reference|material|attachment|source|file/i;
export const REF_WHOLE_WORDS = /整份|整篇|全文|全部|完整|从头到尾|总结|概括|梳理|summar|the whole|entire|in full|all of it/i;
export const REF_STOP = new Set(
  (
    "the and for that this with from have has had was were are not but his her its which would there their been into than " +
    "then they them what when where who will shall may can could should also such any all one our you your per upon under " +
    "over those these said"
  ).split(" "),
);

export const PARTIAL_NOTE =
  " This document is long, so you see an outline plus only the parts that matter now. Only change or comment on text you can actually see below.";

export const REF_SEARCH_NOTE =
  " Only parts of the reference material are shown. If you need something from it that is not shown, reply with ONLY " +
  '{"searchRefs": "<words to look for, in the material’s own language — English words for English material>"}' +
  " (this can go in the same object as needParts) and the matching passages will be shown to you; otherwise answer normally.";

const REF_HEAD =
  "REFERENCE MATERIAL FOR THIS DOCUMENT (draw on it, cite it, stay consistent with it; do not copy long stretches verbatim).";
const REF_NUMBER_NOTE =
  " Numbers in square brackets at the start of a passage are for your reference only: when you point the person to a place, use the material’s own paragraph or section numbers, or quote a few words — never these passage numbers.";
const REF_LONG_NOTE =
  " The material is long, so to keep costs down you see only each file’s opening and the passages that match what is being worked on now.";

// ---- sections -----------------------------------------------------------------------------

/** The section with that id, else undefined. */
export function findSection(doc, id) {
  if (!doc || !id) return undefined;
  return (doc.sections || []).find((s) => s.id === id);
}

const titleOf = (sec) => sec.title || "Document";
const plainOf = (sec) => plainTextOf(sec && sec.text);

// What the views read of a section's plain text besides the text itself: its
// outline's collapsed length and opening, and, for a long section, its
// chapters. Every call asks for all of it again (the chat's want and view,
// the judgment call's view), while a section rarely changes between calls;
// found line by line each time, a long document cost many times its length
// per prompt. Remembered per text, for the texts seen last.
const shapeMemo = new Map();
const SHAPE_MEMO_MAX = 400;

/** { length, opening, chapters } of a section's plain text: the collapsed text's length and first 70 characters, its chapters when long. */
function shapeOf(plain) {
  let shape = shapeMemo.get(plain);
  if (shape) return shape;
  const collapsed = plain.replace(/\s+/g, " ").trim();
  shape = {
    length: collapsed.length,
    opening: collapsed.slice(0, OUTLINE_OPENING),
    chapters: plain.length > SECTION_FULL_LIMIT ? chapterSpans(plain) : [],
  };
  if (shapeMemo.size >= SHAPE_MEMO_MAX) shapeMemo.delete(shapeMemo.keys().next().value);
  shapeMemo.set(plain, shape);
  return shape;
}

/** The section at hand: the caret's if it still exists, else the active one, else the first. */
export function sectionAtHand(doc, caret, activeSectionId) {
  return findSection(doc, caret && caret.sectionId) || findSection(doc, activeSectionId) || (doc && doc.sections && doc.sections[0]);
}

/** The caret's fraction of a node's text: `before` and `whole` lengths (the whole at least 1). */
export const caretRatio = (before, whole) => Math.min(1, Math.max(0, before / Math.max(1, whole)));

// ---- what must be seen in full ---------------------------------------------------------------

export const emptyWant = () => ({ full: false, sections: new Set(), spans: [] });

/**
 * What a call must see in full. `at`: { caret, activeSectionId }; `message`:
 * the person's chat text, or null for work nobody asked for.
 */
export function contextWant(doc, at, message) {
  const want = emptyWant();
  if (message && WHOLE_DOC_WORDS.test(message)) {
    want.full = true;
    return want;
  }
  const caret = at && at.caret;
  const sec = sectionAtHand(doc, caret, at && at.activeSectionId);
  if (sec) {
    const len = plainOf(sec).length;
    if (len <= SECTION_FULL_LIMIT) want.sections.add(sec.id);
    else {
      const pos = caret && caret.sectionId === sec.id ? Math.round(len * caret.ratio) : 0;
      want.spans.push({ sectionId: sec.id, start: Math.max(0, pos - CARET_BEFORE), end: Math.min(len, pos + CARET_AFTER) });
    }
  }
  if (message) addNamedParts(doc, want, message);
  return want;
}

const CHAPTER_NAME_LEAD = /^[\s　:：、.．·\-—–]+/;

/** A chapter's own name: its title less the Chinese chapter number and the punctuation after it. */
export const chapterOwnName = (title) => String(title ?? "").replace(CHAPTER_CN, "").replace(CHAPTER_NAME_LEAD, "").trim();

/** Adds to `want` the sections and chapters that `text` names. */
export function addNamedParts(doc, want, text) {
  const said = String(text ?? "");
  const lower = said.toLowerCase();
  const keys = chapterKeys(said);
  const hasKey = (set) => [...set].some((k) => keys.has(k));
  for (const sec of (doc && doc.sections) || []) {
    const title = String(sec.title ?? "").trim();
    if (
      (sec.id.length > 2 && lower.includes(sec.id.toLowerCase())) ||
      (title.length >= 2 && lower.includes(title.toLowerCase())) ||
      hasKey(chapterKeys(title))
    ) {
      want.sections.add(sec.id);
    }
    const plain = plainOf(sec);
    if (plain.length <= SECTION_FULL_LIMIT) continue;
    for (const ch of shapeOf(plain).chapters) {
      const name = chapterOwnName(ch.title);
      if (hasKey(ch.keys) || (name.length >= 2 && said.includes(name))) {
        want.spans.push({ sectionId: sec.id, start: ch.start, end: Math.min(ch.end, ch.start + SECTION_FULL_LIMIT) });
      }
    }
  }
  return want;
}

// ---- the document view -------------------------------------------------------------------------

/** The whole-document block: every section with its id, title, hint and stored HTML. */
export function buildFullDocContext(doc) {
  return ((doc && doc.sections) || [])
    .map((s) => "## [" + s.id + "] " + titleOf(s) + (s.hint ? " (" + s.hint + ")" : "") + "\n" + (String(s.text ?? "").trim() || "(empty)"))
    .join("\n\n");
}

/** The document's plain length: the sum of its sections' plain lengths. */
export const docPlainLength = (doc) => ((doc && doc.sections) || []).reduce((n, s) => n + plainOf(s).length, 0);

/** Sorted ranges, merged where one starts at or before the previous one's end. */
export function mergeSpans(spans) {
  const sorted = spans.map((s) => ({ start: s.start, end: s.end })).sort((a, b) => a.start - b.start);
  const out = [];
  for (const s of sorted) {
    const last = out[out.length - 1];
    if (last && s.start <= last.end) last.end = Math.max(last.end, s.end);
    else out.push(s);
  }
  return out;
}

function outlineLine(sec) {
  const { length, opening, chapters } = shapeOf(plainOf(sec));
  let line =
    "- [" + sec.id + "] " + titleOf(sec) + " (" + length + " characters): " +
    (length ? opening.slice(0, OUTLINE_OPENING) + (length > OUTLINE_OPENING ? "…" : "") : "(empty)");
  if (chapters.length) line += "\n  chapters inside it: " + chapters.map((c) => c.title + " (" + (c.end - c.start) + " characters)").join("; ");
  return line;
}

/** The document view for a call: { text, partial }. */
export function buildDocContext(doc, want) {
  const w = want || emptyWant();
  if (w.full || docPlainLength(doc) <= DOC_FULL_LIMIT) return { text: "FULL DOCUMENT:\n" + buildFullDocContext(doc), partial: false };
  const sections = (doc && doc.sections) || [];
  const parts = [];
  for (const sec of sections) {
    const spans = w.spans.filter((s) => s.sectionId === sec.id);
    if (!spans.length && !w.sections.has(sec.id)) continue;
    const plain = plainOf(sec);
    if (plain.length <= SECTION_FULL_LIMIT) {
      parts.push("## [" + sec.id + "] " + titleOf(sec) + "\n" + (String(sec.text ?? "").trim() || "(empty)"));
      continue;
    }
    const len = plain.length;
    const ranges = mergeSpans(spans.length ? spans : [{ start: 0, end: SECTION_FULL_LIMIT }]);
    for (const r of ranges) {
      const start = Math.max(0, r.start);
      const end = Math.min(len, r.end);
      parts.push(
        "## [" + sec.id + "] " + titleOf(sec) + " — excerpt, characters " + start + "–" + end + " of " + len + " (plain text)\n" +
          (start > 0 ? "[…]\n" : "") + plain.slice(start, end) + (end < len ? "\n[…]" : ""),
      );
    }
  }
  const text =
    "OUTLINE OF THE WHOLE DOCUMENT (every section with its opening words):\n" +
    sections.map(outlineLine).join("\n") +
    "\n\nTHE PARTS THAT MATTER NOW, IN FULL (to keep costs down, the rest is not shown):\n" +
    (parts.length ? parts.join("\n\n") : "(none)");
  return { text, partial: true };
}

/** The text around the caret (the search focus of every call but the rewrite). */
export function caretFocusText(doc, at, sectionId) {
  const caret = at && at.caret;
  const sec = findSection(doc, sectionId) || sectionAtHand(doc, caret, at && at.activeSectionId);
  if (!sec) return "";
  const plain = plainOf(sec);
  const pos = caret && caret.sectionId === sec.id ? Math.round(plain.length * caret.ratio) : plain.length;
  return (sec.title || "") + "\n" + plain.slice(Math.max(0, pos - FOCUS_BEFORE), pos + FOCUS_AFTER);
}

// ---- reference passages ------------------------------------------------------------------------

// file id → { len, chunks }, for the files used last. The passages keep
// their runs (below) alive too: kept for every file ever seen, they made the
// page's heap, and the collector's work in every later call, grow with each
// document opened.
const chunkCache = new Map();
const CHUNK_CACHE_MAX = 100;

/** A file's passages of about 900 characters, cut once per file content. */
export function refChunks(file) {
  const content = String((file && file.content) ?? "");
  const id = file && file.id;
  const hit = id ? chunkCache.get(id) : null;
  if (hit && hit.len === content.length) {
    chunkCache.delete(id); // kept as the most recently used
    chunkCache.set(id, hit);
    return hit.chunks;
  }
  const chunks = [];
  let buf = "";
  for (const raw of content.split(/(?:\r?\n)+/)) {
    const p = raw.trim();
    if (!p) continue;
    if (p.length > REF_LONG_PARAGRAPH) {
      if (buf) chunks.push(buf);
      buf = "";
      for (let i = 0; i < p.length; i += REF_PASSAGE) chunks.push(p.slice(i, i + REF_PASSAGE));
      continue;
    }
    if (buf && buf.length + p.length > REF_PASSAGE) {
      chunks.push(buf);
      buf = "";
    }
    buf = buf ? buf + "\n" + p : p;
  }
  if (buf) chunks.push(buf);
  if (id) {
    chunkCache.delete(id);
    if (chunkCache.size >= CHUNK_CACHE_MAX) chunkCache.delete(chunkCache.keys().next().value);
    chunkCache.set(id, { len: content.length, chunks });
  }
  return chunks;
}

const CJK_RUN = /[\u4e00-\u9fff]+/g;

// A search term is a run of Latin letters (with ' and -) or two CJK
// characters, so where it stands in a passage it lies inside one unbroken
// run of such characters: a passage holds the term exactly when one of its
// runs does. A file's distinct runs, each with the passages it stands in,
// are far fewer than its characters, so looking a term up among them costs
// little where testing every passage for every term cost terms × length.
const RUN_RE = /[a-z'-]+|[\u4e00-\u9fff]+/g;
const runCache = new WeakMap(); // a file's passages (as cut once) → their runs, kept as long as they are

/** The passages' lower-cased runs: run → the indexes of the passages holding it, ascending. */
function passageRuns(chunks) {
  const hit = runCache.get(chunks);
  if (hit) return hit;
  const runs = new Map();
  // (the runs as plain strings: a match object for every word of a long file
  // is garbage the collector then has to clear in the middle of the call)
  for (let pi = 0; pi < chunks.length; pi++) {
    for (const run of chunks[pi].toLowerCase().match(RUN_RE) || []) {
      const list = runs.get(run);
      if (!list) runs.set(run, [pi]);
      else if (list[list.length - 1] !== pi) list.push(pi);
    }
  }
  runCache.set(chunks, runs);
  return runs;
}

/** The indexes of the passages holding `term`, ascending. */
function passagesHolding(runs, term) {
  const exact = runs.get(term);
  let found = null;
  for (const [run, list] of runs) {
    if (run.length < term.length || run === term || !run.includes(term)) continue;
    if (!found) found = new Set(exact || []);
    for (const pi of list) found.add(pi);
  }
  if (!found) return exact || [];
  return [...found].sort((a, b) => a - b);
}

/** Search terms of a text: Latin words (no stop words), then neighbouring CJK pairs; no repeats. */
export function focusTerms(text) {
  const lower = String(text ?? "").toLowerCase();
  const seen = new Set();
  for (const m of lower.matchAll(/[a-z][a-z'-]{2,}/g)) if (!REF_STOP.has(m[0])) seen.add(m[0]);
  for (const m of lower.matchAll(CJK_RUN)) {
    const run = m[0];
    for (let i = 0; i + 1 < run.length; i++) seen.add(run.slice(i, i + 2));
  }
  return [...seen];
}

/** The files a message names, by base name or one of its words. */
export function namedRefFiles(files, message) {
  const lower = String(message ?? "").toLowerCase();
  if (!lower) return [];
  return (files || []).filter((f) => {
    const base = String(f.name ?? "").replace(/\.[a-z0-9]{2,4}$/i, "").toLowerCase();
    if (base.length >= 2 && lower.includes(base)) return true;
    const words = [...(base.match(/[a-z]{4,}/g) || []).filter((w) => !REF_STOP.has(w)), ...(base.match(/[\u4e00-\u9fff]{2,}/g) || [])];
    return words.some((w) => lower.includes(w));
  });
}

const whoAdded = (f) => (f.addedBy === "ai" ? "saved by " + (f.byName || "an AI collaborator") : "attached by the person");
const quoted = (name) => '"' + name + '"';
const allIndexes = (n) => Array.from({ length: n }, (_, i) => i);

/**
 * The reference view: { text, partial, shown } (`shown`: file id → the
 * passage indexes the AI was shown). `opts`: focus, message, budget, search.
 */
export function buildRefFilesContext(doc, opts = {}) {
  const files = (doc && Array.isArray(doc.refFiles) ? doc.refFiles : []).filter((f) => f && typeof f.content === "string");
  if (!files.length) return { text: "", partial: false, shown: {} };
  const { focus = "", message = "", budget, search = "" } = opts || {};
  const total = files.reduce((n, f) => n + f.content.length, 0);
  const shown = {};

  if (total <= REF_FULL_LIMIT) {
    for (const f of files) shown[f.id] = allIndexes(refChunks(f).length);
    const text = REF_HEAD + "\n\n" + files.map((f) => "--- " + quoted(f.name) + " (" + whoAdded(f) + ") ---\n" + f.content).join("\n\n");
    return { text, partial: false, shown };
  }

  const named = namedRefFiles(files, [message, search].filter(Boolean).join("\n"));
  if (message && REF_WHOLE_WORDS.test(message) && (named.length || REF_WORDS.test(message))) {
    const taken = named.length ? named : files;
    const others = files.filter((f) => !taken.includes(f));
    let room = REF_WHOLE_CAP;
    let cut = false;
    const parts = taken.map((f) => {
      const chunks = refChunks(f);
      const lines = [];
      const listed = [];
      for (let i = 0; i < chunks.length; i++) {
        if (chunks[i].length > room) {
          lines.push("[… passages " + (i + 1) + "–" + chunks.length + " not shown]");
          cut = true;
          break;
        }
        lines.push("[" + (i + 1) + "] " + chunks[i]);
        room -= chunks[i].length;
        listed.push(i);
      }
      if (listed.length) shown[f.id] = listed;
      return "--- " + quoted(f.name) + " (" + whoAdded(f) + "), " + chunks.length + " passages ---\n" + lines.join("\n\n");
    });
    const text =
      REF_HEAD + REF_NUMBER_NOTE +
      (others.length ? " Also attached, not shown now: " + others.map((f) => quoted(f.name)).join(", ") + "." : "") +
      "\n\n" + parts.join("\n\n");
    return { text, partial: cut || others.length > 0, shown };
  }

  // Retrieval: passages that share the rarer words of the work at hand.
  const terms = focusTerms([focus, message, search].filter(Boolean).join("\n"));
  const searchTerms = new Set(focusTerms(search));
  const namedSet = new Set(named);
  const candidates = [];
  const chunksOf = files.map((f) => refChunks(f));
  files.forEach((f, fi) => {
    const chunks = chunksOf[fi];
    const runs = passageRuns(chunks);
    const P = chunks.length;
    const weighted = [];
    for (const t of terms) {
      const holding = passagesHolding(runs, t);
      const d = holding.length;
      if (!d) continue;
      let w = Math.log((P + 1) / (d + 0.5));
      if (searchTerms.has(t)) w *= 2;
      if (w > TERM_WEIGHT_FLOOR) weighted.push([holding, w]);
    }
    if (!weighted.length) return;
    // each passage's score adds its terms' weights in the terms' order
    const scores = new Float64Array(P);
    for (const [holding, w] of weighted) for (const pi of holding) scores[pi] += w;
    for (let pi = 0; pi < P; pi++) {
      const score = scores[pi];
      if (score > 0) candidates.push({ fi, pi, score: score + (namedSet.has(f) ? 0.5 : 0), len: chunks[pi].length });
    }
  });
  candidates.sort((a, b) => b.score - a.score); // stable: file order, then passage order
  let room = budget === undefined || budget === null ? REF_BUDGET_DEFAULT : budget;
  const picked = files.map(() => []);
  for (const c of candidates) {
    if (room < REF_BUDGET_FLOOR) break;
    if (c.len > room) continue;
    picked[c.fi].push(c.pi);
    room -= c.len;
  }
  const blocks = files.map((f, fi) => {
    const chunks = chunksOf[fi];
    const mine = picked[fi].sort((a, b) => a - b);
    const entries = ["--- " + quoted(f.name) + " (" + whoAdded(f) + "), " + f.content.length + " characters in " + chunks.length + " passages ---"];
    if (chunks.length && !mine.includes(0)) {
      entries.push("[opening] " + chunks[0].slice(0, FILE_OPENING) + (chunks[0].length > FILE_OPENING ? "…" : ""));
    }
    let prev = -1;
    for (const i of mine) {
      if (i !== prev + 1) entries.push("[…]");
      entries.push("[" + (i + 1) + "] " + chunks[i]);
      prev = i;
    }
    if (mine.length) shown[f.id] = mine;
    return entries.join("\n\n");
  });
  return { text: REF_HEAD + REF_LONG_NOTE + REF_NUMBER_NOTE + "\n\n" + blocks.join("\n\n"), partial: true, shown };
}

/** A count of characters as a reader says it ("15k characters" / "1.5 万字"). */
export function refSizeLabel(n) {
  return L(n < 1000 ? n + " characters" : Math.round(n / 1000) + "k characters", n < 10000 ? n + " 字" : oneDecimal(n / 10000) + " 万字");
}

/** One decimal, a trailing ".0" dropped. */
export const oneDecimal = (x) => (Math.round(x * 10) / 10).toFixed(1).replace(/\.0$/, "");

// ---- memory --------------------------------------------------------------------------------------

export const MEMORY_HEAD =
  "THINGS YOU'VE NOTICED ABOUT THIS PERSON FROM WORKING WITH THEM BEFORE (use these naturally if relevant, don't force references to them):";

/** The memory block, "" when there are no notes. */
export function buildMemoryContext(notes) {
  const list = (Array.isArray(notes) ? notes : []).filter((n) => n && typeof n.text === "string");
  return list.length ? MEMORY_HEAD + "\n" + list.map((n) => "- " + n.text).join("\n") : "";
}

/** The note a text makes (null for a blank text): trimmed and cut to 200 characters. */
export function memoryNote(text, id, now) {
  const t = typeof text === "string" ? text.trim() : "";
  return t ? { id, text: t.slice(0, MEMORY_NOTE_MAX), addedAt: now } : null;
}

/** The list with a note appended, the last 20 kept. */
export const withMemoryNote = (list, note) => [...(Array.isArray(list) ? list : []), note].slice(-MAX_MEMORY_ITEMS);

// ---- the one web search ------------------------------------------------------------------------------

export const WEB_SEARCH_OFFER =
  "If answering well genuinely requires checking current facts, data, or events you are not confident about, you may request a web search INSTEAD of answering directly, by responding with ONLY this JSON and nothing else: " +
  '{"search": "<search query>"}' +
  ". Only do this when the document/discussion actually concerns something fact-, data-, or time-sensitive — most writing and editing tasks do not need a search, so only reach for it when it would genuinely change what you write. You get one search attempt, then you must give your real answer using whatever results come back.";

/** The query of an answer that is only a web-search request (an object whose one key is a text `search`), else null. */
export function webSearchQuery(parsed) {
  if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return null;
  const keys = Object.keys(parsed);
  return keys.length === 1 && keys[0] === "search" && typeof parsed.search === "string" ? parsed.search : null;
}

/** The prompt of the call after a web search. `results`: the results text, or null. */
export function searchedPrompt(prompt, query, results) {
  return (
    prompt + "\n\n---\nYou requested a web search for " + quoted(query) + ". " +
    (results
      ? "Results:\n" + results + "\n\nNow give your real answer using this information, in the format originally requested."
      : "The search did not return usable results. Answer as best you can without it, in the format originally requested.")
  );
}
