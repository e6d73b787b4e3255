// Which chunks of a long article are drawn. Opening a reading of thousands of
// paragraphs would lay out and paint all of them before the first frame, so a
// long article is drawn near where the reader is first, with the rest standing
// in as blocks of about their height; the rest then follows a chunk per task,
// the chunks nearest the view first, until every paragraph is drawn. A chunk
// once drawn stays drawn. Pure, except `useChunkPlan` (the view's hook).
import { useRef, useState, useEffect, flushSync } from "../../foundation/react.js";

/** Paragraphs per chunk. */
export const CHUNK = 64;
/** An article of at most this many chunks is drawn at once. */
export const EAGER_CHUNKS = 2;

export const chunkOf = (i) => Math.floor(i / CHUNK) * CHUNK;

/**
 * The chunks (by their first paragraph) to add to `drawn` for a view of
 * `shown` paragraphs that showed `prevShown` before: all of them in a short
 * article; in a long one, on opening (`prevShown` 0) the first chunk, on a
 * reveal the chunk of the last shown paragraph; in both, the chunks of the
 * paragraphs in `wanted` (a find hit, a note in focus, a jump's target).
 */
export function chunksToDraw(shown, prevShown, drawn, wanted) {
  const add = [];
  const put = (from) => {
    if (from >= 0 && from < shown && !drawn.has(from) && !add.includes(from)) add.push(from);
  };
  if (shown <= EAGER_CHUNKS * CHUNK) {
    for (let from = 0; from < shown; from += CHUNK) put(from);
    return add;
  }
  if (prevShown <= 0) put(0);
  else if (shown > prevShown) put(chunkOf(shown - 1));
  for (const i of wanted) if (Number.isInteger(i) && i >= 0) put(chunkOf(i));
  return add;
}

/** The chunks of [0, shown) not yet drawn, in order. */
export function pendingChunks(shown, drawn) {
  const out = [];
  for (let from = 0; from < shown; from += CHUNK) if (!drawn.has(from)) out.push(from);
  return out;
}

/**
 * Of `blocks` ({ from, top, height } in the scroller's coordinates), the one
 * nearest the view [viewTop, viewTop + viewHeight]; those inside it first,
 * then by distance, the lower one on a tie (reading goes down). Null when empty.
 */
export function nearestBlock(blocks, viewTop, viewHeight) {
  let best = null;
  let bestDist = Infinity;
  const viewEnd = viewTop + viewHeight;
  for (const b of blocks) {
    const end = b.top + b.height;
    const dist = end <= viewTop ? viewTop - end : b.top >= viewEnd ? b.top - viewEnd : 0;
    if (dist < bestDist || (dist === bestDist && best && b.from > best.from && dist > 0)) {
      best = b;
      bestDist = dist;
    }
  }
  return best;
}

/** How a paragraph's height goes with its length, until drawn ones are measured. */
export const DEFAULT_METRICS = { line: 31.5, perLine: 72, gap: 22 };

/** The estimated height in px of paragraphs [from, to) of `paras`. */
export function estimatedHeight(paras, from, to, metrics = DEFAULT_METRICS) {
  let h = 0;
  for (let i = from; i < to; i++) {
    const len = String(paras[i] ?? "").length;
    h += metrics.gap + metrics.line * Math.max(1, Math.ceil(len / metrics.perLine));
  }
  return Math.round(h);
}

/**
 * Metrics fitted to drawn paragraphs: `samples` are { len, height, line, gap }
 * (height without margins); null when there is nothing to fit.
 */
export function fittedMetrics(samples) {
  let chars = 0;
  let lines = 0;
  let gap = 0;
  let line = 0;
  let n = 0;
  for (const s of samples) {
    if (!(s.line > 0) || !(s.height > 0)) continue;
    const k = Math.max(1, Math.round(s.height / s.line));
    if (k > 1) {
      chars += s.len;
      lines += k - 1 + 0.5; // the last line of a paragraph is about half full
    }
    gap += s.gap + (s.height - k * s.line);
    line += s.line;
    n++;
  }
  if (!n) return null;
  return { line: line / n, perLine: lines ? Math.max(8, chars / lines) : DEFAULT_METRICS.perLine, gap: Math.max(0, gap / n) };
}

/**
 * The view's plan of drawn chunks for the open reading. Returns
 * { drawn: Set, metrics, filling } for this draw (`filling` while stand-ins
 * are being replaced, and for the draw after); after each draw it fills the
 * remaining chunks one per task, nearest the view first, keeping the
 * paragraph at the top of the view where it stands.
 */
export function useChunkPlan({ session, shown, wanted, rc }) {
  const plan = useRef(null);
  const [, redraw] = useState(0);
  if (!plan.current || plan.current.id !== session.id) {
    plan.current = { id: session.id, drawn: new Set(), shown: 0, metrics: DEFAULT_METRICS, measured: false, timer: 0, filling: false };
  }
  const p = plan.current;
  for (const from of chunksToDraw(shown, p.shown, p.drawn, wanted)) p.drawn.add(from);
  p.shown = shown;
  p.paras = session.paras;
  // true from the first stand-in until the draw after the last one was replaced
  if (pendingChunks(shown, p.drawn).length) p.filling = true;

  useEffect(() => {
    if (!pendingChunks(p.shown, p.drawn).length) {
      if (p.filling) {
        p.filling = false;
        redraw((n) => n + 1);
      }
      return undefined;
    }
    if (p.timer) return undefined;
    // after the frame that shows what is drawn, so the first paint does not wait
    const frame = requestAnimationFrame(() => {
      p.timer = setTimeout(() => {
        p.timer = 0;
        if (plan.current !== p) return;
        fillStep(p, rc, () => flushSync(() => redraw((n) => n + 1)));
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(p.timer);
      p.timer = 0;
    };
  });
  return p;
}

function measure(p, rc) {
  const samples = [];
  for (const [i, el] of rc.paraEls) {
    if (samples.length >= 48) break;
    if (!el.isConnected || el.classList.length !== 1) continue; // plain paragraphs only
    const cs = getComputedStyle(el);
    const line = parseFloat(cs.lineHeight);
    samples.push({ len: String(p.paras[i] ?? "").length, height: el.offsetHeight, line, gap: parseFloat(cs.marginTop) + parseFloat(cs.marginBottom) });
  }
  const m = fittedMetrics(samples);
  if (m) {
    p.metrics = m;
    p.measured = true;
  }
}

// Draws the pending chunk nearest the view. The paragraph at the top of the
// view keeps its place on screen: what was drawn above it changes the
// scroll position by exactly its change of height.
function fillStep(p, rc, draw) {
  const scroller = rc.scrollerRef.current;
  if (!scroller) return;
  if (!p.measured) measure(p, rc);
  const blocks = [...scroller.querySelectorAll(".rd-chunk-ph")].map((el) => ({ from: Number(el.dataset.chunk), top: el.offsetTop, height: el.offsetHeight }));
  const next = nearestBlock(blocks, scroller.scrollTop, scroller.clientHeight);
  if (!next) return;
  const anchor = viewAnchor(rc, scroller);
  p.drawn.add(next.from);
  draw();
  if (anchor && anchor.el.isConnected) {
    // in whole pixels, as reading positions are kept
    const want = anchor.el.offsetTop - anchor.inView;
    if (Math.abs(scroller.scrollTop - want) >= 1) scroller.scrollTop = want;
  }
}

// The first drawn paragraph reaching into the view, and where it stands in it.
function viewAnchor(rc, scroller) {
  const top = scroller.scrollTop;
  if (top <= 0) return null; // at the very top nothing above can move the view
  let best = null;
  for (const el of rc.paraEls.values()) {
    if (!el.isConnected) continue;
    const t = el.offsetTop;
    if (t + el.offsetHeight > top && (!best || t < best.top)) best = { el, top: t };
  }
  return best ? { el: best.el, inView: best.top - top } : null;
}
