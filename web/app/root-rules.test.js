import { test } from "node:test";
import assert from "node:assert/strict";
import { startMode, modeDirection, kbRequest, revealRadius, releaseNotesPlan, MODE_KEY } from "./root-rules.js";
import { beforeFirstRender } from "./start.js";
import { memoryStorage } from "../../tests/support/web-storage.js";

test("the mode at start: the stored one when it is a mode, else Write", () => {
  for (const [stored, want] of [["read", "read"], ["think", "think"], ["write", "write"], ["Read", "write"], ["", "write"], [null, "write"]]) {
    assert.equal(startMode(memoryStorage(stored === null ? {} : { [MODE_KEY]: stored })), want, String(stored));
  }
  assert.equal(startMode(memoryStorage({ [MODE_KEY]: "read" }, { unreadable: true })), "write");
  assert.equal(startMode(null), "write");
});

test("a new screen comes from the side of its button", () => {
  const cases = [["write", "read", "1"], ["write", "think", "1"], ["read", "think", "1"], ["think", "write", "-1"], ["read", "write", "-1"], ["think", "read", "-1"]];
  for (const [from, to, dir] of cases) assert.equal(modeDirection(from, to), dir, `${from} → ${to}`);
});

test("a knowledge-base request is made concrete, each opening with a new identity", () => {
  assert.deepEqual(kbRequest("ask", 0, 5000), { tab: "ask", open: null, words: null, n: 5000 });
  assert.deepEqual(kbRequest(undefined, 0, 5000).tab, "all");
  assert.deepEqual(kbRequest("", 0, 5000).tab, "all");
  const ref = { kind: "reading", id: "s1", para: 4 };
  assert.deepEqual(kbRequest({ open: ref, words: ["law"] }, 0, 5000), { tab: "all", open: ref, words: ["law"], n: 5000 });
  assert.deepEqual(kbRequest({ tab: "ask" }, 0, 5000).tab, "ask");
  // two openings within one millisecond still differ
  const first = kbRequest("all", 0, 7000);
  assert.equal(kbRequest("all", first.n, 7000).n, 7001);
});

test("the day/night circle reaches the farthest corner", () => {
  assert.equal(revealRadius(1100, 22, 1200, 800), Math.hypot(1100, 778));
  assert.equal(revealRadius(600, 400, 1200, 800), Math.hypot(600, 400));
});

test("release notes show by themselves once per upgrade that has notes", () => {
  const isNewerVersion = (a, b) => a.localeCompare(b, undefined, { numeric: true }) > 0;
  const notes = [{ version: "0.4.2" }, { version: "0.4.1" }];
  const plan = (o) => releaseNotesPlan({ isNewerVersion, notes, anyKey: false, ...o });
  assert.deepEqual(plan({ version: "0.4.2", seen: "0.4.2" }), { record: false, show: false }, "same version: nothing");
  assert.deepEqual(plan({ version: "0.4.2", seen: "0.4.1" }), { record: true, show: true });
  assert.deepEqual(plan({ version: "0.4.1", seen: "0.4.2" }), { record: true, show: false }, "an older version is recorded, not shown");
  assert.deepEqual(plan({ version: "0.4.3", seen: "0.4.2" }), { record: true, show: false }, "no notes for it");
  assert.deepEqual(plan({ version: "0.4.2", seen: null }), { record: true, show: false }, "a brand-new installation only records");
  assert.deepEqual(plan({ version: "0.4.2", seen: null, anyKey: true }), { record: true, show: true }, "an installation from before the check");
});

test("before the first render: keys moved, list restored, keys of a restored list moved, keys loaded; failures never stop it", async () => {
  const run = async (restored, failing = null) => {
    const calls = [];
    const step = (name, result) => async () => {
      calls.push(name);
      if (name === failing) throw new Error("refused");
      return result;
    };
    await beforeFirstRender({
      moveKeysToCredentialStore: step("move", false),
      restoreSettingsIfMissing: step("restore", restored),
      loadAccessKeys: step("load"),
    });
    return calls;
  };
  assert.deepEqual(await run(false), ["move", "restore", "load"]);
  assert.deepEqual(await run(true), ["move", "restore", "move", "load"]);
  assert.deepEqual(await run(true, "move"), ["move", "restore", "move", "load"]);
  assert.deepEqual(await run(false, "restore"), ["move", "restore", "load"]);
});
