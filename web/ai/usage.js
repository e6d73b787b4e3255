// The usage book: the tokens every AI call used, by month, collaborator and
// feature, kept in the store under `usage-v1`. Services that report no counts
// are estimated from the text. Bookings change one in-memory record at once
// (what the usage view shows) and gather as this run's additions; a single
// delayed save, 1.5 seconds after the last of a burst, adds them to the stored
// book in its queue, so another copy's bookings are never lost. The book is a
// kept record (see the store's kept-records helper): one found damaged is
// copied aside and starts again empty; one that could not be read is never
// written over, and the bookings wait until it can be read.
//
// A provider call is booked the moment its request leaves (`openUsage`), as an
// estimated call, and that opening is saved at once: a call the program ends
// during (the window closed, Quit) is still in the book. When the call ends
// the booking is settled with the service's counts, or taken back out when
// the call failed before the service reported anything.
import { L } from "../foundation/lang.js";
import { makeQueuedStore, READ_FAILED } from "../storage/store.js";
import { changeKeptRecord, readKeptRecord, isRecordUnsaved, makeKeptRecords } from "../storage/kept-records.js";
import { collabName } from "./providers.js";
import { aiClock } from "./clock.js";
import { finishBeforeQuit } from "../storage/pending-saves.js";

export const USAGE_KEY = "usage-v1";
export const USAGE_EVENT = "pm:usage";
export const SAVE_DELAY_MS = 1500;

export const FEATURE_LABELS = {
  chat: ["Chat", "聊天"],
  annotate: ["Notes on paragraphs", "自动注释"],
  comment: ["Remarks on paragraphs", "逐段评论"],
  guide: ["Reading guide", "导读"],
  translate: ["Translation", "翻译"],
  check: ["Checks", "核对"],
  terms: ["Term list", "术语本"],
  notes: ["Study notes", "整理笔记"],
  map: ["Mind maps", "思维导图"],
  "write-edit": ["Edits while writing", "写作里改稿"],
  "write-auto": ["Chiming in while you write", "写作时主动插话"],
  debate: ["Debates", "辩论"],
  kb: ["Knowledge base questions", "知识库提问"],
  test: ["Connection tests", "试一下连接"],
  other: ["Other", "其他"],
};

// The run's book: the record shown, the promise of its first load, the
// bookings not yet saved (a book of their own), the pending save, and why the
// stored book could not be read (null while it reads well).
let record = null;
let loading = null;
let unsaved = { months: {} };
let onTheWay = new Set(); // batches handed to the store and not yet written
let saveTimer = null;
let problem = null;
let own = null; // null: the page's store; else the queued operations over a test's store

const ops = () => own || { changeKept: changeKeptRecord, readKept: readKeptRecord, isUnsaved: isRecordUnsaved };

/** How the book is kept: a JSON object, named for the person. */
const bookKind = () => ({ accept: isPlainObject, label: L("the usage book", "用量记录") });

const isPlainObject = (v) => !!v && typeof v === "object" && !Array.isArray(v);

/**
 * The book, read from the store once per run; every later call gives the same
 * object. A book that could not be read starts empty in memory (see
 * `usageProblem`); the stored one is left as it is.
 */
export function loadUsage() {
  if (!loading) {
    loading = (async () => {
      let parsed = null;
      try {
        parsed = await ops().readKept(USAGE_KEY, bookKind());
      } catch (err) {
        problem = err && err.message ? err.message : String(err);
      }
      record = isPlainObject(parsed) ? parsed : {};
      if (!isPlainObject(record.months)) record.months = {};
      addInto(record, unsaved);
      return record;
    })();
  }
  return loading;
}

/** Why the stored book could not be read (it is then never written over), or null. */
export function usageProblem() {
  return problem;
}

/** The month key of a date in local time: "2025-01". */
export function monthKey(d = new Date(aiClock.now())) {
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}`;
}

/** Estimated tokens: one per CJK or full-width code unit, one per four others, rounded. */
export function guessTokens(text) {
  const s = typeof text === "string" ? text : "";
  let wide = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if ((c >= 0x3000 && c <= 0x9fff) || (c >= 0xac00 && c <= 0xd7af) || (c >= 0xff00 && c <= 0xffef)) wide++;
  }
  return Math.round(wide + (s.length - wide) / 4);
}

const num = (v) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

function entryIn(container, key, make) {
  if (!isPlainObject(container[key])) container[key] = make();
  return container[key];
}

/**
 * Adds every count of `more` (a book, or a change with negative counts) into
 * `book`; names, models and services come from `more`.
 */
function addInto(book, more) {
  if (!isPlainObject(book.months)) book.months = {};
  for (const [m, ids] of Object.entries(more.months || {})) {
    if (!isPlainObject(ids)) continue;
    const month = entryIn(book.months, m, () => ({}));
    for (const [id, add] of Object.entries(ids)) {
      if (!isPlainObject(add)) continue;
      const entry = entryIn(month, id, () => ({ calls: 0, in: 0, out: 0, guessed: 0, feats: {} }));
      for (const f of ["name", "model", "provider"]) if (add[f] !== undefined) entry[f] = add[f];
      for (const n of ["calls", "in", "out", "guessed"]) entry[n] = num(entry[n]) + num(add[n]);
      if (!isPlainObject(entry.feats)) entry.feats = {};
      for (const [feature, f] of Object.entries(add.feats || {})) {
        const feat = entryIn(entry.feats, feature, () => ({ calls: 0, in: 0, out: 0 }));
        for (const n of ["calls", "in", "out"]) feat[n] = num(feat[n]) + num(f && f[n]);
      }
    }
  }
  return book;
}

// A booking taken back out leaves entries that count nothing: they go, so the
// book (and the months it offers) holds only calls that were made.
function prune(book) {
  const months = isPlainObject(book.months) ? book.months : {};
  const empty = (x) => num(x.calls) === 0 && num(x.in) === 0 && num(x.out) === 0;
  for (const [m, ids] of Object.entries(months)) {
    if (!isPlainObject(ids)) continue;
    let gone = false;
    for (const [id, entry] of Object.entries(ids)) {
      if (!isPlainObject(entry)) continue;
      if (isPlainObject(entry.feats))
        for (const [f, feat] of Object.entries(entry.feats)) if (isPlainObject(feat) && empty(feat)) delete entry.feats[f];
      if (empty(entry) && num(entry.guessed) === 0 && Object.keys(entry.feats || {}).length === 0) {
        delete ids[id];
        gone = true;
      }
    }
    if (gone && Object.keys(ids).length === 0) delete months[m];
  }
  return book;
}

const isEmptyBook = (b) => Object.keys(b.months || {}).length === 0;

// Adds this run's unsaved bookings to the stored book, read inside the step.
// A book that cannot be read is left alone: the bookings wait in its queue
// until it can be read (a damaged one is copied aside and starts again). After a save the book shown is the stored one (another
// copy's bookings included) with what was booked meanwhile, and with the
// batches still on their way to the store (a settled call's correction must
// never be shown without the opening it corrects).
function save() {
  const batch = unsaved;
  unsaved = { months: {} };
  if (isEmptyBook(prune(batch))) return Promise.resolve();
  onTheWay.add(batch);
  const mine = onTheWay;
  // The book shown becomes the stored one (another copy's bookings included),
  // with the batches still on their way to the store and what was booked meanwhile.
  const showStored = (saved) => {
    mine.delete(batch);
    problem = null;
    if (record && saved) {
      for (const k of Object.keys(record)) delete record[k];
      // a copy: what was saved may be handed to more than one caller, and the book shown changes
      Object.assign(record, structuredClone(saved));
      for (const later of onTheWay) addInto(record, later);
      prune(addInto(record, unsaved));
    }
    announce();
  };
  let waited = false;
  return ops()
    .changeKept(USAGE_KEY, (stored) => prune(addInto(isPlainObject(stored) ? stored : {}, batch)), {
      ...bookKind(),
      // bookings that waited for a book that could not be read land on it as read then
      onLanded: (before, after) => {
        if (waited) showStored(after);
      },
    })
    .then(
      (saved) => {
        if (!ops().isUnsaved(USAGE_KEY)) return showStored(saved);
        // Not read: the batch waits in the record's queue, still on its way (what is shown counts it).
        waited = true;
        problem = problem || L("The stored record “usage-v1” could not be read.", "存储的记录“usage-v1”读不出来。");
        announce();
      },
      (err) => {
        mine.delete(batch);
        unsaved = addInto(batch, unsaved);
        if (err && err.code === READ_FAILED) {
          problem = err.message;
          announce();
        }
      },
    );
}

// An opening, and a booking taken back out, is written at once (those of the
// same moment together), and takes every unsaved booking with it.
let soon = false;
function saveSoon() {
  if (soon) return;
  soon = true;
  Promise.resolve().then(() => {
    soon = false;
    if (saveTimer !== null) aiClock.clearTimeout(saveTimer);
    saveTimer = null;
    save().catch(() => {});
  });
}

function scheduleSave() {
  if (saveTimer !== null) aiClock.clearTimeout(saveTimer);
  saveTimer = aiClock.setTimeout(() => {
    saveTimer = null;
    save().catch(() => {});
  }, SAVE_DELAY_MS);
  // Bookings waiting for the timer are written at once when the program ends.
  if (!finishing)
    finishing = finishBeforeQuit(() => {
      if (saveTimer === null) return undefined;
      aiClock.clearTimeout(saveTimer);
      saveTimer = null;
      return save();
    });
}
let finishing = null;

function announce() {
  try {
    if (typeof window !== "undefined" && window.dispatchEvent) window.dispatchEvent(new Event(USAGE_EVENT));
  } catch {
    // nobody to tell
  }
}

/**
 * Books one call: `used` is the service's {in, out} or null; `args` the
 * call's system text, prompt and model; `text` the answer.
 */
export async function recordUsage(collab, feature, used, args, text) {
  let tin = num(used?.in);
  let tout = num(used?.out);
  const guessed = tin === 0 && tout === 0;
  if (guessed) {
    tin = guessTokens(args?.system) + guessTokens(args?.prompt);
    tout = guessTokens(text);
  }
  const book = await loadUsage();
  const one = () => ({
    months: {
      [monthKey()]: {
        [String(collab?.id ?? "")]: {
          name: collabName(collab),
          model: args?.model ?? collab?.modelId ?? "",
          provider: collab?.providerId ?? "",
          calls: 1,
          in: tin,
          out: tout,
          guessed: guessed ? 1 : 0,
          feats: { [feature || "other"]: { calls: 1, in: tin, out: tout } },
        },
      },
    },
  });
  addInto(book, one());
  addInto(unsaved, one());
  scheduleSave();
  announce();
}

/**
 * Books a call whose request is leaving now: one call of `collab` under
 * `feature`, its input estimated from `args` (system text, prompt, model),
 * saved at once. Returns `{ settle(used, text), withdraw() }`: `settle` puts
 * the service's counts (or the estimate of the answer) in place of the
 * opening's, saved with the next delayed save; `withdraw` takes the call back
 * out at once (it failed before the service reported anything). Either may be
 * called once; neither ever fails.
 */
export function openUsage(collab, feature, args) {
  const id = String(collab?.id ?? "");
  const feat = feature || "other";
  const month = monthKey();
  const estIn = guessTokens(args?.system) + guessTokens(args?.prompt);
  const change = (calls, tin, tout, guessed, named) => ({
    months: {
      [month]: {
        [id]: {
          ...(named
            ? { name: collabName(collab), model: args?.model ?? collab?.modelId ?? "", provider: collab?.providerId ?? "" }
            : {}),
          calls,
          in: tin,
          out: tout,
          guessed,
          feats: { [feat]: { calls, in: tin, out: tout } },
        },
      },
    },
  });
  const apply = (more, now) =>
    loadUsage().then((book) => {
      prune(addInto(book, more));
      addInto(unsaved, more);
      if (now) saveSoon();
      else scheduleSave();
      announce();
    });
  const opened = apply(change(1, estIn, 0, 1, true), true).catch(() => {});
  let done = false;
  return {
    settle(used, text) {
      if (done) return;
      done = true;
      let tin = num(used?.in);
      let tout = num(used?.out);
      const guessed = tin === 0 && tout === 0;
      if (guessed) {
        tin = estIn;
        tout = guessTokens(text);
      }
      opened.then(() => apply(change(0, tin - estIn, tout, guessed ? 0 : -1, true), false)).catch(() => {});
    },
    withdraw() {
      if (done) return;
      done = true;
      opened.then(() => apply(change(-1, -estIn, 0, -1, false), true)).catch(() => {});
    },
  };
}

/**
 * Books everything booked under `fromId` under `toId` instead, in every
 * month, named for `collab` (the collaborator `toId` now is): a key's
 * connection test, made before the key had a collaborator, follows it once
 * it is saved as one. Written at once; nothing booked under `fromId`
 * changes nothing. Never fails.
 */
export async function moveUsage(fromId, toId, collab) {
  const from = String(fromId ?? "");
  const to = String(toId ?? "");
  if (!from || !to || from === to) return;
  try {
    const book = await loadUsage();
    const change = { months: {} };
    for (const [m, ids] of Object.entries(book.months || {})) {
      const was = isPlainObject(ids) ? ids[from] : null;
      if (!isPlainObject(was)) continue;
      const counts = (sign) => {
        const out = {};
        for (const n of ["calls", "in", "out", "guessed"]) out[n] = sign * num(was[n]);
        out.feats = {};
        for (const [f, feat] of Object.entries(isPlainObject(was.feats) ? was.feats : {}))
          if (isPlainObject(feat)) out.feats[f] = { calls: sign * num(feat.calls), in: sign * num(feat.in), out: sign * num(feat.out) };
        return out;
      };
      const named = { name: collabName(collab), model: collab?.modelId || was.model || "", provider: collab?.providerId ?? was.provider ?? "" };
      change.months[m] = { [from]: counts(-1), [to]: { ...named, ...counts(1) } };
    }
    if (isEmptyBook(change)) return;
    prune(addInto(book, change));
    addInto(unsaved, change);
    saveSoon();
    announce();
  } catch {
    // the book stays as it was
  }
}

/**
 * Forgets the run's book (a pending save is dropped) and, for tests, serves
 * it from `options.store` instead of the page's store.
 */
export function resetUsageBook(options = {}) {
  if (saveTimer !== null) aiClock.clearTimeout(saveTimer);
  saveTimer = null;
  soon = false;
  record = null;
  loading = null;
  unsaved = { months: {} };
  onTheWay = new Set();
  problem = null;
  if (options.store) {
    const kept = makeKeptRecords(makeQueuedStore(() => options.store));
    own = { changeKept: kept.changeKept, readKept: kept.readKept, isUnsaved: kept.isUnsaved };
  } else own = null;
}
