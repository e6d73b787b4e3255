// The program's own backups never go into the knowledge base: a backup
// written by the backup code into Documents, a copy of it renamed and moved,
// and one cut short, added as a folder through the file service and as
// chosen files; the backup folder itself is never even read.
import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { createFakeBridge } from "../../tests/support/fake-bridge.js";
import { pageInShellWithKey } from "../../tests/support/backup-shapes.js";
import { storage } from "../storage/store.js";
import { setLang } from "../foundation/lang.js";
import { useCredentialStore } from "../storage/credentials.js";
import { writeBackup, resetBackups, BACKUP_DIR_NAME } from "../storage/backup.js";
import { KB_INDEX_KEY } from "./store.js";
import { pickShellFolder } from "./shell-folder.js";
import { importFiles, dismissJob } from "./import-job.js";

const HOME = "/home/person";
const DOCS = HOME + "/Documents";
const KEY = "sk-ant-api03-Qx7Lm2Np9Rs4Tv6Wy8Za1Bc3De5Fg7Hj9Kl";
const NOTE = "Estoppel by convention needs a shared assumption of both parties.";

let bridge;
let page;
let backup; // the text of the backup the program wrote
const BACKUP_NAME = "penmoor-backup-2025-03-10.json";

/** A page inside the fake shell whose Documents hold `files`, the person's key among its access keys. */
function inShell(files = {}) {
  if (page) page.restore();
  bridge = createFakeBridge({ files, dirs: [HOME + "/.local/share/com.penmoor.app"], openDialog: DOCS });
  page = pageInShellWithKey(bridge, KEY);
}

beforeEach(async () => {
  setLang("en");
  inShell();
  const name = await writeBackup("");
  backup = bridge.__fake.files()[`${DOCS}/${BACKUP_DIR_NAME}/${name}`];
  assert.ok(backup.includes(KEY), "the backup holds the key itself");
  // the person's Documents, with that backup in its folder and copies of it elsewhere
  inShell({
    [`${DOCS}/${BACKUP_DIR_NAME}/${BACKUP_NAME}`]: backup,
    [DOCS + "/notes.txt"]: NOTE,
    [DOCS + "/Old/settings copy.txt"]: backup,
    [DOCS + "/Old/cut.json"]: backup.slice(0, 3000),
    [DOCS + "/Old/pretty.json"]: JSON.stringify(JSON.parse(backup), null, 2),
    [DOCS + "/config.json"]: '{"app":"Penmoor","kind":"settings","files":{}}',
  });
});

afterEach(() => {
  dismissJob();
  resetBackups();
  useCredentialStore(null);
  page.restore();
  page = null;
  setLang("en");
});

const listed = async () => JSON.parse((await storage.get(KB_INDEX_KEY, true))?.value ?? "[]").map((x) => (x.folder ? x.folder + "/" : "") + x.name);

// A browser file as a picker gives it (Node's File, with the folder picker's relative path when given).
const picked = (name, text, rel) => {
  const f = new File([text], name);
  if (rel) Object.defineProperty(f, "webkitRelativePath", { value: rel });
  return f;
};

test("a folder added through the file service: the backup folder is passed over unread, copies of a backup are refused with the reason", async () => {
  const reads = [];
  const readFile = bridge.fs.readFile;
  bridge.fs.readFile = (path) => (reads.push(path.slice(DOCS.length + 1)), readFile(path));

  const job = await importFiles(await pickShellFolder(bridge, "Add a folder"), true);
  const reason = "a Penmoor backup — it holds your API keys, so it stays out of the knowledge base";
  assert.deepEqual(
    job.skipped.map((s) => [s.name, s.reason]),
    [
      ["Documents/Old/cut.json", reason],
      ["Documents/Old/pretty.json", reason],
      ["Documents/Old/settings copy.txt", reason],
    ],
  );
  assert.equal(job.total, 5, "the backup folder's file is not even counted");
  assert.deepEqual((await listed()).sort(), ["Documents/config.json", "Documents/notes.txt"]);
  assert.ok(!reads.some((p) => p.startsWith(BACKUP_DIR_NAME + "/")), reads.join(", "));
  const items = Object.entries(bridge.__fake.appDataFiles()).filter(([f]) => f.startsWith("kb-item-v1_"));
  assert.equal(items.length, 2);
  for (const [, text] of items) assert.ok(!text.includes(KEY.slice(13, 25)), "no stored item holds a piece of the key");
});

test("chosen files and a folder chosen in the browser: a backup is refused whatever its name, in the interface language", async () => {
  const cases = [
    {
      lang: "en",
      files: [picked(BACKUP_NAME, backup), picked("my keys.txt", backup.slice(0, 500)), picked("notes.txt", NOTE)],
      fromFolder: false,
      skipped: [
        ["penmoor-backup-2025-03-10.json", "a Penmoor backup — it holds your API keys, so it stays out of the knowledge base"],
        ["my keys.txt", "a Penmoor backup — it holds your API keys, so it stays out of the knowledge base"],
      ],
      total: 3,
    },
    {
      lang: "zh",
      files: [
        picked("penmoor-backup-2025-03-10.json", backup, `Documents/${BACKUP_DIR_NAME}/penmoor-backup-2025-03-10.json`),
        picked("备份副本.md", backup, "Documents/旧的/备份副本.md"),
        picked("notes.txt", NOTE, "Documents/notes.txt"),
      ],
      fromFolder: true,
      skipped: [["Documents/旧的/备份副本.md", "这是 Penmoor 的备份，里面有你的 API key，不放进知识库"]],
      total: 2,
    },
    {
      lang: "en",
      // the picked folder is the backup folder itself: each backup in it says why
      files: [picked("penmoor-backup-2025-03-10.json", backup, `${BACKUP_DIR_NAME}/penmoor-backup-2025-03-10.json`)],
      fromFolder: true,
      skipped: [[`${BACKUP_DIR_NAME}/penmoor-backup-2025-03-10.json`, "a Penmoor backup — it holds your API keys, so it stays out of the knowledge base"]],
      total: 1,
    },
  ];
  for (const c of cases) {
    setLang(c.lang);
    dismissJob();
    const job = await importFiles(c.files, c.fromFolder);
    assert.deepEqual(
      job.skipped.map((s) => [s.name, s.reason]),
      c.skipped,
      c.lang,
    );
    assert.equal(job.total, c.total);
  }
  assert.deepEqual(await listed(), ["notes.txt", "Documents/notes.txt"]);
});
