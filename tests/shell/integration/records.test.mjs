// Records that cannot be read, in the real desktop program under Xvfb: the
// test build's records page (tests/shell/page/records.page.js) starts as the
// application does while two record files are unreadable (mode 000), then
// forgets a note of the AI's memory in Settings. The unreadable files are left
// exactly as they were, and the page says why.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync, statSync, chmodSync } from "node:fs";
import { join } from "node:path";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

const LIST = JSON.stringify([
  { id: "c1", providerId: "anthropic", modelId: "claude-sonnet-4-5", name: "Ada", apiKey: "", enabled: true },
  { id: "c2", providerId: "deepseek", modelId: "deepseek-chat", name: "Grace", apiKey: "", enabled: true },
]);
const USAGE = JSON.stringify({ months: { "2025-01": { c1: { calls: 40, in: 9000, out: 3000, guessed: 0, feats: {} } } } });
const MEMORY = JSON.stringify([
  { id: "m1", text: "Writes about contract law", addedAt: 1 },
  { id: "m2", text: "Prefers short sentences", addedAt: 2 },
]);

describe("records that cannot be read, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  const s = pageTestSuite();

  test("unreadable files stay untouched through a start and a save of another record, and the page says why", async () => {
    const { dirs, server } = s;
    mkdirSync(dirs.appData, { recursive: true });
    const file = (name) => join(dirs.appData, name);
    writeFileSync(file("_migrated-from-localstorage.json"), "2025-01-01T09:00:00.000Z");
    writeFileSync(file("settings-backup-v1.json"), LIST);
    writeFileSync(file("usage-v1.json"), USAGE);
    writeFileSync(file("shared-ai-memory-v5.json"), MEMORY, { mode: 0o600 });
    for (const name of ["settings-backup-v1.json", "usage-v1.json"]) chmodSync(file(name), 0o000);
    const before = Object.fromEntries(
      ["settings-backup-v1.json", "usage-v1.json"].map((n) => [n, statSync(file(n), { bigint: true })]),
    );
    writeFileSync(
      file("shell-test.json"),
      JSON.stringify({ port: server.port, page: "records.html", local: { "pm:ui-lang": "en", "pm:seen-version": "0.4.1" } }),
    );

    s.launch({ asOwner: true });
    const got = await s.report(1);
    assert.ok(!got.exitedEarly, JSON.stringify(got.exitedEarly));
    assert.equal(got.error, undefined, got.error);

    // The page said why: the strip names the record and the shell's reason, and the usage view its own.
    assert.match(got.notice, /^The stored record “settings-backup-v1” could not be read: .*Permission denied/);
    assert.match(got.notice, /Penmoor left it as it was and writes nothing over it\./);
    assert.match(got.usage, /^The usage book could not be read: what is shown counts only this run, and nothing is written over the stored book\. .*“usage-v1”.*Permission denied/);
    assert.doesNotMatch(got.listAfterStart ?? "", /Ada|Grace/, "the run goes on with the default list, in memory and local storage only");

    // The save of another record went through.
    assert.deepEqual(got.memoryShown, ["Writes about contract law"]);
    assert.deepEqual(JSON.parse(readFileSync(file("shared-ai-memory-v5.json"), "utf8")).map((n) => n.id), ["m1"]);

    // The unreadable ones are the very same files, unchanged, still unreadable.
    for (const [name, was] of Object.entries(before)) {
      const now = statSync(file(name), { bigint: true });
      assert.equal(now.ino, was.ino, `${name} was not replaced`);
      assert.equal(now.mtimeNs, was.mtimeNs, `${name} was not written`);
      assert.equal(Number(now.mode & 0o777n), 0, `${name} keeps its mode`);
    }
    for (const name of Object.keys(before)) chmodSync(file(name), 0o600);
    assert.equal(readFileSync(file("settings-backup-v1.json"), "utf8"), LIST);
    assert.equal(readFileSync(file("usage-v1.json"), "utf8"), USAGE);
  });
});
