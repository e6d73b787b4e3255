// One of the program's backups, in every shape a person's files may hold it,
// never reaches anything an AI is shown: the knowledge base's add, Read's
// "Choose a file…", Write's reference files and a new document from a file
// each refuse it unread, in the interface language; files that only look a
// little like one are taken as any other file. One rule says what a backup
// is: the restore takes back no file those readers take, and takes back
// every backup the program wrote, however re-saved.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createFakeBridge } from "../support/fake-bridge.js";
import { backupShapes, pageInShellWithKey } from "../support/backup-shapes.js";
import { storage } from "../../web/storage/store.js";
import { setLang } from "../../web/foundation/lang.js";
import { useCredentialStore } from "../../web/storage/credentials.js";
import { writeBackup, resetBackups, restoreBackup, BACKUP_DIR_NAME } from "../../web/storage/backup.js";
import { looksLikeBackup, BACKUP_HEAD_BYTES } from "../../web/foundation/backup-content.js";
import { fileToPlainText } from "../../web/import/index.js";
import { KB_INDEX_KEY } from "../../web/knowledge/store.js";
import { importFiles, dismissJob } from "../../web/knowledge/import-job.js";
import { importFile } from "../../web/read/import/import-files.js";
import { importFileForWriting } from "../../web/write/transfer/io.js";

const KEY = "sk-ant-api03-Qx7Lm2Np9Rs4Tv6Wy8Za1Bc3De5Fg7Hj9Kl";
const DATA = "/home/person/.local/share/com.penmoor.app";
const WORDS = {
  en: {
    kb: "a Penmoor backup — it holds your API keys, so it stays out of the knowledge base",
    read: "That file is a Penmoor backup — it holds your API keys, so it is not opened as a reading.",
    write: "That file is a Penmoor backup — it holds your API keys, so it is not opened as a document.",
    any: "a Penmoor backup — it holds your API keys, so it is never shown to an AI.",
  },
  zh: {
    kb: "这是 Penmoor 的备份，里面有你的 API key，不放进知识库",
    read: "这是 Penmoor 的备份，里面有你的 API key，不拿来共读。",
    write: "这是 Penmoor 的备份，里面有你的 API key，不拿来新建文档。",
    any: "这是 Penmoor 的备份，里面有你的 API key，不会拿给 AI 看。",
  },
};

let page;
let shapes;

before(async () => {
  const bridge = createFakeBridge({ dirs: [DATA] });
  page = pageInShellWithKey(bridge, KEY);
  await storage.set("shared-document-v5_d1", JSON.stringify({ docId: "d1", sections: [{ id: "s", title: "", text: "<p>" + "A long draft. ".repeat(300) + "</p>" }] }), true);
  const name = await writeBackup("");
  const written = bridge.__fake.files()[Object.keys(bridge.__fake.files()).find((p) => p.endsWith(name))];
  assert.ok(written.includes(KEY), "the backup holds the key itself");
  shapes = backupShapes(written);
});

after(() => {
  dismissJob();
  resetBackups();
  useCredentialStore(null);
  page.restore();
  setLang("en");
});

const fileOf = (shape, name = shape.name) => new File([shape.text], name);
const txtName = (name) => (name.endsWith(".txt") ? name : name.replace(/\.[a-z]+$/, "") + ".txt");

test("each shape is known by its beginning: a backup whatever its order, indentation or name, never by kind and files alone", () => {
  for (const s of shapes) assert.equal(looksLikeBackup(s.text.slice(0, BACKUP_HEAD_BYTES)), s.backup, s.what);
});

test("every reader of a person's files refuses each backup unread, with its reason in the interface language, and takes the rest", async () => {
  for (const lang of ["en", "zh"]) {
    setLang(lang);
    const words = WORDS[lang];
    for (const s of shapes) {
      const what = `${s.what} (${lang})`;

      // the knowledge base's "Add files" (in Chinese, under another name: the English pass added the rest)
      dismissJob();
      const job = await importFiles([fileOf(s, lang === "en" ? s.name : "副本 " + s.name)], false);
      assert.deepEqual(job.skipped.map((x) => x.reason), s.backup ? [words.kb] : [], what);

      // Read's "Choose a file…"
      const read = await importFile(fileOf(s));
      if (s.backup) assert.deepEqual(read, { error: words.read }, what);
      else assert.ok(!read.error && read.text.includes(s.mark), what);

      // Write's reference files read through the any-file reader
      const ref = await fileToPlainText(fileOf(s)).then(
        (text) => ({ text }),
        (err) => ({ code: err.code, message: err.message }),
      );
      if (s.backup) assert.deepEqual(ref, { code: "backup", message: words.any }, what);
      else assert.ok(ref.text && ref.text.includes(s.mark), what);

      // a new document from the file (a text file as the picker takes it)
      const started = [];
      const w = { life: { startFromImportedHtml: (html, title) => (started.push(title), "doc-1") } };
      const made = await importFileForWriting(fileOf(s, txtName(s.name)), w).then(
        (r) => r.docId,
        (err) => err.message,
      );
      assert.equal(made, s.backup ? words.write : "doc-1", what);
      assert.equal(started.length, s.backup ? 0 : 1, what);
    }
  }
  const stored = JSON.parse((await storage.get(KB_INDEX_KEY, true))?.value ?? "[]").map((x) => x.name);
  const taken = shapes.filter((s) => !s.backup).map((s) => s.name);
  assert.deepEqual(stored, [...taken, ...taken.map((n) => "副本 " + n)]);
  const items = Object.entries(globalThis.window.__PENMOOR__.__fake.appDataFiles()).filter(([f]) => f.startsWith("kb-item-v1_"));
  for (const [, text] of items) assert.ok(!text.includes(KEY.slice(13, 25)), "no stored item holds a piece of the key");
});

test("the restore takes back each shape that every reader refuses as a backup and no other, saying why in the interface language; every backup the program wrote restores", async () => {
  const NAME = "penmoor-backup-2025-03-01.json";
  const refused = { en: "This file could not be read as a Penmoor backup.", zh: "这个文件读不出来，不是完整的 Penmoor 备份。" };
  for (const lang of ["en", "zh"]) {
    for (const s of shapes) {
      const what = `${s.what} (${lang})`;
      const bridge = createFakeBridge({ dirs: [DATA], files: { [`/home/person/Documents/${BACKUP_DIR_NAME}/${NAME}`]: s.text } });
      const shell = pageInShellWithKey(bridge, KEY);
      setLang(lang);
      let reloaded = false;
      const got = await restoreBackup(NAME, { reload: () => (reloaded = true) }).then(
        () => "restored",
        (err) => err.message,
      );
      const data = bridge.__fake.appDataFiles();
      shell.restore();
      assert.equal(got, s.restores ? "restored" : refused[lang], what);
      assert.equal(reloaded, s.restores, what);
      if (!s.restores) continue;
      assert.equal(s.backup, true, what + ": a file the restore takes back is one every reader refuses");
      assert.deepEqual(data, JSON.parse(s.text).files, what + ": the data folder is the backup's");
    }
  }
});
