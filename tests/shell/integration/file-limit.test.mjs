// A save larger than the program's file-size limit (what `ulimit -f` sets),
// in the real desktop program under Xvfb (tests/shell/page/file-limit.page.js).
// The limit is lowered on the program's own process once its page runs, so the
// engine's processes, which need large files of their own, keep theirs. The
// save fails with the file service's message, the copy saved before stays
// whole, nothing of the failed save is left in the data folder, and the program
// carries on: a smaller save of the same document goes through. A backup past
// the limit (tests/shell/page/file-limit-backup.page.js) ends too, in its own
// failure words, leaving the earlier backup and the data as they were.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pageTestSuite } from "./page-suite.mjs";
import { SHOTS } from "./harness.mjs";
import { fileNameFor } from "../../../web/storage/store.js";
import { docKeyFor } from "../../../web/write/document/model.js";

const run = promisify(execFile);
const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

const LIMIT = 1024 * 1024;
const DOC = "d-limit";
const FILE = fileNameFor(docKeyFor(DOC));

/** The program's limit on the size of the files it writes, from its process's limits. */
function fileSizeLimit(pid) {
  const line = readFileSync(`/proc/${pid}/limits`, "utf8")
    .split("\n")
    .find((l) => l.startsWith("Max file size"));
  return line ? line.split(/\s{2,}/).slice(1, 3) : null;
}

/**
 * The test's suite, whose page's "/shot"s run `steps[name](s, seen, name)`:
 * what the test saw while the page waited for it goes into `seen` (the report
 * server swallows a failure there, so the first one is kept as `seen.problem`
 * and the test throws it after).
 */
function limitSuite(steps) {
  const seen = {};
  const s = pageTestSuite({
    onShot: async (name) => {
      try {
        if (steps[name]) await steps[name](s, seen, name);
      } catch (err) {
        seen.problem = seen.problem || err;
      }
    },
  });
  return { s, seen };
}

/** Lowers the running program's file-size limit, soft and hard, to `limit` bytes (as `prlimit --fsize=N --pid …` does). */
async function lowerLimit(s, seen, limit) {
  seen.pid = s.app.pid();
  await run("prlimit", [`--fsize=${limit}`, "--pid", String(seen.pid)]);
  seen.limit = fileSizeLimit(seen.pid);
}

describe("a save past the program's file-size limit, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  const { s, seen } = limitSuite({
    "file-limit-set": (s, seen) => lowerLimit(s, seen, LIMIT),
    "file-limit-failed": async (s, seen, name) => {
      seen.afterFailure = { names: readdirSync(s.dirs.appData).sort(), text: readFileSync(join(s.dirs.appData, FILE), "utf8") };
      await s.x.screenshot(join(SHOTS, name + ".png"));
    },
  });

  test("the save fails with its message, the earlier copy stays whole, no temporary is left, and a smaller save goes through", async () => {
    const { dirs, server } = s;
    mkdirSync(dirs.appData, { recursive: true });
    writeFileSync(join(dirs.appData, "_migrated-from-localstorage.json"), "2025-01-01T09:00:00.000Z");
    writeFileSync(
      join(dirs.appData, "shell-test.json"),
      JSON.stringify({ port: server.port, page: "file-limit.html", docId: DOC, small: 200 * 1024, large: 3 * LIMIT }),
    );

    s.launch({ asOwner: true });
    const got = await s.report(1, 90_000, () => ({ seen }));
    const hidden = () => readdirSync(dirs.appData).filter((n) => n.startsWith("."));
    assert.ok(!got.exitedEarly, `the program ended: ${JSON.stringify(got.exitedEarly)}; beside its files: ${JSON.stringify(hidden())}`);
    assert.equal(got.error, undefined, got.error);
    if (seen.problem) throw seen.problem;
    assert.ok(seen.pid, "the program's process was found");
    assert.deepEqual(seen.limit, [String(LIMIT), String(LIMIT)], "the limit holds for the program's process");

    assert.equal(got.earlier.ok, true, JSON.stringify(got.earlier));
    assert.equal(got.large.ok, false, "the save larger than the limit is not reported as done");
    assert.match(got.large.error, /^This is larger than this computer lets Penmoor write a file \(its file-size limit\), so it was not saved\. The earlier copy is kept\.$/);

    // Between the failed save and the next one: the earlier copy, whole, and nothing beside it.
    const before = seen.afterFailure;
    assert.ok(before, "the data folder was looked at after the failed save");
    assert.deepEqual(
      before.names.filter((n) => n.startsWith(".")),
      [],
      "no temporary of the failed save is left in the data folder",
    );
    const earlier = JSON.parse(before.text);
    assert.equal(earlier.version, 1);
    assert.equal(earlier.doc.customTitle, "The contract earlier");
    assert.ok(before.text.length > 100 * 1024 && before.text.length < LIMIT);
    assert.deepEqual(got.readBack, { version: 1, title: "The contract earlier" }, "the page reads the earlier copy back");

    // The program carried on: the smaller save went through (and the report itself came over its HTTP service).
    assert.equal(got.after.ok, true, JSON.stringify(got.after));
    const now = JSON.parse(readFileSync(join(dirs.appData, FILE), "utf8"));
    assert.equal(now.version, 3);
    assert.equal(now.doc.customTitle, "The contract after");
    assert.deepEqual(hidden(), []);
    assert.equal(s.app.pid(), seen.pid, "the same program is still running");
  });
});

// The data folder of the backup case: a record whose text the shell hands over
// in an answer larger than the limit (Chinese takes two bytes a character
// there), and a few small ones.
const BACKUP_LIMIT = 524288;
const backupData = () => ({
  "kb-item-v1_long.json": JSON.stringify({ id: "long", name: "book.txt", text: "合同应当作为一个整体来解释。 “quoted” \\ ".repeat(20_000) }),
  ...Object.fromEntries(Array.from({ length: 5 }, (_, i) => [`read-session-v1_r${i}.json`, JSON.stringify({ id: "r" + i, paras: ["para " + i] })])),
  "_migrated-from-localstorage.json": "2025-01-01T09:00:00.000Z",
});

/** Every file of `dir` (not its folders) with its text. */
const filesOf = (dir) =>
  Object.fromEntries(
    readdirSync(dir, { withFileTypes: true })
      .filter((d) => !d.isDirectory())
      .map((d) => [d.name, readFileSync(join(dir, d.name), "utf8")])
      .sort(([a], [b]) => (a < b ? -1 : 1)),
  );

describe("a backup past the program's file-size limit, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  const { s, seen } = limitSuite({
    "file-limit-backup-set": async (s, seen) => {
      seen.backups = filesOf(join(s.dirs.documents, "Penmoor Backups"));
      seen.data = filesOf(s.dirs.appData);
      await lowerLimit(s, seen, BACKUP_LIMIT);
    },
    "file-limit-backup-failed": async (s, seen, name) => {
      seen.backupsAfter = filesOf(join(s.dirs.documents, "Penmoor Backups"));
      seen.dataAfter = filesOf(s.dirs.appData);
      await s.x.screenshot(join(SHOTS, name + ".png"));
    },
  });

  test("Back up now ends with the backup's failure words in either language, the buttons usable again, the earlier backup and the data untouched; restoring that backup says it is past the limit", async () => {
    const { dirs, server } = s;
    mkdirSync(dirs.appData, { recursive: true });
    for (const [name, text] of Object.entries(backupData())) writeFileSync(join(dirs.appData, name), text);
    writeFileSync(join(dirs.appData, "shell-test.json"), JSON.stringify({ port: server.port, page: "file-limit-backup.html" }));

    s.launch({ asOwner: true });
    const got = await s.report(1, 240_000, () => ({ seen }));
    assert.ok(!got.exitedEarly, JSON.stringify(got.exitedEarly));
    assert.equal(got.error, undefined, got.error);
    if (seen.problem) throw seen.problem;
    assert.deepEqual(seen.limit, [String(BACKUP_LIMIT), String(BACKUP_LIMIT)], "the limit holds for the program's process");

    const name = `penmoor-backup-${got.today}.json`;
    assert.equal(got.first.text, "Backed up just now.");
    assert.deepEqual(Object.keys(seen.backups), [name]);
    assert.ok(Buffer.byteLength(seen.backups[name]) > BACKUP_LIMIT, "the backup is larger than the limit");

    const limitWords = {
      en: "This is larger than this computer lets Penmoor write a file (its file-size limit), so it was not saved. The earlier copy is kept.",
      zh: "这份内容超过了这台电脑允许 Penmoor 写入的文件大小上限，这次没能保存。之前的版本还在。",
    };
    assert.deepEqual(got.refused, { text: "Backup failed: " + limitWords.en, warn: true, buttons: ["Back up now", "Restore from a backup…"] });
    assert.deepEqual(got.refusedZh, { text: "备份失败：" + limitWords.zh, warn: true, buttons: ["现在备份一次", "从备份恢复…"] });
    // the earlier backup is past the limit now: its restore says so, and nothing changed
    assert.deepEqual(got.restoreZh, { text: "恢复失败：这份备份超过了这台电脑允许 Penmoor 写入的文件大小上限，在这里没法恢复。现在的内容都没有动。", warn: true });
    assert.deepEqual(got.restore, {
      text: "Restore failed: This backup is larger than this computer lets Penmoor write a file (its file-size limit), so it cannot be restored here. Nothing was changed.",
      warn: true,
    });
    assert.deepEqual(filesOf(dirs.appData), seen.data, "the data folder as it was after the restores");

    assert.deepEqual(Object.keys(seen.backupsAfter), [name], "nothing beside the earlier backup");
    assert.ok(seen.backupsAfter[name] === seen.backups[name], "the earlier backup, byte for byte");
    assert.deepEqual(seen.dataAfter, seen.data, "the data folder as it was");
    assert.equal(s.app.pid(), seen.pid, "the same program is still running");
  });
});
