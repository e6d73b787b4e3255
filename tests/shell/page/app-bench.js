// The page benchmarks inside the desktop program (bench/webkit-pages.mjs):
// the test build shows the whole application as app-bench.html, with this
// script run before the application's own. The location's hash names the
// case; the measurement is the Chromium benches' own (bench/page-measures.js),
// on the same inputs, and the result goes to the bench's report server.
//
// As in the Chromium benches, the application keeps its records in the page
// (the hosting page's store held in memory for Write, local storage for
// Read): the bridge is hidden from the store while the application chooses
// it, so what is measured is the page's own work, not the file service's.
import {
  timedStore,
  writeSeed,
  longWriteDocument,
  emptyWriteDocument,
  importedWriteDocument,
  FIND_QUERY,
  readArticle,
  readStorageFor,
  revealText,
  REVEAL_WORD,
  clickToPaint,
  median,
  pdfIntoRead,
  bareEditable,
  measurePaste,
  PASTE_END,
} from "../../../bench/page-measures.js";
import { readOrders, poster, pageStarted, waitFor as waitForSome } from "./page-kit.js";

const pageSays = () => (document.body ? document.body.innerText.slice(0, 500) : "");
const waitFor = (what, fn) => waitForSome(what, fn, 120000, pageSays);
const [kind, size, extra] = location.hash.slice(1).split(":");
const bridge = window.__PENMOOR__;
const core = bridge && bridge.core;

/** Keeps the store from seeing the bridge until the application has chosen it. */
function hideBridge() {
  if (bridge) bridge.core = null;
}
const showBridge = () => {
  if (bridge) bridge.core = core;
};

/** Sets a text field's value as typing does (React listens for the input event). */
function fill(el, text) {
  const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value").set.call(el, text);
  el.dispatchEvent(new Event("input", { bubbles: true }));
}
const press = (target, key, more = {}) => target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...more }));
const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));

// ---- the cases -----------------------------------------------------------------

/** Write: the program's keys (sent by the bench through X) timed from keydown to the painted frame after the save. */
function writeCase() {
  const doc = size === "empty" ? emptyWriteDocument() : size === "imported" ? importedWriteDocument() : longWriteDocument({ marked: extra === "find" });
  sessionStorage.setItem("pm:welcome-seen", "1");
  localStorage.setItem("pm:app-mode", "write");
  timedStore(writeSeed(doc));
  return async (post, orders) => {
    const section = size === "long" ? "s50" : "s1";
    const box = await waitFor("the section box", () => document.querySelector(`.wr-section[data-section="${section}"] .wr-box`));
    if (extra === "find") {
      (await waitFor("the find button", () => document.querySelector(".wr-find-btn"))).click();
      const field = await waitFor("the find field", () => document.querySelector(".wr-find-field"));
      // the bar gives its field the focus at its next frame, as a person
      // waits for before typing; the section box takes it after that
      await waitFor("the find field's focus", () => document.activeElement === field);
      fill(field, FIND_QUERY);
      await waitFor("1,000 matches", () => document.querySelector(".wr-find-count")?.textContent === "1 / 1000");
    }
    // the caret at the end of the section's last paragraph; the box is looked
    // up again, as the view may have drawn it anew meanwhile
    const place = async () => {
      const now = document.querySelector(`.wr-section[data-section="${section}"] .wr-box`) || box;
      now.focus();
      const range = document.createRange();
      range.selectNodeContents(now.querySelector("p:last-child") || now);
      range.collapse(false);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      await frame();
      return document.activeElement === now;
    };
    const times = [];
    // each keystroke's time goes to the bench, which sends the next key only
    // then: keys never overlap however slow one is
    window.addEventListener("keydown", () => window.__measure().then((t) => times.push(t) < orders.keystrokes && post("/report", { tick: times.length })), true);
    // the keys go where the focus is: in another field they would make no save to wait for
    if (!(await place()) && !(await place())) throw new Error("the focus stays off the section box, on " + (document.activeElement ? document.activeElement.tagName + "." + document.activeElement.className : "nothing"));
    if (window.__probeReset) window.__probeReset();
    await post("/report", { ready: true });
    await waitForSome("the keystrokes", () => times.length >= orders.keystrokes, 900000);
    const count = document.querySelector(".wr-find-count")?.textContent || "";
    if (extra === "find" && !count.endsWith("/ 1000")) throw new Error("the query no longer stands: " + count);
    // the first ten warm the page up, as in Chromium
    return { ms: median(times.slice(10)), typed: times.length };
  };
}

/** A text of about `chars` characters in paragraphs of plain words, a blank line between them. */
function longPlainText(chars) {
  const words = ["river", "stone", "light", "paper", "north", "quiet", "table", "window", "garden", "letter"];
  const paras = [];
  let n = 0;
  for (let p = 0; n < chars; p++) {
    const line = [];
    for (let w = 0; w < 60; w++) line.push(words[(p * 7 + w * 3) % words.length]);
    const text = line.join(" ") + ".";
    paras.push(text);
    n += text.length + 2;
  }
  return paras.join("\n\n");
}

/**
 * Read's import box holding a 3,000,000-character text ("app"), against a
 * bare text box holding the same text in the same place, outside the
 * application's view ("bare"): the program's keys (sent by the bench through
 * X) timed from keydown to the frame painted after the box's input.
 *
 * Both boxes are filled alike, once they stand in the page, as a paste
 * leaves them: WebKit keeps the text of a box filled before it joins the
 * page in short pieces, one per line, and types into such a box about twice
 * as fast as into one filled in the page or by a paste (one run of the whole
 * text, laid out whole at every key), whoever draws the box.
 */
function readBoxCase() {
  sessionStorage.setItem("pm:welcome-seen", "1");
  localStorage.setItem("pm:app-mode", "read");
  return async (post, orders) => {
    const appBox = await waitFor("the import box", () => document.querySelector(".rd-import-box"));
    const text = longPlainText(3000000);
    let box = appBox;
    if (size === "bare") {
      box = document.createElement("textarea");
      box.className = "rd-import-box";
      box.spellcheck = false;
      appBox.style.display = "none";
      appBox.after(box);
    }
    fill(box, text);
    await frame();
    const times = [];
    let keydown = 0;
    window.addEventListener("keydown", () => (keydown = performance.now()), true);
    const parts = [];
    // when the input has been through every listener on its way, the page's own handling of it included
    let handled = 0;
    window.addEventListener("input", () => (handled = performance.now()));
    box.addEventListener("input", () => {
      const t = keydown;
      const ti = performance.now();
      handled = 0;
      requestAnimationFrame(() => {
        const tf = performance.now();
        // the frame is painted once the task after its animation frame runs
        const ch = new MessageChannel();
        ch.port1.onmessage = () => {
          const th = handled || ti;
          parts.push({ toInput: ti - t, onInput: th - ti, toFrame: tf - th, frame: performance.now() - tf });
          if (times.push(performance.now() - t) < orders.keystrokes) post("/report", { tick: times.length });
        };
        ch.port2.postMessage(0);
      });
    });
    box.focus();
    box.setSelectionRange(box.value.length, box.value.length);
    await frame();
    if (document.activeElement !== box) throw new Error("the focus stays off the box");
    if (window.__probeReset) window.__probeReset();
    await post("/report", { ready: true });
    await waitForSome("the keystrokes", () => times.length >= orders.keystrokes, 900000);
    return probe ? { ms: median(times.slice(10)), typed: times.length, parts: parts.slice(10, 16) } : { ms: median(times.slice(10)), typed: times.length };
  };
}

/**
 * Write with a document open and nothing typed, in the program's own store
 * (the bench writes it into the data folder: 3,000,000 characters for "big",
 * one line for "small"): the page's longest hold over 10 s (the longest a
 * 4 ms timer waited), three rounds of the poll that reads the document and
 * its chat log.
 */
function writePollCase() {
  sessionStorage.setItem("pm:welcome-seen", "1");
  const settings = { "pm:ui-lang": "en", "pm:seen-version": "99.0.0", "pm:app-mode": "write", "pm:last-backup": new Date().toISOString() };
  for (const [k, v] of Object.entries(settings)) localStorage.setItem(k, v);
  return async () => {
    await waitFor("the document's section", () => document.querySelector(".wr-section .wr-box"));
    await framesSettle();
    const stop = frameGaps();
    await new Promise((r) => setTimeout(r, 10000));
    // the page's longest hold: the longest wait of a 4 ms timer
    const gaps = stop();
    return { ms: gaps.topTurns.length ? gaps.topTurns[0][0] : 0, longestFrameGap: gaps.longest, ownTurns: gaps.ownTurns, gapSpans: gaps.gapSpans };
  };
}

/** Read, opening a reading from the library until the article's first paint. */
function readOpenCase() {
  const data = size === "big" ? readArticle(2000, 500) : readArticle(20, 5);
  sessionStorage.setItem("pm:welcome-seen", "1");
  for (const [k, v] of Object.entries(readStorageFor("b" + size, data))) localStorage.setItem(k, v);
  return async () => {
    (await waitFor("the library button", () => document.querySelector(".rd-library-btn"))).click();
    await waitFor("the library", () => document.querySelector(".rd-library-open"));
    await frame();
    const ms = await clickToPaint([".rd-library-open", ".rd-article .rd-para", 1]);
    const t = performance.now();
    await waitFor("every paragraph", () => !document.querySelector(".rd-chunk-ph") && document.querySelectorAll(".rd-article .rd-para").length >= data.paras.length);
    return { ms, whole: ms + performance.now() - t };
  };
}

/** Read, one reveal ("Continue reading") with `n` paragraphs shown: the median of 5 in a row. */
function readRevealCase() {
  const n = size === "big" ? 2000 : 20;
  const reveals = 5;
  sessionStorage.setItem("pm:welcome-seen", "1");
  localStorage.setItem("pm:app-mode", "read");
  return async () => {
    fill(await waitFor("the import box", () => document.querySelector(".rd-import-box")), revealText(n, reveals));
    await frame();
    document.querySelector(".rd-start").click();
    await waitFor("the reading", () => document.querySelector(".rd-reading"));
    (await waitFor("the find button", () => document.querySelector(".rd-find-btn"))).click();
    const field = await waitFor("the find field", () => document.querySelector(".rd-find-input"));
    fill(field, REVEAL_WORD);
    await waitFor("the found paragraph", () => document.querySelector(`.rd-para[data-para-index="${n - 1}"]`));
    press(field, "Escape");
    await waitFor("every paragraph", () => !document.querySelector(".rd-chunk-ph") && document.querySelectorAll(".rd-article .rd-para").length >= n);
    const times = [];
    // with the probe: where each reveal's time goes (the click's own script,
    // the wait for the frame, the frame's work until the task after it)
    const parts = [];
    const split = probe ? splitReveal(parts) : null;
    if (window.__probeReset) window.__probeReset();
    for (let k = 1; k <= reveals; k++) {
      times.push(await clickToPaint([".rd-continue", ".rd-article .rd-para", n + k]));
      await new Promise((r) => setTimeout(r, 100));
    }
    if (split) split();
    return parts.length ? { ms: median(times), parts } : { ms: median(times) };
  };
}

/**
 * Times each click on "Continue reading" in three parts: the click's handler
 * (the view's update), then until the next animation frame begins, then that
 * frame's own work (style, layout, paint) until the task after it. Stops
 * when the returned function is called.
 */
function splitReveal(parts) {
  const onClick = (ev) => {
    if (!(ev.target.closest && ev.target.closest(".rd-continue"))) return;
    const t0 = performance.now();
    // the view's update ends with its changes to the page, whose observers hear of them next
    const mo = new MutationObserver(() => {
      mo.disconnect();
      const t1 = performance.now();
      requestAnimationFrame(() => {
        // the frame's style and layout, brought forward here to time them apart from its painting
        const t2 = performance.now();
        void getComputedStyle(document.body).color;
        const t3 = performance.now();
        void document.body.offsetHeight;
        const t4 = performance.now();
        setTimeout(() => parts.push({ click: t1 - t0, toFrame: t2 - t1, style: t3 - t2, layout: t4 - t3, paint: performance.now() - t4 }), 0);
      });
    });
    mo.observe(document.body, { childList: true, subtree: true, attributes: true, characterData: true });
  };
  // first of all the click's listeners
  window.addEventListener("click", onClick, true);
  return () => window.removeEventListener("click", onClick, true);
}

/**
 * With "probe" at the end of the hash: the time the page spends inside the
 * DOM calls that are known to cost differently between engines (layout reads,
 * text reads, ranges), summed per call while the case runs and reported with
 * it, to find where a slow result in this engine arises.
 */
function probeDom() {
  let spent = {};
  // only the keystrokes count, not the setting up before them
  window.__probeReset = () => (spent = {});
  const wrap = (proto, name, label, kind = "value") => {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (!d) return;
    const inner = kind === "get" ? d.get : d.value;
    if (typeof inner !== "function") return;
    const timed = function (...a) {
      const t = performance.now();
      try {
        return inner.apply(this, a);
      } finally {
        const k = spent[label] || (spent[label] = { ms: 0, n: 0 });
        k.ms += performance.now() - t;
        k.n++;
      }
    };
    Object.defineProperty(proto, name, kind === "get" ? { ...d, get: timed } : { ...d, value: timed });
  };
  wrap(Element.prototype, "getBoundingClientRect", "getBoundingClientRect");
  wrap(Element.prototype, "getClientRects", "Element.getClientRects");
  wrap(Range.prototype, "getBoundingClientRect", "Range.getBoundingClientRect");
  wrap(Range.prototype, "getClientRects", "Range.getClientRects");
  wrap(HTMLElement.prototype, "innerText", "innerText", "get");
  wrap(Node.prototype, "textContent", "textContent", "get");
  wrap(Element.prototype, "innerHTML", "innerHTML get", "get");
  wrap(HTMLElement.prototype, "offsetHeight", "offsetHeight", "get");
  wrap(HTMLElement.prototype, "offsetTop", "offsetTop", "get");
  wrap(Element.prototype, "scrollHeight", "scrollHeight", "get");
  wrap(Element.prototype, "querySelectorAll", "querySelectorAll");
  wrap(Document.prototype, "caretRangeFromPoint", "caretRangeFromPoint");
  wrap(Document.prototype, "createTreeWalker", "createTreeWalker");
  wrap(Selection.prototype, "getRangeAt", "getRangeAt");
  wrap(Selection.prototype, "addRange", "addRange");
  wrap(Selection.prototype, "collapse", "Selection.collapse");
  wrap(Range.prototype, "toString", "Range.toString");
  wrap(Range.prototype, "cloneContents", "Range.cloneContents");
  wrap(Window.prototype, "getComputedStyle", "getComputedStyle");
  wrap(Document.prototype, "execCommand", "execCommand");
  for (const name of ["value", "selectionStart", "selectionEnd"]) wrap(HTMLTextAreaElement.prototype, name, "textarea." + name, "get");
  if (typeof Highlight === "function") {
    for (const name of ["add", "delete", "clear"]) wrap(Highlight.prototype, name, "Highlight." + name);
    const registry = CSS.highlights && Object.getPrototypeOf(CSS.highlights);
    if (registry) for (const name of ["set", "delete"]) wrap(registry, name, "highlights." + name);
  }
  return () => Object.fromEntries(Object.entries(spent).filter(([, v]) => v.ms >= 1).sort((a, b) => b[1].ms - a[1].ms).map(([k, v]) => [k, `${v.ms.toFixed(0)} ms in ${v.n}`]));
}
const probe = location.hash.endsWith(":probe") ? probeDom() : null;

/** Read, a PDF chosen until the tidy screen is painted, against the PDF library's own extraction (bench.pdf in the data folder). */
function readPdfCase() {
  sessionStorage.setItem("pm:welcome-seen", "1");
  localStorage.setItem("pm:app-mode", "read");
  localStorage.setItem("pm:ui-lang", "en");
  return async (post, orders) => {
    await waitFor("the importer", () => document.querySelector(".rd-import-box"));
    await waitFor("the PDF library", () => window.__pdfjsLib);
    const bytes = await bridge.fs.readFile((await bridge.path.appDataDir()) + "/bench.pdf");
    const file = new File([bytes], "bench.pdf", { type: "application/pdf" });
    return { pdf: await pdfIntoRead(file, orders.rounds) };
  };
}

/**
 * Every gap between two frames from now until `stop()`, named by what the
 * knowledge base's job line said when it ended. `stop()` gives the time, the
 * number of frames, the longest gap with its name, and how many gaps were
 * over 1.5 frames (`spans`: each as its start and length, to lay beside the
 * worker's steps).
 */
function frameGaps() {
  const t0 = performance.now();
  const gaps = [];
  let last = t0;
  let on = true;
  const tick = (t) => {
    if (!on) return;
    const job = document.querySelector(".kb-job-text");
    gaps.push([t - last, (job ? job.textContent.slice(0, 60) : "(no job line yet)") + " @" + Math.round(last), last, performance.timeOrigin + last, performance.timeOrigin + t]);
    last = t;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  // the page's own turns, apart from frames: a long gap here is the page's thread held
  const turns = [];
  let lastTurn = t0;
  const timerTick = () => {
    if (!on) return;
    const t = performance.now();
    const job = document.querySelector(".kb-job-text");
    // with its start and end since the epoch, for the bench to read the thread's own time in it
    turns.push([t - lastTurn, job ? job.textContent.slice(0, 60) : "", performance.timeOrigin + lastTurn, performance.timeOrigin + t]);
    lastTurn = t;
    setTimeout(timerTick, 4);
  };
  setTimeout(timerTick, 4);
  return () => {
    on = false;
    const turnsSorted = turns.slice().sort((a, b) => b[0] - a[0]);
    const sorted = gaps.slice().sort((a, b) => b[0] - a[0]);
    return { ms: performance.now() - t0, frames: gaps.length, longest: sorted.length ? sorted[0][0] : 0, at: sorted.length ? sorted[0][1] : "", over: gaps.filter(([g]) => g > 1.5 * (1000 / 60)).length, top: sorted.slice(0, 5), turns: turns.length, topTurns: turnsSorted.slice(0, 5).map(([g, job]) => [g, job]), ownTurns: turnsSorted.slice(0, 30).map(([g, , from, to]) => [g, from, to]), gapSpans: sorted.slice(0, 30).map(([g, , , from, to]) => [g, from, to]), spans: gaps.filter(([g]) => g > 1.5 * (1000 / 60)).map(([g, , at]) => [Math.round(at), Math.round(g)]) };
  };
}

/**
 * Every worker the page starts from now on: its script, how long until its
 * first word, the steps the page hands it and what came back (a failure's
 * code, or how long the answer took), and any error it raised. Says whether
 * the heavy work left the page's thread in this engine.
 */
function watchWorkers() {
  const seen = [];
  const Real = window.Worker;
  if (typeof Real !== "function") return () => "no Worker in this web view";
  window.Worker = function (url, options) {
    const t0 = performance.now();
    const w = { url: String(url), type: (options && options.type) || "classic", first: null, steps: [], errors: [] };
    seen.push(w);
    const worker = new Real(url, options);
    const asked = new Map();
    const post = worker.postMessage.bind(worker);
    worker.postMessage = (m, ...rest) => {
      if (m && m.op && w.steps.length < 40) asked.set(m.id, { op: m.op, t: performance.now() });
      return post(m, ...rest);
    };
    worker.addEventListener("message", (event) => {
      if (w.first === null) w.first = Math.round(performance.now() - t0);
      const m = event.data || {};
      const a = m.id !== undefined && m.part === undefined ? asked.get(m.id) : null;
      if (a) {
        asked.delete(m.id);
        events.push(`${Math.round(a.t)}+${Math.round(performance.now() - a.t)} worker ${a.op}`);
        w.steps.push(`${a.op}: ${m.error ? "failed " + (m.error.code || m.error.message) : Math.round(performance.now() - a.t) + " ms"}`);
      }
    });
    worker.addEventListener("error", (event) => w.errors.push(String((event && event.message) || "error")));
    return worker;
  };
  window.Worker.prototype = Real.prototype;
  // the PDF library says so when it falls back to reading on the page's thread
  const said = [];
  for (const level of ["log", "warn", "error"]) {
    const real = console[level].bind(console);
    console[level] = (...a) => {
      if (said.length < 20) said.push(level + ": " + a.map(String).join(" ").slice(0, 200));
      return real(...a);
    };
  }
  return () => ({ seen, said });
}

// (--probe) the file service's and the worker's slow calls during the add, each "start+ms what"
const events = [];
function watchBridge() {
  if (!bridge || !bridge.fs) return;
  const fs = bridge.fs;
  for (const name of Object.keys(fs)) {
    const real = fs[name];
    fs[name] = Object.assign(async (path, ...rest) => {
      const t0 = performance.now();
      try {
        return await real(path, ...rest);
      } finally {
        const ms = performance.now() - t0;
        if (ms > 30) events.push(`${Math.round(t0)}+${Math.round(ms)} ${name} ${String(path).split("/").pop()}`);
      }
    }, real);
  }
}

/**
 * The knowledge base: "Add a folder" on a prepared folder of 200 files
 * (kb-bench/Library in the data folder, written by the bench), until the add
 * is finished; then the floor, the same page doing nothing for as long (at
 * most 10 s). The shell's Open dialog answers with the folder at once, so the
 * add is measured, not the dialog; from there on it runs as in use: the
 * folder walked and its files read through the file service, the records
 * kept in the program's own store.
 */
function kbAddCase() {
  sessionStorage.setItem("pm:welcome-seen", "1");
  const workers = watchWorkers();
  watchBridge();
  // the daily backup (its own work, not the add's) is marked done today, so it does not start mid-run
  const settings = { "pm:ui-lang": "en", "pm:seen-version": "99.0.0", "pm:app-mode": "write", "pm:last-backup": new Date().toISOString() };
  for (const [k, v] of Object.entries(settings)) localStorage.setItem(k, v);
  return async () => {
    (await waitFor("the knowledge base button", () => document.querySelector(".kb-btn"))).click();
    const button = await waitFor("Add a folder", () => document.querySelector(".kb-add-folder"));
    const folder = (await bridge.path.appDataDir()) + "/kb-bench/Library";
    bridge.dialog.open = async () => folder;
    const settled = await framesSettle();
    const stop = frameGaps();
    button.click();
    await waitForSome("the finished add", () => document.querySelector(".kb-job.done"), 900000);
    const add = stop();
    const stopIdle = frameGaps();
    await new Promise((r) => setTimeout(r, Math.min(10000, add.ms)));
    return { kb: { add, floor: stopIdle(), job: document.querySelector(".kb-job-text").textContent + " (frames settled after " + settled + " ms)", workers: workers(), events } };
  };
}

/**
 * Waits until frames come at their pace (20 in a row, each within 40 ms; at
 * most 30 s): the program's first frames after its start are slow under Xvfb,
 * and a measure started then would count them. Gives how long it waited.
 */
function framesSettle() {
  const t0 = performance.now();
  return new Promise((resolve) => {
    let last = 0;
    let run = 0;
    const tick = (t) => {
      run = last && t - last <= 40 ? run + 1 : 0;
      last = t;
      if (run >= 20 || t - t0 > 30000) resolve(Math.round(performance.now() - t0));
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}

/**
 * Write: a long plain text pasted (the bench puts it on the clipboard and
 * presses Ctrl+V through X) into the empty one-page document's box, or, as
 * the floor, into a bare editable element over the page (`paste:bare`); until
 * the text shows and the frame after it is painted (Write: and its save is
 * issued).
 */
function pasteCase() {
  sessionStorage.setItem("pm:welcome-seen", "1");
  localStorage.setItem("pm:app-mode", "write");
  timedStore(writeSeed(emptyWriteDocument()));
  return async (post, orders) => {
    const box = await waitFor("the section box", () => document.querySelector(".wr-section .wr-box"));
    const target = size === "bare" ? bareEditable() : box;
    target.focus();
    await frame();
    if (document.activeElement !== target) throw new Error("the focus stays off the paste's target");
    const done = measurePaste(target, { write: size !== "bare", end: PASTE_END, limitMs: orders.pasteLimit || 600000 });
    await post("/report", { ready: true });
    return done;
  };
}

/**
 * No measure: the bench's page as every case starts it (the welcome seen,
 * Write open on an empty document in the page's store), until the
 * application's first view; reports whether that is the document and no
 * first-run guide (the desktop tests' check that the bench pages start).
 */
function startCase() {
  sessionStorage.setItem("pm:welcome-seen", "1");
  localStorage.setItem("pm:app-mode", "write");
  timedStore(writeSeed(emptyWriteDocument()));
  return async () => {
    await waitFor("the document's section", () => document.querySelector(".wr-section .wr-box"));
    return { section: true, guide: !!document.querySelector(".wg-overlay") };
  };
}

const CASES = { start: startCase, write: writeCase, "write-poll": writePollCase, "read-box": readBoxCase, "read-open": readOpenCase, "read-reveal": readRevealCase, "read-pdf": readPdfCase, "kb-add": kbAddCase, paste: pasteCase };

const run = CASES[kind] ? CASES[kind]() : null;
// the knowledge base keeps its records where the program does (a 3 MB text does not fit local storage)
if (run && kind !== "kb-add" && kind !== "write-poll") hideBridge();

async function main() {
  const orders = await readOrders(bridge);
  const post = poster(orders);
  await pageStarted(post, kind);
  if (!run) return post("/report", { error: "no bench case " + JSON.stringify(kind) + " (the page's address ends in #" + location.hash.slice(1) + ")" });
  // the application has chosen its store once its first view is drawn; a
  // minute without it is an application that does not start
  try {
    await waitForSome("the application's first view", () => document.querySelector(".mode-switch, .wr-section, .rd-import-box, .rd-library-btn"), 60000, pageSays);
  } catch (err) {
    showBridge();
    return post("/report", { error: String(err) });
  }
  showBridge();
  // WEBKIT_BENCH_CSS: a style added before the case runs, to try a change of look without a build
  if (orders.css) document.head.append(Object.assign(document.createElement("style"), { textContent: orders.css }));
  let report;
  try {
    report = await run(post, orders);
    if (probe) report.probe = probe();
  } catch (err) {
    report = { error: String(err) + (err && err.stack ? "\n" + err.stack : "") };
  }
  await post("/report", report);
}

main();
