// Backups inside the real desktop program, under Xvfb with a session bus and
// an unlocked keyring: the test build's backup page (tests/shell/page/
// backup.page.js) uses the Backups section by its buttons against the real
// file service and the Secret Service, and the test checks the disk.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { giveUp } from "./harness.mjs";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

const REF = (id) => `\u2192keyring:collab:${id}`;
const SEARCH_REF = "\u2192keyring:tavilykey";
const collabs = (...list) =>
  JSON.stringify(list.map(([id, name, apiKey]) => ({ id, providerId: "anthropic", modelId: "claude-sonnet-4-5", name, apiKey, enabled: true })));
const backup = (files, local, pad = "") =>
  JSON.stringify({ app: "Penmoor", kind: "backup", format: 1, version: "0.4.1", createdAt: "2025-01-01T09:00:00.000Z", files, local, pad });
const day = (d) => `2025-01-${String(d).padStart(2, "0")}`;
const fileOf = (d) => `penmoor-backup-${day(d)}.json`;

// What January's backup holds: two documents' worth of store files, settings and keys.
const JANUARY = {
  files: {
    "shared-document-v5_jan.json": '{"docId":"jan","sections":[{"id":"s1","title":"Notes","text":"<p>January</p>"}]}',
    "shared-current-doc-id-v5.json": "jan",
    "settings-backup-v1.json": collabs(["c1", "Ada", REF("c1")], ["c2", "Grace", REF("c2")]),
    "usage-v1.json": '{"months":{"2025-01":{}}}',
  },
  local: {
    "pm:ui-lang": "en",
    "pm:username": "January",
    "pm:collaborators": collabs(["c1", "Ada", "sk-ant-january-one"], ["c2", "Grace", "sk-ant-january-two"]),
    "pm:tavilykey": "tvly-january-three",
  },
};

describe("backups in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  const s = pageTestSuite();

  test("Back up now, pruning, a refused file and a restore with its before-restore copy, keys through the Secret Service", async () => {
    const { dirs, server, x } = s;
    const backups = join(dirs.documents, "Penmoor Backups");
    mkdirSync(dirs.appData, { recursive: true });
    mkdirSync(backups, { recursive: true });
    // What is in the application now.
    writeFileSync(join(dirs.appData, "shared-document-v5_today.json"), '{"docId":"today"}');
    writeFileSync(join(dirs.appData, "shared-current-doc-id-v5.json"), "today");
    writeFileSync(join(dirs.appData, "has space.json"), "not a store file");
    // Fifteen earlier backups: the oldest the largest, the 14th January's, the 15th no backup at all.
    writeFileSync(join(backups, fileOf(1)), backup({}, {}, "x".repeat(60_000)));
    for (let d = 2; d <= 13; d++) writeFileSync(join(backups, fileOf(d)), backup({}, {}));
    writeFileSync(join(backups, fileOf(14)), backup(JANUARY.files, JANUARY.local));
    writeFileSync(join(backups, fileOf(15)), JSON.stringify({ app: "Penmoor", files: {} }));
    writeFileSync(
      join(dirs.appData, "shell-test.json"),
      JSON.stringify({
        port: server.port,
        page: "backup.html",
        notABackup: day(15),
        restore: day(14),
        local: { "pm:ui-lang": "en", "pm:username": "Today", "pm:collaborators": collabs(["c1", "Ada", "sk-ant-present-key"]) },
      }),
    );

    const app = s.launch();
    const first = await s.report(1);
    assert.ok(!first.exitedEarly, JSON.stringify(first.exitedEarly));
    assert.equal(first.error, undefined, first.error);
    const today = first.today;

    // Back up now: today's file in Documents, the fallback of a machine without iCloud Drive, for its owner only.
    assert.match(first.hint, /in the “Penmoor Backups” folder in Documents\./);
    assert.match(first.last, /^Last backup: today \d\d:\d\d$/);
    const todays = join(backups, `penmoor-backup-${today}.json`);
    assert.equal(statSync(todays).mode & 0o777, 0o600);
    assert.ok(!existsSync(join(dirs.home, "Library")), "no iCloud folder was made");
    const made = JSON.parse(readFileSync(todays, "utf8"));
    assert.equal(made.kind, "backup");
    assert.equal(made.files["shared-document-v5_today.json"], '{"docId":"today"}');
    assert.equal(made.files["has space.json"], undefined);
    assert.equal(JSON.parse(made.local["pm:collaborators"])[0].apiKey, "sk-ant-present-key", "the key itself, read back from the Secret Service's copy in memory");

    // Pruning: the newest 14 and the largest stay; the second oldest went.
    const kept = [`penmoor-backup-${today}.json`, ...Array.from({ length: 13 }, (_, i) => fileOf(15 - i)), fileOf(1)].sort();
    assert.deepEqual(first.afterBackup, kept);
    assert.equal(first.lines.length, 15);

    // A file that is not a backup: refused with its message, nothing changed, no copy made.
    assert.equal(first.refusal, "Restore failed: This file could not be read as a Penmoor backup.");
    assert.deepEqual(first.afterRefused, first.beforeRefused);
    assert.deepEqual(first.folderAfterRefused, kept);
    assert.equal(first.beforeRefused.keyring[REF("c1")], "sk-ant-present-key");

    // The restore: the page reloads on January's data.
    const second = await s.report(2);
    assert.ok(!second.exitedEarly, JSON.stringify(second.exitedEarly));
    assert.equal(second.error, undefined, second.error);
    const after = second.after;
    for (const [name, text] of Object.entries(JANUARY.files)) assert.equal(after.files[name], text, name);
    assert.equal(after.files["shared-document-v5_today.json"], undefined, "a file January did not have is gone");
    assert.equal(after.files["has space.json"], "not a store file", "a file outside the store's names is left alone");
    assert.equal(after.local["pm:username"], "January");
    assert.deepEqual(JSON.parse(after.local["pm:collaborators"]).map((c) => c.apiKey), [REF("c1"), REF("c2")]);
    assert.equal(after.local["pm:tavilykey"], SEARCH_REF);
    assert.doesNotMatch(JSON.stringify(after.local), /january-/, "no key in the clear in the settings");
    assert.doesNotMatch(JSON.stringify(after.files), /january-/, "nor in the data folder");
    assert.deepEqual(after.keyring, { [REF("c1")]: "sk-ant-january-one", [REF("c2")]: "sk-ant-january-two", [SEARCH_REF]: "tvly-january-three" });
    assert.deepEqual(second.accessKeys, after.keyring, "the reloaded page loaded them from the credential store");
    assert.match(second.last, /^Last backup: today \d\d:\d\d$/);

    // The before-restore copy holds the state just replaced, keys and all, for its owner only.
    const undoName = `penmoor-backup-${today}-before-restore.json`;
    assert.deepEqual(second.folder, [...kept, undoName].sort());
    const undoPath = join(backups, undoName);
    assert.equal(statSync(undoPath).mode & 0o777, 0o600);
    const undo = JSON.parse(readFileSync(undoPath, "utf8"));
    assert.equal(undo.files["shared-document-v5_today.json"], '{"docId":"today"}');
    assert.equal(undo.local["pm:username"], "Today");
    assert.equal(JSON.parse(undo.local["pm:collaborators"])[0].apiKey, "sk-ant-present-key");
    assert.deepEqual(readdirSync(backups).sort(), second.folder);

    await x.close("Penmoor");
    const end = await Promise.race([app.exited, giveUp(15_000, () => null)]);
    assert.ok(end, "the program ended");
    assert.equal(end.code, 0, `exit status (stderr: ${end.stderr})`);
  });
});
