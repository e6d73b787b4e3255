// Bilingual reading at work over Read mode's context `rc`: the switch, the
// batches of paragraphs near the screen (one at a time, 450 ms apart), the
// paragraphs opened one by one, retries, and the lit pair of sentences.
//
// Pending and failed marks are kept per reading and paragraph, so a batch for
// one reading that fails or answers in part after another was opened marks
// nothing in the reading now open. Every save starts from the reading as it
// is at save time (`rc.sessionRef`), never from a copy taken when the
// request began; a result for a reading no longer open is dropped.
import { LANG } from "../../foundation/lang.js";
import { callProvider } from "../../ai/call.js";
import { clock } from "../clock.js";
import { splitSentencesWithOffsets } from "../notes/anchoring.js";
import { rangeForOffsets } from "../article/text-range.js";
import { canPaintHighlights, clearHighlight, setHighlight } from "../../foundation/highlights.js";
import { offsetWithinPara } from "../article/article-text.js";
import { firstReadyCollab } from "../ready-collab.js";
import {
  TRANSLATE_DELAY_MS,
  BAND_ABOVE_PX,
  BAND_BELOW_PX,
  translationTarget,
  pickTranslationBatch,
  translationSystemText,
  translationUserText,
  readTranslationReply,
  withTranslatedParas,
  toggledTranslation,
  toggledOpenPara,
  storedSentences,
  translationShown,
  sentenceAtOffset,
} from "./translation-model.js";

const PAIR_HIGHLIGHT = "rd-pair";
const keyOf = (id, i) => id + "\u0000" + i;

export function createTranslation(rc) {
  const pending = new Set();
  const failed = new Set();
  let running = false;
  let timer = 0;
  let version = 0;
  let lit = null; // { id, i, k, span }
  let sentences = { id: null, map: new Map() };
  let targets = { id: null, lang: null, target: null };
  const buttonListeners = new Set();

  function redraw() {
    version++;
    rc.patch({ trVersion: version });
  }

  /** The sentences of paragraph `i` of reading `s`, cut once per reading. */
  function sentencesOf(s, i) {
    if (sentences.id !== s.id) sentences = { id: s.id, map: new Map() };
    let list = sentences.map.get(i);
    if (!list) sentences.map.set(i, (list = splitSentencesWithOffsets(s.paras[i])));
    return list;
  }

  /**
   * The reading's language to translate into: its stored one, else worked out
   * once per reading and interface language (a switch of the language can
   * offer a translation the old one did not need).
   */
  function translateTargetFor(s) {
    if (!s) return null;
    if (s.translation && s.translation.target) return s.translation.target;
    if (targets.id !== s.id || targets.lang !== LANG) targets = { id: s.id, lang: LANG, target: translationTarget(s.paras, LANG) };
    return targets.target;
  }

  const isPending = (s, i) => pending.has(keyOf(s.id, i));
  const hasFailed = (s, i) => failed.has(keyOf(s.id, i));
  const readyCollab = () => firstReadyCollab(rc.collabsRef.current);

  function save(change) {
    const cur = rc.sessionRef.current;
    if (!cur) return;
    rc.store.saveSession({ ...cur, translation: change(cur) });
  }

  // ---- batches ----

  function scheduleTranslation() {
    clock.clearTimeout(timer);
    timer = clock.setTimeout(() => {
      timer = 0;
      runTranslation();
    }, TRANSLATE_DELAY_MS);
  }

  /** The drawn paragraphs (a folded row counts) reaching into the band around the visible part. */
  function candidatesInBand() {
    const scroller = rc.scrollerRef.current;
    if (!scroller || !rc.paraEls.size) return [];
    const top = scroller.scrollTop - BAND_ABOVE_PX;
    const bottom = scroller.scrollTop + scroller.clientHeight + BAND_BELOW_PX;
    const keys = rc.paraKeys || (rc.paraKeys = [...rc.paraEls.keys()].sort((a, b) => a - b));
    let lo = 0;
    let hi = keys.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      const el = rc.paraEls.get(keys[mid]);
      if (el.offsetTop + el.offsetHeight > top) hi = mid;
      else lo = mid + 1;
    }
    const out = [];
    for (let k = lo; k < keys.length; k++) {
      const el = rc.paraEls.get(keys[k]);
      if (el.offsetTop >= bottom) break;
      if (el.isConnected) out.push(keys[k]);
    }
    return out;
  }

  async function runTranslation() {
    const s = rc.sessionRef.current;
    if (!s || running || !s.translation || !s.translation.on || rc.v.showImporter) return;
    const collab = readyCollab();
    if (!collab || !translateTargetFor(s)) return;
    const todo = pickTranslationBatch(candidatesInBand(), s.paras, (i) => !!storedSentences(s.translation, i) || isPending(s, i) || hasFailed(s, i));
    if (!todo.length) return;
    running = true;
    try {
      await translateParas(s, collab, todo);
    } finally {
      running = false;
      scheduleTranslation();
    }
  }

  /** One request for paragraphs `todo` of reading `s`, by `collab`. */
  async function translateParas(s, collab, todo) {
    const id = s.id;
    const target = translateTargetFor(s);
    for (const i of todo) pending.add(keyOf(id, i));
    redraw();
    try {
      const raw = await callProvider(collab, translationSystemText(target), translationUserText(todo, (i) => sentencesOf(s, i)), {
        feature: "translate",
      });
      const got = readTranslationReply(raw, todo);
      for (const i of todo) if (!got.has(i)) failed.add(keyOf(id, i));
      const cur = rc.sessionRef.current;
      if (got.size && cur && cur.id === id) save((now) => withTranslatedParas(now.translation, target, got));
    } catch {
      for (const i of todo) failed.add(keyOf(id, i));
    } finally {
      for (const i of todo) pending.delete(keyOf(id, i));
      redraw();
    }
  }

  // ---- the switch, single paragraphs, retries ----

  function toggleTranslation() {
    const s = rc.sessionRef.current;
    const target = translateTargetFor(s);
    if (!target) return;
    const next = toggledTranslation(s.translation, target);
    save(() => next);
    notifyButton();
    if (next.on) scheduleTranslation();
  }

  function translateOneNow(s, i) {
    const collab = readyCollab();
    if (!collab) {
      failed.add(keyOf(s.id, i));
      redraw();
      return;
    }
    translateParas(s, collab, [i]);
  }

  function toggleParaTranslation(i) {
    const s = rc.sessionRef.current;
    const target = translateTargetFor(s);
    if (!target) return;
    const next = toggledOpenPara(s.translation, target, i);
    save(() => next);
    notifyButton();
    if (next.open[i] && !storedSentences(next, i) && !isPending(s, i)) {
      failed.delete(keyOf(s.id, i));
      translateOneNow(rc.sessionRef.current, i);
    }
  }

  function retryTranslation(i) {
    const s = rc.sessionRef.current;
    if (!s) return;
    failed.delete(keyOf(s.id, i));
    redraw();
    const tr = s.translation;
    if (tr && !tr.on && tr.open && tr.open[i]) {
      if (readyCollab() && !isPending(s, i)) translateParas(s, readyCollab(), [i]);
    } else scheduleTranslation();
  }

  // ---- the pair of sentences ----

  function clearPair() {
    clearHighlight(PAIR_HIGHLIGHT);
    if (lit && lit.span) lit.span.classList.remove("on");
    lit = null;
  }

  function showPair(i, k) {
    const s = rc.sessionRef.current;
    if (!s) return;
    clearPair();
    const sentence = sentencesOf(s, i)[k];
    const paraEl = rc.paraEls.get(i);
    if (sentence && paraEl && canPaintHighlights()) {
      const range = rangeForOffsets(paraEl, sentence.start, sentence.end);
      if (range) setHighlight(PAIR_HIGHLIGHT, [range]);
    }
    const scroller = rc.scrollerRef.current;
    const span = scroller && scroller.querySelector(`.rd-tr[data-tr-index="${i}"] .rd-tr-s[data-k="${k}"]`);
    if (span) span.classList.add("on");
    lit = { id: s.id, i, k, span };
  }

  /** Lights the sentence of paragraph `i` under the pointer of `ev`, or clears the pair. */
  function pairFromPoint(i, ev) {
    const s = rc.sessionRef.current;
    const paraEl = rc.paraEls.get(i);
    if (!s || !paraEl) return;
    const at = caretAt(ev.clientX, ev.clientY);
    if (!at) return;
    const offset = offsetWithinPara(paraEl, at.node, at.offset);
    if (offset < 0) return clearPair();
    const k = sentenceAtOffset(sentencesOf(s, i), offset);
    if (k < 0) return clearPair();
    if (lit && lit.id === s.id && lit.i === i && lit.k === k) return;
    showPair(i, k);
  }

  /** Whether paragraph `i` of the open reading shows a translation with one sentence per sentence. */
  function alignedShown(i) {
    const s = rc.sessionRef.current;
    if (!s || !translationShown(s.translation, i)) return false;
    const list = storedSentences(s.translation, i);
    return !!list && list.length === sentencesOf(s, i).length;
  }

  // ---- the floating button's knowledge of the switch ----

  function notifyButton() {
    for (const fn of buttonListeners) fn();
  }

  function onReadingChange() {
    failed.clear();
    clearPair();
    notifyButton();
  }

  function dispose() {
    clock.clearTimeout(timer);
    clearPair();
  }

  return {
    get version() {
      return version;
    },
    translateTargetFor,
    sentencesOf,
    isPending,
    hasFailed,
    readyCollab,
    scheduleTranslation,
    runTranslation,
    translateParas,
    toggleTranslation,
    toggleParaTranslation,
    retryTranslation,
    showPair,
    clearPair,
    pairFromPoint,
    alignedShown,
    anyPending: (s) => !!s && [...pending].some((k) => k.startsWith(s.id + "\u0000")),
    onButtonChange: (fn) => {
      buttonListeners.add(fn);
      return () => buttonListeners.delete(fn);
    },
    onReadingChange,
    dispose,
  };
}

/** The text position under a screen point: caretPositionFromPoint where offered, else caretRangeFromPoint. */
function caretAt(x, y) {
  if (typeof document.caretPositionFromPoint === "function") {
    const p = document.caretPositionFromPoint(x, y);
    return p ? { node: p.offsetNode, offset: p.offset } : null;
  }
  if (typeof document.caretRangeFromPoint === "function") {
    const r = document.caretRangeFromPoint(x, y);
    return r ? { node: r.startContainer, offset: r.startOffset } : null;
  }
  return null;
}
