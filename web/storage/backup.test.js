// The daily backup and restore over the fake shell bridge, with a clock the
// tests move. The time zone is one where the local date differs from the UTC
// date for part of the day, so a day taken from the UTC time shows up.
process.env.TZ = "Asia/Shanghai";

import { test } from "node:test";
import assert from "node:assert/strict";
import {
  BACKUP_DIR_NAME,
  BACKUP_DONE_EVENT,
  BACKUP_FILE_RE,
  BACKUP_KEEP,
  backupFolder,
  backupWhere,
  dailyBackup,
  listBackups,
  localDay,
  pruneBackups,
  resetBackups,
  restoreBackup,
  setBackupClock,
  startDailyBackups,
  writeBackup,
} from "./backup.js";
import { chooseStorage, storage } from "./store.js";
import { looksLikeBackup, BACKUP_HEAD_BYTES } from "../foundation/backup-content.js";
import { accessKeys, collabKeyRef, SEARCH_KEY_REF } from "./keyrefs.js";
import { makeShellCredentials, unreadableKeyRefs, useCredentialStore } from "./credentials.js";
import { setLang } from "../foundation/lang.js";
import { createFakeBridge } from "../../tests/support/fake-bridge.js";
import { installPageGlobals } from "../../tests/support/web-storage.js";
import { manualClock } from "../../tests/support/fake-ai.js";

const HOME = "/home/person";
const DATA = HOME + "/.local/share/com.penmoor.app";
const DOCS_BACKUPS = HOME + "/Documents/" + BACKUP_DIR_NAME;
const ICLOUD_DRIVE = HOME + "/Library/Mobile Documents/com~apple~CloudDocs";
const REF1 = collabKeyRef("c1");
const REF2 = collabKeyRef("c2");
const HOUR = 3_600_000;
// 01:30 on 10 March in Shanghai, still 9 March in UTC.
const START = new Date(2025, 2, 10, 1, 30).getTime();
const TODAY = "2025-03-10";

const idle = async () => {
  for (let i = 0; i < 30; i++) await new Promise((r) => setImmediate(r));
};

/**
 * A page inside the fake shell: `data` are data-folder files by name, `backups`
 * backup-folder files by name, `local` local storage. Undone after the test.
 */
function inShell(t, { data = {}, backups = {}, local = {}, keyring = {}, dirs = [], fail = [], start = START } = {}) {
  const files = {};
  for (const [name, text] of Object.entries(data)) files[`${DATA}/${name}`] = text;
  for (const [name, text] of Object.entries(backups)) files[`${DOCS_BACKUPS}/${name}`] = text;
  const bridge = createFakeBridge({ files, dirs, keyring, fail });
  const page = installPageGlobals({ local, window: { __PENMOOR__: bridge } });
  chooseStorage({ win: page.window, localStorage: page.localStorage });
  useCredentialStore(makeShellCredentials(bridge));
  resetBackups();
  const clock = manualClock(start);
  const putClockBack = setBackupClock(clock);
  t.after(() => {
    resetBackups();
    putClockBack();
    useCredentialStore(null);
    page.restore();
    setLang("en");
  });
  const fake = bridge.__fake;
  const under = (dir) => {
    const out = {};
    for (const [path, text] of Object.entries(fake.files())) if (path.startsWith(dir + "/") && !path.slice(dir.length + 1).includes("/")) out[path.slice(dir.length + 1)] = text;
    return out;
  };
  return {
    bridge,
    fake,
    page,
    clock,
    ls: page.localStorage,
    dataFiles: () => under(DATA),
    backupFiles: () => under(DOCS_BACKUPS),
    backupOf: (name) => JSON.parse(under(DOCS_BACKUPS)[name]),
  };
}

const list = (...collabs) => JSON.stringify(collabs.map(([id, apiKey]) => ({ id, providerId: "anthropic", modelId: "m", name: id, apiKey })));

// ---- days and folders ---------------------------------------------------------------------------

test("the day of a backup is the local date, also where the UTC date is another", () => {
  assert.equal(localDay(new Date(START)), TODAY);
  assert.equal(new Date(START).toISOString().slice(0, 10), "2025-03-09");
  assert.equal(localDay(new Date(2024, 11, 31, 23, 59)), "2024-12-31");
  for (const [name, day, tag] of [
    ["penmoor-backup-2025-03-10.json", "2025-03-10", undefined],
    ["penmoor-backup-2025-03-10-before-restore.json", "2025-03-10", "before-restore"],
  ]) {
    const m = BACKUP_FILE_RE.exec(name);
    assert.deepEqual([m[1], m[2]], [day, tag]);
  }
  for (const name of ["penmoor-backup-2025-3-10.json", "penmoor-backup-2025-03-10-Tag.json", "../penmoor-backup-2025-03-10.json", "penmoor-backup-2025-03-10.json.bak"]) {
    assert.equal(BACKUP_FILE_RE.test(name), false, name);
  }
});

test("the backup folder: iCloud Drive when it is there, else Documents; a failure is tried again", async (t) => {
  const cases = [
    { what: "no iCloud Drive", dirs: [], dir: DOCS_BACKUPS, icloud: false },
    { what: "iCloud Drive present", dirs: [ICLOUD_DRIVE], dir: `${ICLOUD_DRIVE}/${BACKUP_DIR_NAME}`, icloud: true },
    { what: "the iCloud folder already made", dirs: [`${ICLOUD_DRIVE}/${BACKUP_DIR_NAME}`], dir: `${ICLOUD_DRIVE}/${BACKUP_DIR_NAME}`, icloud: true },
    { what: "the existence test fails, the folder cannot be made", dirs: [], fail: [{ op: "fs.exists", match: "CloudDocs" }], dir: DOCS_BACKUPS, icloud: false },
  ];
  for (const c of cases) {
    await t.test(c.what, async (t) => {
      const env = inShell(t, { dirs: c.dirs, fail: c.fail });
      assert.deepEqual(await backupFolder(), { dir: c.dir, icloud: c.icloud });
      assert.ok(env.fake.dirs().includes(c.dir));
      if (!c.icloud) assert.ok(!env.fake.dirs().some((d) => d.includes("Library")), "no parent of the iCloud folder was made");
    });
  }
  await t.test("neither folder can be used", async (t) => {
    const env = inShell(t, { fail: [{ op: "fs.mkdir", message: "Permission denied (os error 13)" }] });
    await assert.rejects(backupFolder(), (err) => err.message === "The backup folder can’t be opened. (Permission denied (os error 13))");
    env.fake.clearFailures();
    assert.deepEqual(await backupFolder(), { dir: DOCS_BACKUPS, icloud: false }, "the next call tries again");
  });
});

test("where backups go, in both languages", (t) => {
  t.after(() => setLang("en"));
  const icloud = { dir: "x", icloud: true };
  assert.equal(backupWhere(icloud), "the “Penmoor Backups” folder in iCloud Drive");
  assert.equal(backupWhere(null), "the “Penmoor Backups” folder in Documents");
  setLang("zh");
  assert.equal(backupWhere(icloud), " iCloud 云盘里的「Penmoor Backups」文件夹");
  assert.equal(backupWhere({ dir: "x", icloud: false }), "「文稿」里的「Penmoor Backups」文件夹");
});

// ---- writing ---------------------------------------------------------------------------------------

test("a backup holds every data file and setting, the keys themselves, and only its owner may read it", async (t) => {
  const mirror = list(["c1", REF1], ["c2", REF2]);
  const env = inShell(t, {
    data: {
      "shared-document-v5_d1.json": '{"docId":"d1"}',
      "_migrated-from-localstorage.json": "2025-01-01T00:00:00.000Z",
      "settings-backup-v1.json": mirror,
      "has space.json": "not a store file",
      "notes.txt": "not JSON",
      "sub/inner.json": "inside a folder",
    },
    dirs: [DATA + "/folder.json"],
    local: {
      "pm:ui-lang": "en",
      "pm:collaborators": list(["c1", REF1], ["c2", REF2], ["c3", ""]),
      "pm:tavilykey": SEARCH_KEY_REF,
      "someone-else": "not ours",
    },
  });
  accessKeys.set(REF1, "sk-ant-one");
  accessKeys.set(SEARCH_KEY_REF, "tvly-two");
  unreadableKeyRefs.add(REF2); // locked this run: its reference stays, or the key is lost on restore

  const name = await writeBackup("");
  assert.equal(name, `penmoor-backup-${TODAY}.json`);
  const path = `${DOCS_BACKUPS}/${name}`;
  const text = env.backupFiles()[name];
  assert.ok(!text.includes("\n"), "no indentation");
  const b = JSON.parse(text);
  assert.deepEqual(Object.keys(b), ["app", "kind", "format", "version", "createdAt", "files", "local"]);
  assert.deepEqual([b.app, b.kind, b.format, b.version, b.createdAt], ["Penmoor", "backup", 1, "0.4.1", "2025-03-09T17:30:00.000Z"]);
  assert.deepEqual(b.files, {
    "shared-document-v5_d1.json": '{"docId":"d1"}',
    "_migrated-from-localstorage.json": "2025-01-01T00:00:00.000Z",
    "settings-backup-v1.json": mirror,
  });
  assert.deepEqual(Object.keys(b.local).sort(), ["pm:collaborators", "pm:tavilykey", "pm:ui-lang"]);
  assert.deepEqual(JSON.parse(b.local["pm:collaborators"]).map((c) => c.apiKey), ["sk-ant-one", REF2, ""]);
  assert.equal(b.local["pm:tavilykey"], "tvly-two");
  assert.equal(env.fake.fileModes()[path], 0o600);

  // the settings themselves keep their references
  assert.equal(env.ls.getItem("pm:tavilykey"), SEARCH_KEY_REF);
  assert.equal(env.ls.getItem("pm:last-backup"), new Date(START).toISOString());
  assert.deepEqual(env.page.events, [BACKUP_DONE_EVENT]);

  // a second backup that day replaces the first; a tagged one records no time
  env.ls.setItem("pm:username", "Ada");
  env.clock.advance(HOUR);
  await writeBackup("");
  env.ls.removeItem("pm:last-backup");
  assert.equal(await writeBackup("before-restore"), `penmoor-backup-${TODAY}-before-restore.json`);
  assert.deepEqual(Object.keys(env.backupFiles()).sort(), [`penmoor-backup-${TODAY}-before-restore.json`, name]);
  assert.equal(env.backupOf(name).local["pm:username"], "Ada");
  assert.equal(env.ls.getItem("pm:last-backup"), null);
  assert.deepEqual(env.page.events, [BACKUP_DONE_EVENT, BACKUP_DONE_EVENT, BACKUP_DONE_EVENT]);
});

test("a backup is known by its beginning, wherever a copy lies and whatever its name; nothing else is taken for one", async (t) => {
  const env = inShell(t, {
    data: { "kb-item-v1_x.json": JSON.stringify({ id: "x", name: "n", content: '{"app":"Penmoor","kind":"backup"}' }) },
    local: { "pm:collaborators": list(["c1", REF1]) },
  });
  accessKeys.set(REF1, "sk-ant-api03-Qx7Lm2Np9Rs4Tv6Wy8Za1Bc3");
  const name = await writeBackup("");
  const written = env.backupFiles()[name];
  const cases = [
    // [what, the beginning of a file's text, a backup?]
    ["the program's own backup, its first bytes", written.slice(0, BACKUP_HEAD_BYTES), true],
    ["indented by an editor", JSON.stringify(JSON.parse(written), null, 2).slice(0, BACKUP_HEAD_BYTES), true],
    ["behind a byte-order mark", "\uFEFF" + written.slice(0, 300), true],
    ["cut short right after its kind", written.slice(0, written.indexOf('"backup"') + 8), true],
    ["naming no app, going on to its files", '{ "kind" : "backup", "format": 1, "files": {}}', true],
    ["another program's", '{"app":"Other","kind":"backup","files":{}}', false],
    ["another kind of Penmoor file", '{"app":"Penmoor","kind":"export","files":{}}', false],
    ["a backup's words inside a string", '{"note":"{\\"app\\":\\"Penmoor\\",\\"kind\\":\\"backup\\"}"}', false],
    ["one nested in another object", '{"copy":{"app":"Penmoor","kind":"backup","files":{}}}', false],
    ["one in a list", '[{"app":"Penmoor","kind":"backup","files":{}}]', false],
    ["a text quoting one", 'It begins {"app":"Penmoor","kind":"backup"', false],
    ["a kind that comes only after the files", '{"files":{},"kind":"backup"}', false],
    ["another tool's list of files", '{"kind":"backup","files":["photos/1.jpg"]}', false],
    ["another program's, its name last", '{"kind":"backup","format":1,"files":{},"app":"Other"}', false],
    ["sorted, its files running past the head", '{"app":"Penmoor","createdAt":"2025-03-09T17:30:00.000Z","files":{"a.json":"' + "x".repeat(BACKUP_HEAD_BYTES) + '"}', true],
    ["its name after a nested value whose strings hold brackets and escaped quotes", '{"files":{"a.json":"}]\\\\\\"}{[\\"","b":[1,{"c":"]"}]},\n\t"app" : "Penmoor"}', true],
    ["Penmoor's name inside a list", '{"list":[{"app":"Penmoor","kind":"backup"}],"kind":"notes"}', false],
    ["Penmoor's name as a key's value in a nested member", '{"about":{"app":"Penmoor"},"title":"x"}', false],
    ["a format marker and kind after a value cut short", '{"files":{"a.json":"{\"kind\":', false],
    ["nothing", "", false],
  ];
  for (const [what, head, want] of cases) assert.equal(looksLikeBackup(head), want, what);
});

test("a backup that cannot read everything writes nothing and records nothing", async (t) => {
  const data = { "a.json": "A", "b.json": "B" };
  const cases = [
    { what: "the data folder cannot be listed", fail: [{ op: "fs.readDir", match: "com.penmoor.app", message: "Input/output error" }], error: /data folder could not be read: Input\/output error/ },
    { what: "a data file cannot be read", fail: [{ op: "fs.readTextFile", match: "b.json", message: "Permission denied" }], error: /Permission denied/ },
    { what: "the backup file cannot be written", fail: [{ op: "fs.writeTextFile", match: "penmoor-backup", message: "No space left on device" }], error: /There is no space left on the disk, so this was not saved\. Free some space and try again\./ },
  ];
  for (const c of cases) {
    await t.test(c.what, async (t) => {
      const env = inShell(t, { data, fail: c.fail });
      await assert.rejects(writeBackup(""), c.error);
      assert.deepEqual(env.backupFiles(), {});
      assert.equal(env.ls.getItem("pm:last-backup"), null);
      assert.deepEqual(env.page.events, []);
    });
  }
  await t.test("a file deleted between the listing and its reading is simply not there", async (t) => {
    const env = inShell(t, { data });
    const read = env.bridge.fs.readTextFile;
    env.bridge.fs.readTextFile = async (path) => {
      if (path.endsWith("/b.json")) env.fake.removeFile(path);
      return read(path);
    };
    const name = await writeBackup("");
    assert.deepEqual(env.backupOf(name).files, { "a.json": "A" });
  });
});

test("the data files are read several at once, at most sixteen, and go into the backup whole in the folder's order", async (t) => {
  // the later files answer first, so the answers come back out of order
  const names = Array.from({ length: 30 }, (_, i) => `read-session-v1_r${String(i).padStart(2, "0")}.json`);
  const data = Object.fromEntries(names.map((name, i) => [name, JSON.stringify({ id: i, text: "line\n".repeat(i) + '"quoted" 中文' })]));
  const env = inShell(t, { data });
  const read = env.bridge.fs.readTextFile;
  let reading = 0;
  let most = 0;
  env.bridge.fs.readTextFile = async (path) => {
    most = Math.max(most, ++reading);
    const i = names.findIndex((n) => path.endsWith("/" + n));
    await new Promise((r) => setTimeout(r, i < 0 ? 0 : 60 - 2 * i));
    reading--;
    return read(path);
  };
  const name = await writeBackup("");
  const { files } = env.backupOf(name);
  assert.deepEqual(Object.keys(files), Object.keys(env.dataFiles()));
  for (const n of names) assert.equal(files[n], data[n]);
  assert.ok(most > 1 && most <= 16, `${most} reads at once`);
});

// ---- listing and pruning ----------------------------------------------------------------------------

const dayName = (i, tag = "") => `penmoor-backup-2025-01-${String(i).padStart(2, "0")}${tag ? "-" + tag : ""}.json`;

test("the list: backups only, newest first, the untagged one of a day before its before-restore copy", async (t) => {
  const env = inShell(t, {
    backups: {
      [dayName(3)]: "{}",
      [dayName(5, "before-restore")]: "{}",
      [dayName(5)]: "{}",
      "notes.json": "{}",
      [dayName(4) + ".bak"]: "{}",
    },
    dirs: [`${DOCS_BACKUPS}/${dayName(6)}`],
  });
  assert.deepEqual(await listBackups(), [
    { name: dayName(5), day: "2025-01-05", tag: "" },
    { name: dayName(5, "before-restore"), day: "2025-01-05", tag: "before-restore" },
    { name: dayName(3), day: "2025-01-03", tag: "" },
  ]);
  env.fake.fail("fs.readDir");
  assert.deepEqual(await listBackups(), [], "a failed listing gives none");
});

test("pruning keeps the newest 14 and the largest", async (t) => {
  const sized = (n, sizes) => Object.fromEntries(Array.from({ length: n }, (_, i) => [dayName(i + 1), "x".repeat(sizes[i + 1] ?? 10)]));
  const cases = [
    { what: "14 files: nothing goes", backups: sized(14, {}), gone: [] },
    { what: "15 of equal size: the oldest goes", backups: sized(15, {}), gone: [dayName(1)] },
    { what: "15 whose oldest is the largest: nothing goes", backups: sized(15, { 1: 50 }), gone: [] },
    { what: "16 whose oldest is the largest: it stays, the second oldest goes", backups: sized(16, { 1: 50 }), gone: [dayName(2)] },
    { what: "equal largest: the newer of them is kept", backups: sized(16, { 1: 50, 2: 50 }), gone: [dayName(1)] },
    {
      what: "tagged copies count too",
      backups: { ...sized(14, {}), [dayName(14, "before-restore")]: "x".repeat(10) },
      gone: [dayName(1)],
    },
  ];
  for (const c of cases) {
    await t.test(c.what, async (t) => {
      const env = inShell(t, { backups: c.backups });
      assert.deepEqual((await pruneBackups()).sort(), c.gone.slice().sort());
      const left = Object.keys(env.backupFiles());
      assert.equal(left.length, Object.keys(c.backups).length - c.gone.length);
      for (const g of c.gone) assert.ok(!left.includes(g));
    });
  }
  await t.test("a size that cannot be read counts as nothing; a failed removal is left", async (t) => {
    const env = inShell(t, { backups: sized(16, { 1: 50 }), fail: [{ op: "fs.stat", match: dayName(1) }, { op: "fs.remove", match: dayName(2) }] });
    // the oldest now counts as 0, so the largest is the newest; the second oldest cannot go
    assert.deepEqual(await pruneBackups(), [dayName(1)]);
    assert.equal(Object.keys(env.backupFiles()).length, 15);
  });
  await t.test("a daily backup prunes after writing", async (t) => {
    const env = inShell(t, { data: { "a.json": "A" }, backups: sized(BACKUP_KEEP, {}) });
    await writeBackup("");
    assert.equal(Object.keys(env.backupFiles()).length, BACKUP_KEEP);
    assert.ok(!env.backupFiles()[dayName(1)]);
  });
});

// ---- the schedule -------------------------------------------------------------------------------------

test("the daily check: 30 seconds after the start, then every hour from the start, one backup per local day", async (t) => {
  const env = inShell(t, { data: { "a.json": "A" } });
  const written = () => Object.keys(env.backupFiles()).sort();
  assert.equal(startDailyBackups(), true);
  assert.equal(startDailyBackups(), false, "started once");
  env.clock.advance(29_999);
  await idle();
  assert.deepEqual(written(), []);
  env.clock.advance(1);
  await idle();
  assert.deepEqual(written(), [`penmoor-backup-${TODAY}.json`]);
  const first = env.backupFiles()[`penmoor-backup-${TODAY}.json`];

  // the hourly checks on the same day write nothing
  env.ls.setItem("pm:username", "changed");
  env.clock.advance(HOUR - 30_000);
  await idle();
  assert.equal(env.backupFiles()[`penmoor-backup-${TODAY}.json`], first);

  // after local midnight (22:30 later), the next hourly check writes the new day's backup
  env.clock.advance(22 * HOUR);
  await idle();
  assert.deepEqual(written(), [`penmoor-backup-${TODAY}.json`, "penmoor-backup-2025-03-11.json"]);
  assert.equal(env.clock.pending(), 1, "only the hourly timer is left");
});

test("a failed daily backup is not counted and is tried again at the next hourly check", async (t) => {
  const env = inShell(t, { data: { "a.json": "A" }, fail: [{ op: "fs.readDir", match: "com.penmoor.app", times: 2 }] });
  startDailyBackups();
  env.clock.advance(30_000);
  await idle();
  assert.deepEqual(env.backupFiles(), {});
  assert.equal(env.ls.getItem("pm:last-backup"), null);
  env.clock.advance(HOUR - 30_000 - 1);
  assert.equal(await dailyBackup(), null, "a direct check fails the same way");
  env.clock.advance(1); // exactly one hour after the start
  await idle();
  assert.deepEqual(Object.keys(env.backupFiles()), [`penmoor-backup-${TODAY}.json`]);
});

test("two daily checks at once write one backup; outside the shell nothing starts", async (t) => {
  const env = inShell(t, { data: { "a.json": "A" } });
  const [a, b] = await Promise.all([dailyBackup(), dailyBackup()]);
  assert.deepEqual([a, b], [`penmoor-backup-${TODAY}.json`, null]);
  assert.equal(env.fake.log().filter((c) => c.op === "fs.writeTextFile").length, 1);

  delete env.page.window.__PENMOOR__;
  resetBackups();
  env.ls.removeItem("pm:last-backup");
  assert.equal(startDailyBackups(), false);
  assert.equal(env.clock.pending(), 0);
  assert.equal(await dailyBackup(), null);
});

// ---- restoring --------------------------------------------------------------------------------------

function backupText({ files, local, ...rest }) {
  return JSON.stringify({ app: "Penmoor", kind: "backup", format: 1, version: "0.4.1", createdAt: "2025-03-01T08:00:00.000Z", files, local, ...rest });
}

const OLD = "penmoor-backup-2025-03-01.json";
const presentState = () => ({
  data: {
    "shared-document-v5_now.json": "the document of today",
    "usage-v1.json": '{"months":{"2025-03":{}}}',
    "has space.json": "not a store file",
  },
  local: {
    "pm:ui-lang": "zh",
    "pm:username": "Today",
    "pm:collaborators": list(["c9", collabKeyRef("c9")]),
    "someone-else": "not ours",
  },
  keyring: { [collabKeyRef("c9")]: "sk-today" },
});
const oldBackup = () =>
  backupText({
    files: {
      "shared-document-v5_old.json": "the document of March",
      "usage-v1.json": '{"months":{}}',
      "../escape.json": "outside",
      "sub/inner.json": "in a folder",
      "number.json": 42,
    },
    local: {
      "pm:ui-lang": "en",
      "pm:collaborators": list(["c1", "sk-ant-restored"]),
      "pm:tavilykey": "tvly-restored",
      "pm:last-backup": "2025-03-01T08:00:00.000Z",
      "evil-key": "not a setting",
      "pm:odd": { not: "text" },
    },
  });

test("a restore saves the present state first, then puts the backup back, keys into the credential store, and reloads", async (t) => {
  const now = presentState();
  const env = inShell(t, { ...now, backups: { [OLD]: oldBackup() } });
  accessKeys.set(collabKeyRef("c9"), "sk-today");
  let atReload = null;
  await restoreBackup(OLD, {
    reload: () => {
      atReload = { keyring: env.fake.keyring(), data: env.dataFiles(), local: env.ls.dump() };
    },
  });
  assert.ok(atReload, "the page was reloaded");

  // the copy of what was there, complete, keys and all
  const before = env.backupOf(`penmoor-backup-${TODAY}-before-restore.json`);
  assert.deepEqual(before.files, { "shared-document-v5_now.json": "the document of today", "usage-v1.json": '{"months":{"2025-03":{}}}' });
  assert.equal(JSON.parse(before.local["pm:collaborators"])[0].apiKey, "sk-today");
  assert.equal(env.fake.fileModes()[`${DOCS_BACKUPS}/penmoor-backup-${TODAY}-before-restore.json`], 0o600);

  // the data folder: the backup's store files, nothing outside the folder, the odd file left alone
  assert.deepEqual(atReload.data, {
    "shared-document-v5_old.json": "the document of March",
    "usage-v1.json": '{"months":{}}',
    "has space.json": "not a store file",
  });
  assert.ok(!Object.keys(env.fake.files()).some((p) => p.includes("escape") || p.includes("inner")));

  // local storage: the backup's settings, keys as references, the restore's own time
  const ls = atReload.local;
  assert.deepEqual(Object.keys(ls).sort(), ["pm:collaborators", "pm:last-backup", "pm:tavilykey", "pm:ui-lang", "someone-else"]);
  assert.equal(ls["pm:ui-lang"], "en");
  assert.equal(JSON.parse(ls["pm:collaborators"])[0].apiKey, collabKeyRef("c1"));
  assert.equal(ls["pm:tavilykey"], SEARCH_KEY_REF);
  assert.equal(ls["pm:last-backup"], new Date(START).toISOString());
  assert.equal(ls["someone-else"], "not ours");
  assert.doesNotMatch(JSON.stringify(ls), /restored/, "no key in the clear");
  assert.equal(atReload.keyring[collabKeyRef("c1")], "sk-ant-restored");
  assert.equal(atReload.keyring[SEARCH_KEY_REF], "tvly-restored");
  assert.equal(atReload.keyring[collabKeyRef("c9")], "sk-today", "an entry the backup does not list is left");

  // nothing the page still keeps in memory lands on the restored files
  await assert.rejects(storage.set("usage-v1", '{"late":true}'), /restoring/);
  await storage.delete("shared-document-v5_old");
  assert.equal(env.dataFiles()["usage-v1.json"], '{"months":{}}');
  assert.ok(env.dataFiles()["shared-document-v5_old.json"]);

  // today's copy is the before-restore one: the daily check writes nothing today
  resetBackups();
  assert.equal(await dailyBackup(), null);
});

test("restoring today's before-restore copy puts back what it held, not the state it is replaced with", async (t) => {
  const copy = `penmoor-backup-${TODAY}-before-restore.json`;
  const env = inShell(t, {
    data: { "doc.json": "after the first restore" },
    local: { "pm:username": "After" },
    backups: { [copy]: backupText({ files: { "doc.json": "before the first restore" }, local: { "pm:username": "Before" } }) },
  });
  await restoreBackup(copy, { reload: () => {} });
  assert.deepEqual(env.dataFiles(), { "doc.json": "before the first restore" });
  assert.equal(env.ls.getItem("pm:username"), "Before");
  const replaced = env.backupOf(copy);
  assert.deepEqual(replaced.files, { "doc.json": "after the first restore" }, "the copy now holds the state just replaced");
});

// How the shell refuses to hand the page an answer past the program's file-size limit.
const PAST_LIMIT = "cannot hand an answer of 3145760 bytes to the page: it is larger than this computer lets Penmoor write a file (its file-size limit): File too large";
const pastLimit = {
  en: "This backup is larger than this computer lets Penmoor write a file (its file-size limit), so it cannot be restored here. Nothing was changed.",
  zh: "这份备份超过了这台电脑允许 Penmoor 写入的文件大小上限，在这里没法恢复。现在的内容都没有动。",
};

test("a restore that cannot start changes nothing", async (t) => {
  const NAME = "penmoor-backup-2025-02-01.json";
  const notBackup = "This file could not be read as a Penmoor backup.";
  const cases = [
    { what: "a JSON file without kind \"backup\"", text: JSON.stringify({ app: "Penmoor", files: {}, local: {} }), error: notBackup },
    { what: "files that are not an object", text: JSON.stringify({ kind: "backup", files: ["a.json"] }), error: notBackup },
    { what: "settings that are not an object", text: JSON.stringify({ kind: "backup", files: {}, local: "pm:x" }), error: notBackup },
    { what: "a broken file", text: '{"kind":"backup","files":{', error: notBackup },
    { what: "a name that is no backup's", name: "../settings-backup-v1.json", text: "{}", error: notBackup },
    { what: "a file that is not there", name: "penmoor-backup-2020-01-01.json", text: "{}", error: notBackup },
    {
      what: "a backup larger than the program's file-size limit, which the shell cannot hand over",
      text: backupText({ files: {}, local: {} }),
      fail: [{ op: "fs.readTextFile", match: "penmoor-backup-2025-02-01", message: PAST_LIMIT }],
      error: pastLimit.en,
    },
    {
      what: "the data folder cannot be listed for the before-restore copy",
      text: backupText({ files: {}, local: {} }),
      fail: [{ op: "fs.readDir", match: "com.penmoor.app", message: "Input/output error" }],
      error: /Input\/output error/,
    },
    {
      what: "a data file cannot be read for the before-restore copy",
      text: backupText({ files: {}, local: {} }),
      fail: [{ op: "fs.readTextFile", match: "doc.json", message: "Permission denied" }],
      error: /Permission denied/,
    },
    {
      what: "the before-restore copy cannot be written",
      text: backupText({ files: {}, local: {} }),
      fail: [{ op: "fs.writeTextFile", match: "before-restore", message: "No space left on device" }],
      error: /no space left on the disk/,
    },
  ];
  for (const c of cases) {
    await t.test(c.what, async (t) => {
      const env = inShell(t, {
        data: { "doc.json": "present" },
        local: { "pm:username": "Present", "pm:collaborators": list(["c1", REF1]) },
        keyring: { [REF1]: "sk-present" },
        backups: { [NAME]: c.text },
        fail: c.fail,
      });
      const data = env.dataFiles();
      const local = env.ls.dump();
      const backups = env.backupFiles();
      let reloaded = false;
      await assert.rejects(
        restoreBackup(c.name || NAME, { reload: () => (reloaded = true) }),
        (err) => (typeof c.error === "string" ? err.message === c.error : c.error.test(err.message)),
      );
      assert.equal(reloaded, false);
      assert.deepEqual(env.dataFiles(), data);
      assert.deepEqual(env.ls.dump(), local);
      assert.deepEqual(env.backupFiles(), backups, "no copy was left behind");
      assert.deepEqual(env.fake.keyring(), { [REF1]: "sk-present" });
      await storage.set("doc", "the page still saves"); // the store was not left holding writes
    });
  }
  await t.test("in Chinese", async (t) => {
    inShell(t, { data: { "doc.json": "x" }, backups: { [NAME]: "[]" } });
    setLang("zh");
    await assert.rejects(restoreBackup(NAME, { reload: () => {} }), { message: "这个文件读不出来，不是完整的 Penmoor 备份。" });
  });
  await t.test("past the file-size limit, in Chinese", async (t) => {
    inShell(t, { data: { "doc.json": "x" }, backups: { [NAME]: backupText({ files: {}, local: {} }) }, fail: [{ op: "fs.readTextFile", match: NAME, message: PAST_LIMIT }] });
    setLang("zh");
    await assert.rejects(restoreBackup(NAME, { reload: () => {} }), { message: pastLimit.zh });
  });
});

test("a damaged record's copy is no live record: a backup leaves it out, a restore neither removes nor writes one", async (t) => {
  const now = presentState();
  const copy = "term-bank-v1.damaged-2025-03-09T0930.json";
  now.data[copy] = "{the damaged list";
  const old = JSON.parse(oldBackup());
  old.files["kb-index-v1.damaged-2025-02-01T1200.json"] = "[broken";
  const env = inShell(t, { ...now, backups: { [OLD]: JSON.stringify(old) } });
  await restoreBackup(OLD, { reload: () => {} });
  const before = env.backupOf(`penmoor-backup-${TODAY}-before-restore.json`);
  assert.ok(!(copy in before.files), "the backup leaves the copy out");
  assert.equal(env.dataFiles()[copy], "{the damaged list", "the restore leaves the copy where it was");
  assert.ok(!("kb-index-v1.damaged-2025-02-01T1200.json" in env.dataFiles()), "a copy inside a backup is not brought back as a record");
});
