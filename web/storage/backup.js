// The daily backup: inside the desktop shell, once a day, every file of the
// data folder and every "pm:" setting (the access keys themselves included) go
// into one JSON file in "Penmoor Backups", in iCloud Drive when the machine
// has it, else in Documents. The newest 14 files are kept, and the largest, so
// that a day on which the data was lost cannot rotate the good copies out. A
// restore first saves what is there now as a "before-restore" backup, so it
// can be undone, then puts the chosen copy back and reloads the page.
//
// Backup files are written readable by their owner only: they hold the keys.
import { writeFailureText, isPastFileLimit } from "./save-trouble.js";
import { jsonPiecesInSlices, parseInSlices } from "./json-slices.js";
import { L } from "../foundation/lang.js";
import { appVersion } from "../foundation/services.js";
import { settableClock } from "../foundation/clock.js";
import { isBackupText } from "../foundation/backup-content.js";
import { accessKeys, isKeyRef } from "./keyrefs.js";
import { shellBridge, localStore, holdStoreWrites, readText, writeText, STORE_PREFIX } from "./store.js";
import { isDamagedCopyName } from "./kept-records.js";
import { moveKeysToCredentialStore, keyWritesSettled } from "./credentials.js";

/** The folder the backups go into, in iCloud Drive or in Documents. */
export const BACKUP_DIR_NAME = "Penmoor Backups";
/** A backup's file name: the local day in the first group, the tag (if any) in the second. */
export const BACKUP_FILE_RE = /^penmoor-backup-(\d{4}-\d{2}-\d{2})(?:-([a-z-]+))?\.json$/;
/** How many backup files are kept (besides the largest). */
export const BACKUP_KEEP = 14;
/** Fired on the window after every backup written, tagged or not (no detail). */
export const BACKUP_DONE_EVENT = "pm:backup-done";
/** The tag of the copy made just before a restore. */
export const BEFORE_RESTORE_TAG = "before-restore";
/** The first daily check comes this long after the start, then one every hour from the start. */
export const FIRST_CHECK_MS = 30_000;
export const CHECK_EVERY_MS = 3_600_000;

/** The data-folder files a backup carries and a restore puts back (no path separators). */
const DATA_FILE_RE = /^[\w.-]+\.json$/;
/**
 * A data file that is a live record. The copy kept of a damaged record is
 * none: a backup leaves it out, and a restore neither writes nor removes it.
 */
const isLiveDataFile = (name) => DATA_FILE_RE.test(name) && !isDamagedCopyName(name);
const ICLOUD_DRIVE = ["Library", "Mobile Documents", "com~apple~CloudDocs"];
const LAST_BACKUP = STORE_PREFIX + "last-backup";
const LIST_KEY = STORE_PREFIX + "collaborators";
const SEARCH_KEY = STORE_PREFIX + "tavilykey";
/** Backup files hold access keys: only their owner may read them. */
const OWNER_ONLY = 0o600;

// ---- time ------------------------------------------------------------------------------

const [clock, setClock] = settableClock();

/** The clock the backups read and set their timers by; its methods are looked up at every use. */
export const backupClock = clock;

/** Puts `clock` (any of the five methods) in place; returns the function that puts the real one back. */
export function setBackupClock(other) {
  return setClock(other);
}

const now = () => new Date(backupClock.now());
const two = (n) => String(n).padStart(2, "0");

/** The local date of `date` as "YYYY-MM-DD" (not the UTC date, which is another day near midnight). */
export function localDay(date = now()) {
  return `${String(date.getFullYear()).padStart(4, "0")}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

/** Whether an ISO time falls on today's local date. */
function isToday(iso) {
  if (typeof iso !== "string" || !iso) return false;
  const d = new Date(iso);
  return !Number.isNaN(d.getTime()) && localDay(d) === localDay();
}

/** The file name of a backup of `day` with `tag` ("" for none). */
export function backupFileName(day, tag = "") {
  return `penmoor-backup-${day}${tag ? "-" + tag : ""}.json`;
}

// ---- small helpers -------------------------------------------------------------------------

const messageOf = (err) => (err && err.message ? err.message : String(err || ""));

function bridgeOrFail() {
  const b = shellBridge();
  if (!b) throw new Error(L("Backups are made only in the desktop app.", "只有桌面版 App 才能备份。"));
  return b;
}

function fire(name) {
  if (typeof window !== "undefined" && typeof window.dispatchEvent === "function") window.dispatchEvent(new Event(name));
}

function readLastBackup() {
  try {
    const ls = localStore();
    return ls ? ls.getItem(LAST_BACKUP) : null;
  } catch {
    return null;
  }
}

function writeLastBackup() {
  try {
    const ls = localStore();
    if (ls) ls.setItem(LAST_BACKUP, now().toISOString());
  } catch {
    // a refused write costs at most one more backup today
  }
}

const inDir = (b, dir, name) => b.path.join(dir, name);

function pageStorage() {
  const ls = localStore();
  if (!ls) throw new Error("no local storage");
  return ls;
}

/** The keys of every "pm:" entry of local storage. */
function settingNames(ls) {
  const names = [];
  for (let i = 0; i < ls.length; i++) {
    const name = ls.key(i);
    if (typeof name === "string" && name.startsWith(STORE_PREFIX) && !isDamagedCopyName(name)) names.push(name);
  }
  return names;
}

// ---- the folder ----------------------------------------------------------------------------

let place = null; // { dir, icloud } once chosen; a failure is not remembered
let choosing = null;

/**
 * The backup place of this run, { dir, icloud }: the iCloud Drive folder when
 * it exists or can be made without making any parent (which fails exactly
 * where iCloud Drive is missing), else "Penmoor Backups" in Documents, made
 * with its parents. Fails when neither can be used; the next call tries again.
 */
export function backupFolder() {
  if (place) return Promise.resolve(place);
  if (!choosing) {
    choosing = chooseFolder().then(
      (chosen) => {
        place = chosen;
        choosing = null;
        return chosen;
      },
      (err) => {
        choosing = null;
        throw err;
      },
    );
  }
  return choosing;
}

/** The place chosen in this run, or null while it is not (yet) known. */
export function backupPlace() {
  return place;
}

async function chooseFolder() {
  const b = bridgeOrFail();
  try {
    const home = await b.path.homeDir();
    const dir = await b.path.join(home, ...ICLOUD_DRIVE, BACKUP_DIR_NAME);
    let there = false;
    try {
      there = (await b.fs.exists(dir)) === true;
    } catch {
      there = false;
    }
    if (!there) {
      try {
        await b.fs.mkdir(dir, { recursive: false });
        there = true;
      } catch {
        there = false; // no iCloud Drive here
      }
    }
    if (there) return { dir, icloud: true };
  } catch {
    // no home folder to look in: Documents
  }
  try {
    const dir = await b.path.join(await b.path.documentDir(), BACKUP_DIR_NAME);
    let there = false;
    try {
      there = (await b.fs.exists(dir)) === true;
    } catch {
      there = false;
    }
    if (!there) await b.fs.mkdir(dir, { recursive: true });
    return { dir, icloud: false };
  } catch (err) {
    throw new Error(L("The backup folder can’t be opened.", "备份文件夹打不开。") + " (" + messageOf(err) + ")");
  }
}

/** Where backups go, in words: the iCloud Drive folder, or (also while it is being chosen) the one in Documents. */
export function backupWhere(where = place) {
  if (where && where.icloud) return L(`the “${BACKUP_DIR_NAME}” folder in iCloud Drive`, ` iCloud 云盘里的「${BACKUP_DIR_NAME}」文件夹`);
  return L(`the “${BACKUP_DIR_NAME}” folder in Documents`, `「文稿」里的「${BACKUP_DIR_NAME}」文件夹`);
}

// ---- what a backup holds -----------------------------------------------------------------------

/** A stored value with the key a reference stands for; a reference with no key in this run stays as it is. */
function clearKey(value) {
  if (!isKeyRef(value)) return value;
  const key = accessKeys.get(value);
  return typeof key === "string" && key ? key : value;
}

/** A setting's text as it goes into a backup: the two keyed settings carry the keys themselves. */
function settingForBackup(name, text) {
  if (name === SEARCH_KEY) return clearKey(text);
  if (name !== LIST_KEY) return text;
  let list;
  try {
    list = JSON.parse(text);
  } catch {
    return text;
  }
  if (!Array.isArray(list)) return text;
  let changed = false;
  const out = list.map((c) => {
    if (!c || typeof c !== "object" || !isKeyRef(c.apiKey)) return c;
    const key = clearKey(c.apiKey);
    if (key === c.apiKey) return c;
    changed = true;
    return { ...c, apiKey: key };
  });
  return changed ? JSON.stringify(out) : text;
}

/** How many data files are read at once. */
export const READS_AT_ONCE = 16;

/**
 * Runs `work(i)` for every i below `count`, at most `atOnce` at a time;
 * rejects with the first failure (the others then end unheeded).
 */
export async function inTurns(count, atOnce, work) {
  let next = 0;
  let failed = null;
  const lane = async () => {
    while (next < count && !failed) {
      const i = next++;
      try {
        await work(i);
      } catch (err) {
        failed = failed || { err };
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(atOnce, count) }, lane));
  if (failed) throw failed.err;
}

/**
 * Everything the application keeps, as { files, local } (each file's text as
 * `TextPieces`, the pieces it was read in). A data file that
 * cannot be read, or a data folder that cannot be listed, fails the whole
 * snapshot: a backup that silently lacks a file is worse than none. A file
 * that went away between the listing and its reading was simply deleted.
 */
async function snapshot(b) {
  const cannot = (err) => new Error(L("The data folder could not be read: ", "数据文件夹读不出来：") + messageOf(err));
  let dataDir;
  let entries;
  try {
    dataDir = await b.path.appDataDir();
    entries = await b.fs.readDir(dataDir);
  } catch (err) {
    throw cannot(err);
  }
  const names = (Array.isArray(entries) ? entries : [])
    .filter((entry) => entry && !entry.isDirectory && typeof entry.name === "string" && isLiveDataFile(entry.name))
    .map((entry) => entry.name);
  // Each read is a call to the shell and back: one at a time, a folder of
  // thousands of records spends most of the backup waiting between them.
  // Several wait at once, the file service reading them on its own threads,
  // and the paths are made here, not by a call each: the separator is the one
  // the shell puts between a folder and a name.
  const texts = new Array(names.length);
  const first = names.length ? String(await inDir(b, dataDir, names[0])) : "";
  const sep = first.startsWith(dataDir) && first.endsWith(names[0]) ? first.slice(dataDir.length, first.length - names[0].length) : null;
  const readOne = async (i) => {
    const path = sep === null ? await inDir(b, dataDir, names[i]) : dataDir + sep + names[i];
    try {
      texts[i] = await readText(b, path, { pieces: true });
    } catch (err) {
      let gone = false;
      try {
        gone = (await b.fs.exists(path)) === false;
      } catch {
        gone = false;
      }
      // A file the shell cannot hand over within the program's file-size
      // limit would make a backup past that limit too: said as such.
      if (!gone) throw isPastFileLimit(err) ? new Error(writeFailureText(err)) : cannot(err);
    }
  };
  await inTurns(names.length, READS_AT_ONCE, readOne);
  // in the folder's order, as one at a time put them
  const files = {};
  names.forEach((name, i) => {
    if (texts[i] !== undefined) files[name] = texts[i];
  });
  const local = {};
  try {
    const ls = pageStorage();
    for (const name of settingNames(ls)) {
      const text = ls.getItem(name);
      if (text !== null) local[name] = settingForBackup(name, text);
    }
  } catch (err) {
    throw new Error(L("The settings could not be read: ", "设置读不出来：") + messageOf(err));
  }
  return { files, local };
}

/**
 * The backup file's text: one JSON object, members in this order, no
 * indentation. Built in slices and kept in the pieces it was made in (the
 * files' texts in the pieces they were read in): joined, the text of a data
 * folder of megabytes would be copied whole on the page, once to make it and
 * again to hand it to the shell, which takes it a piece at a time.
 */
async function backupText({ files, local }) {
  return jsonPiecesInSlices({
    app: "Penmoor",
    kind: "backup",
    format: 1,
    version: await appVersion(),
    createdAt: now().toISOString(),
    files,
    local,
  });
}

// ---- writing, listing, pruning ----------------------------------------------------------------

/**
 * Writes one backup of everything (`tag` "" for the daily kind, else for
 * instance "before-restore") into the backup folder and returns its name;
 * another of the same kind on the same day replaces it. An untagged backup
 * records its time in "pm:last-backup" and prunes. Fails, writing nothing,
 * when the data cannot be read completely or the file cannot be written.
 */
export async function writeBackup(tag = "") {
  const b = bridgeOrFail();
  const kind = typeof tag === "string" ? tag : "";
  if (kind && !/^[a-z-]+$/.test(kind)) throw new Error(`bad backup tag: ${kind}`);
  const text = await backupText(await snapshot(b));
  const { dir } = await backupFolder();
  const name = backupFileName(localDay(), kind);
  try {
    await writeText(b, await inDir(b, dir, name), text, { mode: OWNER_ONLY });
  } catch (err) {
    throw new Error(writeFailureText(err)); // a full disk said as such
  }
  if (!kind) {
    writeLastBackup();
    try {
      await pruneBackups();
    } catch {
      // the next backup prunes again
    }
  }
  fire(BACKUP_DONE_EVENT);
  return name;
}

/** The backups in the backup folder as { name, day, tag }, newest first (by name); none when it cannot be listed. */
export async function listBackups() {
  try {
    const b = bridgeOrFail();
    const { dir } = await backupFolder();
    const entries = await b.fs.readDir(dir);
    const out = [];
    for (const entry of Array.isArray(entries) ? entries : []) {
      if (!entry || entry.isDirectory || typeof entry.name !== "string") continue;
      const m = BACKUP_FILE_RE.exec(entry.name);
      if (m) out.push({ name: entry.name, day: m[1], tag: m[2] || "" });
    }
    return out.sort((a, z) => (a.name < z.name ? 1 : a.name > z.name ? -1 : 0));
  } catch {
    return [];
  }
}

/**
 * Removes the backups beyond the newest 14 (tagged ones count too), except
 * the largest, the first in the list among equals. A size that cannot be read
 * counts as 0; failed removals are ignored. Resolves to the names removed.
 */
export async function pruneBackups() {
  const list = await listBackups();
  if (list.length <= BACKUP_KEEP) return [];
  const b = bridgeOrFail();
  const { dir } = await backupFolder();
  const sizes = [];
  for (const entry of list) {
    let size = 0;
    try {
      const st = await b.fs.stat(await inDir(b, dir, entry.name));
      size = Number.isFinite(st && st.size) ? st.size : 0;
    } catch {
      size = 0;
    }
    sizes.push(size);
  }
  let largest = 0;
  for (let i = 1; i < sizes.length; i++) if (sizes[i] > sizes[largest]) largest = i;
  const removed = [];
  for (let i = BACKUP_KEEP; i < list.length; i++) {
    if (i === largest) continue;
    try {
      await b.fs.remove(await inDir(b, dir, list[i].name));
      removed.push(list[i].name);
    } catch {
      // left for the next prune
    }
  }
  return removed;
}

// ---- the schedule ----------------------------------------------------------------------------

let backupBusy = false;
let restoring = false;
let releaseWrites = null; // ends the store's hold on writes that a restore set
let timers = null;

/**
 * The daily check: inside the desktop shell, unless a daily backup is being
 * written or a restore runs, and unless "pm:last-backup" is on today's local
 * date, writes an untagged backup. Every failure is swallowed and nothing is
 * recorded, so the next check tries again. Resolves to the name written, or null.
 */
export async function dailyBackup() {
  if (!shellBridge() || backupBusy || restoring) return null;
  if (isToday(readLastBackup())) return null;
  backupBusy = true;
  try {
    return await writeBackup("");
  } catch {
    return null;
  } finally {
    backupBusy = false;
  }
}

/**
 * Starts the daily checks, once, inside the desktop shell only: the first 30
 * seconds after the start, then every hour counted from the start, for a
 * machine left running across midnight. Resolves to whether it started them.
 */
export function startDailyBackups() {
  if (timers || !shellBridge()) return false;
  const check = () => {
    dailyBackup();
  };
  timers = { first: backupClock.setTimeout(check, FIRST_CHECK_MS), every: backupClock.setInterval(check, CHECK_EVERY_MS) };
  return true;
}

/** Stops the daily checks (tests). */
export function stopDailyBackups() {
  if (!timers) return;
  backupClock.clearTimeout(timers.first);
  backupClock.clearInterval(timers.every);
  timers = null;
}

/** Forgets the run's folder choice, schedule and restore (tests). */
export function resetBackups() {
  stopDailyBackups();
  if (releaseWrites) releaseWrites();
  releaseWrites = null;
  place = null;
  choosing = null;
  backupBusy = false;
  restoring = false;
}

// ---- restoring -------------------------------------------------------------------------------

const notABackup = () => new Error(L("This file could not be read as a Penmoor backup.", "这个文件读不出来，不是完整的 Penmoor 备份。"));
// (the backup is fine: the shell cannot hand a file past the program's file-size limit to the page)
const pastFileLimit = () =>
  new Error(
    L(
      "This backup is larger than this computer lets Penmoor write a file (its file-size limit), so it cannot be restored here. Nothing was changed.",
      "这份备份超过了这台电脑允许 Penmoor 写入的文件大小上限，在这里没法恢复。现在的内容都没有动。",
    ),
  );

const isPlainObject = (v) => !!v && typeof v === "object" && !Array.isArray(v);

/**
 * What a parsed backup puts back, or null when it is no backup: its data files
 * (names without path separators, text values) and its settings (keys under
 * "pm:", text values); anything else in it is ignored. Whether a file is a
 * backup at all is `isBackupText`'s to say, as for every reader of files.
 */
export function readBackup(parsed) {
  if (!isPlainObject(parsed) || parsed.kind !== "backup" || !isPlainObject(parsed.files)) return null;
  if (parsed.local !== undefined && !isPlainObject(parsed.local)) return null;
  const files = Object.entries(parsed.files).filter(([name, text]) => isLiveDataFile(name) && typeof text === "string");
  const local = Object.entries(parsed.local || {}).filter(([name, text]) => name.startsWith(STORE_PREFIX) && !isDamagedCopyName(name) && typeof text === "string");
  return { files, local };
}

function reloadPage() {
  if (typeof window !== "undefined" && window.location && typeof window.location.reload === "function") window.location.reload();
}

/**
 * Restores the listed backup `name`, then reloads the page. The chosen file is
 * read and checked first, then what is there now is saved as a "before-restore"
 * backup (complete, or the restore stops); until then nothing has changed.
 * From there the store takes no other writes, so nothing the page still keeps
 * in memory lands on what is put back: the data files are replaced, the "pm:"
 * settings replaced, the keys put into the credential store, and the page
 * reloaded. `reload` replaces the page's reload (tests).
 */
export async function restoreBackup(name, { reload = reloadPage } = {}) {
  const b = bridgeOrFail();
  if (typeof name !== "string" || !BACKUP_FILE_RE.test(name)) throw notABackup();
  const { dir } = await backupFolder();
  let backup;
  try {
    // Parsed now: today's "before-restore" file is about to be written over.
    // Only what every reader of a person's files refuses as a backup is one.
    const text = await readText(b, await inDir(b, dir, name));
    backup = isBackupText(text) ? readBackup(await parseInSlices(text)) : null;
  } catch (err) {
    if (isPastFileLimit(err)) throw pastFileLimit();
    backup = null;
  }
  if (!backup) throw notABackup();
  if (restoring) throw new Error(L("A restore is already running.", "已经在恢复了。"));
  restoring = true; // no daily backup meanwhile
  try {
    await writeBackup(BEFORE_RESTORE_TAG);
    const dataDir = await b.path.appDataDir();
    const present = await b.fs.readDir(dataDir);

    releaseWrites = holdStoreWrites(L("Penmoor is restoring a backup.", "正在从备份恢复。"));

    const keep = new Set(backup.files.map(([file]) => file));
    for (const entry of Array.isArray(present) ? present : []) {
      if (!entry || entry.isDirectory || typeof entry.name !== "string") continue;
      if (!isLiveDataFile(entry.name) || keep.has(entry.name)) continue;
      try {
        await b.fs.remove(await inDir(b, dataDir, entry.name));
      } catch {
        // a file left over does no harm
      }
    }
    for (const [file, text] of backup.files) await writeText(b, await inDir(b, dataDir, file), text);

    const ls = pageStorage();
    for (const k of settingNames(ls)) ls.removeItem(k);
    let refused = null;
    for (const [k, text] of backup.local) {
      try {
        ls.setItem(k, text);
      } catch (err) {
        refused = refused || err;
      }
    }
    await moveKeysToCredentialStore();
    await keyWritesSettled();
    if (refused) throw refused;
    writeLastBackup();
  } catch (err) {
    restoring = false;
    if (releaseWrites) releaseWrites();
    releaseWrites = null;
    throw err instanceof Error ? err : new Error(messageOf(err));
  }
  reload();
  return true;
}
