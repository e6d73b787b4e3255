// What a paragraph is drawn in: note highlights (the smallest note wins where
// notes nest), the page marks of printed law reports ("*350" where page 350
// begins, often inside a word), and words the reader already looked up once.
// The text itself is never changed: stored offsets depend on it. Pure; the
// three caches keep redraws of long articles cheap.

// ---- page marks ----------------------------------------------------------------

const PAGE_MARK_RE = /(^|\s)\*(\d{2,4})(?=\s)/g;
const PAGE_CACHE_LIMIT = 500;
const pageCache = new Map();

/**
 * The page marks of a paragraph, by start: { start, end, kind: "page", page }
 * over the "*" and its digits, and { start, end, kind: "gap" } for the white
 * space around a mark that splits a word (drawn with no width).
 */
export function pageMarkRanges(text) {
  const t = String(text ?? "");
  const hit = pageCache.get(t);
  if (hit) return hit;
  const out = [];
  if (t.includes("*")) {
    PAGE_MARK_RE.lastIndex = 0;
    let m;
    while ((m = PAGE_MARK_RE.exec(t))) {
      const start = m.index + m[1].length;
      const end = start + 1 + m[2].length;
      const splitsWord = m[1] === " " && /[A-Za-z]/.test(t[m.index - 1] || "") && /[a-z]/.test(t[end + 1] || "");
      if (splitsWord) out.push({ start: m.index, end: m.index + 1, kind: "gap" });
      out.push({ start, end, kind: "page", page: m[2] });
      if (splitsWord) out.push({ start: end, end: end + 1, kind: "gap" });
    }
  }
  if (pageCache.size >= PAGE_CACHE_LIMIT) pageCache.clear();
  pageCache.set(t, out);
  return out;
}

// ---- words already looked up -------------------------------------------------------

/** The forms a looked-up English word may turn up in. */
export function wordForms(w) {
  const forms = ["s", "es", "ed", "d", "ing", "er", "ers", "ly", "ion", "ions", "al"].map((x) => w + x);
  if (w.endsWith("e")) for (const x of ["ing", "ion", "ions", "ive", "able"]) forms.push(w.slice(0, -1) + x);
  if (w.endsWith("y")) for (const x of ["ies", "ied", "ily"]) forms.push(w.slice(0, -1) + x);
  if (/[^aeiou][aeiou][bdgmnprt]$/.test(w)) for (const x of ["ed", "ing", "er"]) forms.push(w + w[w.length - 1] + x);
  return forms;
}

const escapeForPattern = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const normalKey = (s) => s.trim().toLowerCase().replace(/\s+/g, " ");
const isReaderNote = (a) => a && a.role !== "ai";

function isCandidate(a) {
  if (!isReaderNote(a) || typeof a.quote !== "string" || typeof a.note !== "string") return false;
  const q = a.quote.trim();
  if (!q || !a.note.trim() || q.length > 40) return false;
  if (q.split(/\s+/).length > 4) return false;
  return /[A-Za-z]{2}/.test(q) && !/\*\d/.test(q);
}

const matcherCache = new WeakMap();

/**
 * The matcher of an annotations list: { re, byKey, hits } where `re` finds
 * every spelling of the reader's looked-up words and `byKey` leads a
 * normalised spelling to its note; null when the reader looked nothing up.
 * Built once per list (a changed list is a new array).
 */
export function seenMatcher(annotations) {
  if (!Array.isArray(annotations)) return null;
  if (matcherCache.has(annotations)) return matcherCache.get(annotations);
  const candidates = annotations
    .map((a, i) => ({ a, i }))
    .filter(({ a }) => isCandidate(a))
    .sort((x, y) => (Number(x.a.createdAt) || 0) - (Number(y.a.createdAt) || 0) || x.i - y.i);
  const byKey = new Map();
  for (const { a } of candidates) {
    const key = normalKey(a.quote);
    if (!byKey.has(key)) byKey.set(key, a);
    if (/^[a-z]+$/.test(key)) for (const f of wordForms(key)) if (!byKey.has(f)) byKey.set(f, byKey.get(key));
  }
  let matcher = null;
  if (byKey.size) {
    const spellings = [...byKey.keys()].sort((x, y) => y.length - x.length);
    const alts = spellings.map((s) => escapeForPattern(s).replace(/ /g, "\\s+")).join("|");
    // A paragraph can hold a spelling only where one of its words is a
    // spelling's first word; that look-up is much cheaper than the pattern.
    const plain = spellings.every((sp) => /^[a-z][\x20-\x7e]*$/.test(sp));
    const firstWords = plain ? new Set(spellings.map((sp) => sp.match(/^[a-z]+/)[0])) : null;
    matcher = { re: new RegExp("(?<!\\p{L})(?:" + alts + ")(?![A-Za-z])", "giu"), byKey, firstWords, hits: new Map() };
  }
  matcherCache.set(annotations, matcher);
  return matcher;
}

const overlaps = (a, b) => a.start < b.end && b.start < a.end;

const WORD_RE = /[A-Za-z]+/g;

function mayHold(firstWords, text) {
  WORD_RE.lastIndex = 0;
  let m;
  while ((m = WORD_RE.exec(text))) if (firstWords.has(m[0].toLowerCase())) return true;
  return false;
}

function seenHits(matcher, text, paraIndex, annotations, pages) {
  const cached = matcher.hits.get(paraIndex);
  if (cached && cached.text === text) return cached.hits;
  const own = annotations.filter(
    (a) => isReaderNote(a) && a.paraIndex === paraIndex && Number.isFinite(a.start) && Number.isFinite(a.end),
  );
  const hits = [];
  if (matcher.firstWords && !mayHold(matcher.firstWords, text)) {
    matcher.hits.set(paraIndex, { text, hits });
    return hits;
  }
  matcher.re.lastIndex = 0;
  let m;
  while ((m = matcher.re.exec(text))) {
    if (!m[0]) {
      matcher.re.lastIndex++;
      continue;
    }
    const ann = matcher.byKey.get(normalKey(m[0]));
    if (!ann) continue;
    const range = { start: m.index, end: m.index + m[0].length, kind: "seen", ann };
    if (own.some((a) => overlaps(a, range)) || pages.some((p) => overlaps(p, range))) continue;
    hits.push(range);
  }
  matcher.hits.set(paraIndex, { text, hits });
  return hits;
}

/** A paragraph's page marks and looked-up words together, by start; they never overlap. */
export function paraMarkRanges(text, paraIndex, annotations) {
  const t = String(text ?? "");
  const pages = pageMarkRanges(t);
  const matcher = seenMatcher(annotations);
  if (!matcher) return pages;
  const hits = seenHits(matcher, t, paraIndex, annotations, pages);
  if (!hits.length) return pages;
  return [...pages, ...hits].sort((a, b) => a.start - b.start);
}

/**
 * One run of a paragraph (starting at offset `absStart`) cut by mark ranges:
 * a list of { text, range } pieces in order, `range` null for plain text.
 */
export function splitRunByRanges(str, absStart, ranges) {
  const end = absStart + str.length;
  const out = [];
  let at = absStart;
  for (const r of ranges || []) {
    if (r.end <= at || r.start >= end) continue;
    const s = Math.max(r.start, at);
    const e = Math.min(r.end, end);
    if (s > at) out.push({ text: str.slice(at - absStart, s - absStart), range: null });
    out.push({ text: str.slice(s - absStart, e - absStart), range: r });
    at = e;
  }
  if (at < end || !out.length) out.push({ text: str.slice(at - absStart), range: null });
  return out;
}

// ---- note highlights -------------------------------------------------------------------

/**
 * A paragraph cut into segments { start, end, ann }: each piece is owned by
 * the smallest note covering it whole (the earlier one between notes of equal
 * size), `ann` null where none does; neighbours of one owner are joined.
 * Notes whose range does not fit the paragraph are left out.
 */
export function buildParaSegments(text, anns) {
  const len = String(text ?? "").length;
  const kept = (Array.isArray(anns) ? anns : []).filter(
    (a) => a && typeof a.start === "number" && typeof a.end === "number" && a.start >= 0 && a.start < a.end && a.end <= len,
  );
  if (!kept.length) return [{ start: 0, end: len, ann: null }];
  const cuts = new Set([0, len]);
  for (const a of kept) {
    cuts.add(a.start);
    cuts.add(a.end);
  }
  const points = [...cuts].sort((a, b) => a - b);
  const out = [];
  for (let i = 0; i + 1 < points.length; i++) {
    const s = points[i];
    const e = points[i + 1];
    let owner = null;
    for (const a of kept) {
      if (a.start <= s && a.end >= e && (!owner || a.end - a.start < owner.end - owner.start)) owner = a;
    }
    const last = out[out.length - 1];
    if (last && last.ann === owner) last.end = e;
    else out.push({ start: s, end: e, ann: owner });
  }
  return out;
}
