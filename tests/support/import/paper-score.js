// Scores an imported article against a paper fixture's ground truth: how many
// of the true paragraphs were found (recall) and how many of the paragraphs
// read are true ones (precision), a paragraph counting as found when it is at
// least 0.9 similar; the share of true headings read as headings; whether the
// title paragraph is right; and any running head or page number left in the
// text. Plain functions, so the Node tests and the Chromium tests score alike.
// Never imported by the page.

/** The paper fixtures (tests/fixtures/import/papers/NAME.pdf with NAME.truth.json). */
export const PAPERS = [
  "ieee-journal",
  "ieee-conference",
  "twocolumn-article",
  "ctex-paper",
  "report-contents",
  "ctex-manual",
  "user-guide",
  "boxed-paper",
  "article-info-paper",
  "wrapped-table",
];

/** What every paper must reach. */
export const PAPER_GOALS = { f1: 0.95, headingRecall: 0.9 };

/** For comparing: compatibility forms folded, lower case, no white space, no dashes or quotes that fonts vary. */
export function normalizeForScore(text) {
  return String(text || "")
    .normalize("NFKC")
    .toLowerCase()
    .replace(/[\u2010-\u2015\-–—'’‘"“”`]/g, "")
    .replace(/\s+/g, "");
}

function bigrams(s) {
  const m = new Map();
  for (let i = 0; i < s.length - 1; i++) {
    const g = s.slice(i, i + 2);
    m.set(g, (m.get(g) || 0) + 1);
  }
  return m;
}

/** Dice similarity of the two texts' character pairs (0 to 1), after normalising both. */
export function similarity(a, b) {
  const x = normalizeForScore(a);
  const y = normalizeForScore(b);
  if (x === y) return 1;
  if (x.length < 2 || y.length < 2) return 0;
  const gx = bigrams(x);
  const gy = bigrams(y);
  let common = 0;
  for (const [g, n] of gx) common += Math.min(n, gy.get(g) || 0);
  return (2 * common) / (x.length - 1 + (y.length - 1));
}

const FOUND = 0.9;

/** Pairs each true text with at most one read text at least 0.9 similar; the texts of `truth` left unpaired. */
function unmatched(truth, read) {
  const used = new Set();
  const normRead = read.map(normalizeForScore);
  const missing = [];
  for (const t of truth) {
    const n = normalizeForScore(t).length;
    let best = -1;
    let bestSim = FOUND;
    read.forEach((r, k) => {
      if (used.has(k)) return;
      const m = normRead[k].length;
      if (m < 0.8 * n || m > 1.25 * n) return; // too different in length to reach 0.9
      const s = similarity(t, r);
      if (s >= bestSim) {
        bestSim = s;
        best = k;
      }
    });
    if (best >= 0) used.add(best);
    else missing.push(t);
  }
  return missing;
}

/**
 * `article` ({ paras, styles }) against `truth` ({ title, headings, paras,
 * notes, furniture }) → { precision, recall, f1, headingRecall, title, furniture,
 * missed, extra, missedHeadings } (the last three list what was not matched).
 * Body paragraphs and notes count as paragraphs; headings, the title and the
 * notes heading do not.
 */
export function scoreArticle(article, truth) {
  const read = [];
  const headings = [];
  let title = "";
  article.paras.forEach((p, i) => {
    const style = article.styles[i];
    if (style === "h1") title = title || p;
    else if (style === "h2") headings.push(p);
    else read.push(p);
  });
  const notesHeading = /^(notes|注释)$/i;
  const truthParas = [...truth.paras, ...(truth.notes || [])];
  const missed = unmatched(truthParas, read);
  const extra = unmatched(read, truthParas);
  const precision = read.length ? (read.length - extra.length) / read.length : 0;
  const recall = truthParas.length ? (truthParas.length - missed.length) / truthParas.length : 1;
  const f1 = precision + recall ? (2 * precision * recall) / (precision + recall) : 0;
  const readHeads = new Set(headings.filter((h) => !notesHeading.test(h)).map(normalizeForScore));
  const missedHeadings = truth.headings.filter((h) => !readHeads.has(normalizeForScore(h)));
  const headingRecall = truth.headings.length ? 1 - missedHeadings.length / truth.headings.length : 1;
  const furniture = [];
  const marks = (truth.furniture || []).filter(Boolean).map(normalizeForScore);
  for (const p of article.paras) {
    const n = normalizeForScore(p);
    if (/^[\d\s\-–—·第页]+$/.test(p.trim())) furniture.push(p);
    else if (marks.some((m) => n.includes(m))) furniture.push(p);
  }
  return {
    precision,
    recall,
    f1,
    headingRecall,
    title: normalizeForScore(title) === normalizeForScore(truth.title),
    furniture,
    missed,
    extra,
    missedHeadings,
  };
}

/** One line of figures for a report. */
export function formatScore(name, s) {
  const pct = (x) => x.toFixed(2);
  return `${name}: P ${pct(s.precision)} R ${pct(s.recall)} F1 ${pct(s.f1)} headings ${pct(s.headingRecall)} title ${s.title ? "ok" : "WRONG"} furniture ${s.furniture.length}`;
}
