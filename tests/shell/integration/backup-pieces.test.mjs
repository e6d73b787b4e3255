// A backup of megabytes in the real desktop program under Xvfb (the test
// build's backup-pieces page, tests/shell/page/backup-pieces.page.js): it goes
// to the file service in pieces and lands whole; one that fails part of the way
// (past the program's file-size limit, lowered by the test) leaves the earlier
// backup as it was and nothing beside it, and says why; and the backup
// restores every data file exactly, its own long one written in pieces too.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pageTestSuite } from "./page-suite.mjs";
import { SHOTS } from "./harness.mjs";

const run = promisify(execFile);
const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

// The program's files may grow to this while the second backup is written:
// more than a few pieces, less than the backup. (Its answers to the page must
// stay under it too: the engine hands a long one over through a file of its
// own, and one past the limit never arrives.)
const LIMIT = 2 * 1024 * 1024;

// A record of about `n` characters with what the backup must escape, and cut
// with care: quotes, backslashes, line breaks, a tab, control characters, the
// two line separators JSON leaves alone, Chinese, and pairs of surrogates.
const ODD = 'He said "no" \\ back\\slash\nline\ttab \u0001\u001f \u2028\u2029 合同应当作为一个整体来解释。 😀🀄 ';
const long = (n, seed) => {
  let s = "";
  for (let i = seed; s.length < n; i++) s += ODD + i + " ";
  return s.slice(0, n);
};

// The data folder: a long record (its backup text several pieces long), and
// enough others for a backup of megabytes, each read in one short answer.
const DATA = {
  "kb-item-v1_long.json": JSON.stringify({ id: "long", name: "book.txt", text: long(300_000, 1) }),
  ...Object.fromEntries(Array.from({ length: 40 }, (_, i) => [`read-session-v1_r${i}.json`, JSON.stringify({ id: "r" + i, paras: [long(40_000, 7 + i), "end"] })])),
  "_migrated-from-localstorage.json": "2025-01-01T09:00:00.000Z",
};

/** The program's limit on the size of the files it writes, soft and hard, from its process's limits. */
function fileSizeLimit(pid) {
  const line = readFileSync(`/proc/${pid}/limits`, "utf8")
    .split("\n")
    .find((l) => l.startsWith("Max file size"));
  return line ? line.split(/\s{2,}/).slice(1, 3) : null;
}

describe("a backup of megabytes in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  // What the test saw while the page waited for it (the report server swallows a
  // failure there, so each step keeps its own and the test throws it after).
  const seen = {};
  const backups = () => join(s.dirs.documents, "Penmoor Backups");
  const s = pageTestSuite({
    onShot: async (name) => {
      try {
        if (name === "backup-pieces-limit") {
          seen.pid = s.app.pid();
          seen.before = Object.fromEntries(readdirSync(backups()).map((n) => [n, readFileSync(join(backups(), n), "utf8")]));
          await run("prlimit", ["--pid", String(seen.pid), `--fsize=${LIMIT}:unlimited`]);
          seen.limit = fileSizeLimit(seen.pid);
        } else if (name === "backup-pieces-refused") {
          seen.after = Object.fromEntries(readdirSync(backups()).map((n) => [n, readFileSync(join(backups(), n), "utf8")]));
          await run("prlimit", ["--pid", String(seen.pid), "--fsize=unlimited:unlimited"]);
          await s.x.screenshot(join(SHOTS, name + ".png"));
        }
      } catch (err) {
        seen.problem = seen.problem || err;
      }
    },
  });

  test("written in pieces it lands whole; failing part of the way it keeps the earlier one and says why; it restores every file exactly", async () => {
    const { dirs, server } = s;
    mkdirSync(dirs.appData, { recursive: true });
    for (const [name, text] of Object.entries(DATA)) writeFileSync(join(dirs.appData, name), text);
    writeFileSync(
      join(dirs.appData, "shell-test.json"),
      JSON.stringify({
        port: server.port,
        page: "backup-pieces.html",
        local: { "pm:ui-lang": "en", "pm:username": "Before", "pm:note": long(2000, 3) },
        changed: "kb-item-v1_long.json",
        removed: "read-session-v1_r3.json",
      }),
    );

    s.launch({ asOwner: true });
    const first = await s.report(1, 180_000, () => ({ seen }));
    assert.ok(!first.exitedEarly, JSON.stringify(first.exitedEarly));
    assert.equal(first.error, undefined, first.error + "\n" + s.app.stderr());
    if (seen.problem) throw seen.problem;

    // The first backup: the one JSON text the backup always was, every data file and setting in it exactly.
    assert.deepEqual(first.first, { text: "Backed up just now.", warn: false, last: first.first.last });
    const name = `penmoor-backup-${first.today}.json`;
    assert.deepEqual(Object.keys(seen.before), [name], "one backup, and nothing beside it");
    const text = seen.before[name];
    assert.ok(Buffer.byteLength(text) > 1.5 * LIMIT, `${Buffer.byteLength(text)} bytes: more than the limit, many pieces`);
    const made = JSON.parse(text);
    assert.ok(JSON.stringify(made) === text, "the text is exactly the object's JSON, members in order, no indentation");
    assert.deepEqual(Object.keys(made), ["app", "kind", "format", "version", "createdAt", "files", "local"]);
    assert.deepEqual(Object.keys(made.files).sort(), [...Object.keys(DATA), "shell-test.json"].sort());
    for (const [file, data] of Object.entries(DATA)) assert.ok(made.files[file] === data, `${file} is in the backup exactly`);
    assert.equal(made.local["pm:username"], "Before");

    // Past the limit part of the way: told why, the earlier backup as it was, nothing half written beside it.
    assert.deepEqual(seen.limit, [String(LIMIT), "unlimited"], "the limit held for the program's process");
    assert.deepEqual(first.refused, {
      text: "Backup failed: This is larger than this computer lets Penmoor write a file (its file-size limit), so it was not saved. The earlier copy is kept.",
      warn: true,
      last: first.first.last,
    });
    assert.deepEqual(Object.keys(seen.after), [name], "nothing but the earlier backup in the folder");
    assert.ok(seen.after[name] === text, "the earlier backup, byte for byte");

    // The restore: every data file of the backup back exactly, the settings too.
    const second = await s.report(2, 180_000, () => ({ seen }));
    assert.ok(!second.exitedEarly, JSON.stringify(second.exitedEarly));
    assert.equal(second.error, undefined, second.error);
    for (const [file, data] of Object.entries(DATA)) assert.ok(readFileSync(join(dirs.appData, file), "utf8") === data, `${file} restored exactly`);
    assert.deepEqual(readdirSync(dirs.appData).filter((n) => n.startsWith(".")), [], "nothing left beside the data files");
    assert.equal(second.username, "Before");
    assert.deepEqual(second.folder, [`penmoor-backup-${first.today}-before-restore.json`, name]);
    const undo = JSON.parse(readFileSync(join(backups(), second.folder[0]), "utf8"));
    assert.equal(undo.files["kb-item-v1_long.json"], '{"id":"changed since the backup"}', "the copy before the restore holds what was replaced");
    assert.equal(undo.files["read-session-v1_r3.json"], undefined);
    assert.ok(readFileSync(join(backups(), name), "utf8") === text, "the restored backup itself unchanged");
  });
});
