// The usage book: the tokens every AI call used, by month, collaborator and
// feature, kept in the store under `usage-v1`. Services that report no counts
// are estimated from the text. Bookings change one in-memory record; a single
// delayed save writes it 1.5 seconds after the last of a burst.
import { storage } from "../storage/store.js";
import { collabName } from "./providers.js";
import { aiClock } from "./clock.js";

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

// The run's book: the record, the promise of its first load, the pending save.
let record = null;
let loading = null;
let saveTimer = null;
let store = null; // null: the page's store

const theStore = () => store || storage;

const isPlainObject = (v) => !!v && typeof v === "object" && !Array.isArray(v);

/** The book, read from the store once per run; every later call gives the same object. */
export function loadUsage() {
  if (!loading) {
    loading = (async () => {
      let parsed = null;
      try {
        const got = await theStore().get(USAGE_KEY, true);
        parsed = got && typeof got.value === "string" ? JSON.parse(got.value) : null;
      } catch {
        parsed = null;
      }
      record = isPlainObject(parsed) ? parsed : {};
      if (!isPlainObject(record.months)) record.months = {};
      return record;
    })();
  }
  return loading;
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

function scheduleSave() {
  if (saveTimer !== null) aiClock.clearTimeout(saveTimer);
  saveTimer = aiClock.setTimeout(() => {
    saveTimer = null;
    let text;
    try {
      text = JSON.stringify(record);
    } catch {
      return;
    }
    Promise.resolve()
      .then(() => theStore().set(USAGE_KEY, text, true))
      .catch(() => {});
  }, SAVE_DELAY_MS);
}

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
  const month = entryIn(book.months, monthKey(), () => ({}));
  const id = String(collab?.id ?? "");
  const entry = entryIn(month, id, () => ({ calls: 0, in: 0, out: 0, guessed: 0, feats: {} }));
  entry.name = collabName(collab);
  entry.model = args?.model ?? collab?.modelId ?? "";
  entry.provider = collab?.providerId ?? "";
  if (!isPlainObject(entry.feats)) entry.feats = {};
  const feat = entryIn(entry.feats, feature || "other", () => ({ calls: 0, in: 0, out: 0 }));
  entry.calls = num(entry.calls) + 1;
  entry.in = num(entry.in) + tin;
  entry.out = num(entry.out) + tout;
  entry.guessed = num(entry.guessed) + (guessed ? 1 : 0);
  feat.calls = num(feat.calls) + 1;
  feat.in = num(feat.in) + tin;
  feat.out = num(feat.out) + tout;
  scheduleSave();
  announce();
}

/**
 * Forgets the run's book (a pending save is dropped) and, for tests, serves
 * it from `options.store` instead of the page's store.
 */
export function resetUsageBook(options = {}) {
  if (saveTimer !== null) aiClock.clearTimeout(saveTimer);
  saveTimer = null;
  record = null;
  loading = null;
  store = options.store || null;
}
