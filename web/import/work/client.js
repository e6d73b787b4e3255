// The page's side of its one worker for reading files, which Read and the
// knowledge base both use: hands a heavy step over (`fileWork`) and waits for
// its answer while the page keeps drawing. When no worker can run (none in
// this web view, its script does not load, it does not say it is ready in
// time, or it breaks), the step runs here instead, in slices, with the same
// result; the worker is not tried again in this run. The worker's script
// (file-worker.js beside the page) answers the steps of reading a file
// (`FILE_WORK_OPS`) and those the page's other parts give it; a caller whose
// steps are its own names them (`here`) for the work done here.
// A PDF read there that the worker has not answered by the PDF's deadline
// (the time the reader gives the library for a file of its size and the
// pages read so far, which the worker reports, and a little more) ends that
// worker: the PDF is refused as too large to read, and the next step starts
// a worker afresh. Nothing else the worker says puts the deadline off.
import { FILE_WORK_OPS } from "./ops.js";
import { packValue, unpackValue } from "./wire.js";
import { NO_PDF_HERE } from "./pdf-here.js";
import { yieldToPage } from "../../foundation/page-turn.js";
import { IMPORT_FAILURES, importFailure } from "../shared/index.js";
import { PDF_BOUNDS, pdfTimeAllowed } from "../pdf/index.js";

/** Where the worker script stands, beside the page. */
export const WORKER_URL = "./file-worker.js";
// How long a worker may take to start before the page does the work itself.
const START_WAIT_MS = 20000;
// How much longer than the reader's own deadline on the library the worker
// is given to answer a PDF step: the reader ends a late library more gently,
// where the worker's thread is free to.
const PDF_GRACE_MS = 2000;
const PDF_STEPS = new Set(["pdfFile", "pdfArticleFile"]);
let pdfTime = { bounds: PDF_BOUNDS, graceMs: PDF_GRACE_MS };

// The size of a PDF step's file (a browser file or its bytes).
const sizeOf = (source) => Number((source && (source.size ?? source.length)) || 0);

const NO_WORKER = "NoWorker";
const noWorker = () => Object.assign(new Error("the worker is not running"), { code: NO_WORKER });

let running = null; // { worker, ready: Promise<boolean>, calls: Map, next }
let broken = false;
const defaultMaker = (url) => {
  if (typeof Worker !== "function") throw noWorker();
  return new Worker(url);
};
let makeWorker = defaultMaker;

function stop(fatal = true) {
  if (fatal) broken = true;
  const was = running;
  running = null;
  if (!was) return;
  was.settle(false);
  try {
    was.worker.terminate();
  } catch {
    // already gone
  }
  for (const call of was.calls.values()) {
    clearTimeout(call.late);
    call.reject(noWorker());
  }
  was.calls.clear();
}

function start() {
  if (broken) return null;
  if (running) return running;
  let worker;
  try {
    worker = makeWorker(WORKER_URL);
  } catch {
    broken = true;
    return null;
  }
  const run = { worker, calls: new Map(), next: 1 };
  run.ready = new Promise((resolve) => {
    const timer = setTimeout(() => stop(), START_WAIT_MS);
    run.settle = (ok) => {
      clearTimeout(timer);
      resolve(ok);
    };
  });
  worker.onmessage = (event) => {
    const m = event.data || {};
    if (m.ready) return run.settle(true);
    const call = run.calls.get(m.id);
    if (!call) return;
    if (m.alive) {
      // more pages read: the deadline follows them
      if (call.deadline && m.pages > call.pages) {
        call.pages = m.pages;
        call.deadline();
      }
      return;
    }
    // the answer coming: the library's work is done
    clearTimeout(call.late);
    call.deadline = null;
    if (m.part !== undefined) return void call.parts.push(m.part);
    run.calls.delete(m.id);
    if (m.error) call.reject(failureFrom(m.error));
    else call.resolve(unpackValue(m.value, call.parts, call.opts));
  };
  // A script that does not load, or a worker that broke: the page does the work from now on.
  worker.onerror = (event) => {
    if (event && typeof event.preventDefault === "function") event.preventDefault();
    if (running === run) stop();
  };
  worker.onmessageerror = () => {
    if (running === run) stop();
  };
  running = run;
  return run;
}

// A step's failure as the worker told it. One of the importer's own is made
// again here, so its reason is in the page's language (the worker has none).
function failureFrom({ message, name, code }) {
  if (code && Object.prototype.hasOwnProperty.call(IMPORT_FAILURES, code)) return importFailure(code);
  return Object.assign(new Error(message), { name }, code ? { code } : {});
}

// Sends one request, its long values in pieces with a turn for the page
// between them, and waits for the answer (put together from its pieces).
async function ask(run, op, args, pause, opts) {
  const id = run.next++;
  const answer = new Promise((resolve, reject) => {
    const call = { resolve, reject, parts: [], opts, pages: 0 };
    // A PDF step the worker has not answered by the PDF's deadline: the
    // worker is ended and the PDF refused; the steps it held run here, and
    // the next starts anew.
    if (PDF_STEPS.has(op)) {
      const bytes = sizeOf(args[0]);
      const { bounds, graceMs } = pdfTime;
      let since = null;
      call.deadline = () => {
        since ??= Date.now();
        clearTimeout(call.late);
        const left = since + pdfTimeAllowed(bounds, bytes, call.pages) + graceMs - Date.now();
        call.late = setTimeout(() => {
          if (running !== run || !run.calls.has(id)) return;
          run.calls.delete(id);
          stop(false);
          reject(importFailure("tooLarge"));
        }, Math.max(0, left));
      };
    }
    run.calls.set(id, call);
  });
  answer.catch(() => {}); // a worker stopped while this was being sent: the step runs here instead
  const post = (message) => run.worker.postMessage(message);
  try {
    const packed = [];
    for (const arg of args) packed.push(await packValue(arg, (part) => post({ id, part }), pause || yieldToPage));
    if (running !== run) throw noWorker();
    post({ id, op, args: packed });
    const call = run.calls.get(id);
    if (call && call.deadline) call.deadline();
  } catch {
    // what cannot be handed over is done here
    const call = run.calls.get(id);
    if (call) clearTimeout(call.late);
    run.calls.delete(id);
    throw noWorker();
  }
  return answer;
}

/**
 * Runs the step `op` on `args` in the worker, or here (with `pause` between
 * slices) when no worker runs: a step of `opts.here` (by default the steps of
 * reading a file, `FILE_WORK_OPS`). A step's own failure rejects with its
 * message either way. With `{ pieces: true }` a long text the worker answers
 * stays in the pieces it came in (`TextPieces`); arguments may be
 * `TextPieces` too. A PDF step (`pdfFile`, `pdfArticleFile`) that its
 * worker has not answered by the PDF's deadline fails with the importer's
 * `tooLarge`.
 */
export async function fileWork(op, args, pause, opts = {}) {
  const run = start();
  if (run && (await run.ready) && running === run) {
    try {
      return await ask(run, op, args, pause, opts);
    } catch (err) {
      if (!err || err.code !== NO_WORKER) throw err;
    }
  }
  return (opts.here || FILE_WORK_OPS)[op](...args, pause);
}

/** The `work` option of `fileToPlainText`, running its steps through `fileWork`. */
export function fileImportWork(pause) {
  return {
    textFile: (source) => fileWork("textFile", [source], pause),
    pdfText: (pageLines) => fileWork("pdfText", [pageLines], pause),
    // null where the PDF library cannot run beside the page: the PDF is then read here
    pdfFile: (source) =>
      fileWork("pdfFile", [source], pause, { pieces: true }).catch((err) => {
        if (err && err.code === NO_PDF_HERE) return null;
        throw err;
      }),
  };
}

/** Whether steps go to a worker: null before the first, then true or false. */
export async function workerRuns() {
  if (broken) return false;
  if (!running) return null;
  return (await running.ready) && running !== null;
}

/**
 * Tests: a worker maker of their own (null: the default), the bounds a PDF
 * step's deadline is reckoned by and how much longer the worker is given,
 * and a fresh start.
 */
export function workReset(maker = null, { pdfBounds = PDF_BOUNDS, pdfGraceMs = PDF_GRACE_MS } = {}) {
  pdfTime = { bounds: pdfBounds, graceMs: pdfGraceMs };
  if (running) {
    try {
      running.worker.terminate();
    } catch {
      // already gone
    }
  }
  running = null;
  broken = false;
  makeWorker = maker || defaultMaker;
}
