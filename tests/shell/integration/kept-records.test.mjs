// Records that went bad, in the real desktop program under Xvfb, across
// restarts (tests/shell/page/kept-records.page.js): the term list and the
// reading index, each once damaged and once unreadable (mode 000). A damaged
// one is copied aside with its exact text and works again at once; an
// unreadable one is never written over, and the term or reading made
// meanwhile lands once it can be read again, and is there after a restart. A
// damaged one that the program may not remove is copied and told once, with why.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync, statSync, chmodSync, readdirSync, mkdtempSync, rmSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { execFileSync } from "node:child_process";
import { pageTestSuite } from "./page-suite.mjs";
import { SHOTS } from "./harness.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

const TERMS = "term-bank-v1.json";

// A file even its owner cannot remove (the immutable attribute, set as root):
// where it cannot be set, the run that needs it is left out.
const lock = (path) => execFileSync("chattr", ["+i", path], { stdio: "ignore" });
const unlock = (path) => execFileSync("chattr", ["-i", path], { stdio: "ignore" });
const canLock = (() => {
  const dir = mkdtempSync(join(tmpdir(), "penmoor-lock-"));
  const probe = join(dir, "probe");
  writeFileSync(probe, "");
  try {
    lock(probe);
    unlock(probe);
    return true;
  } catch {
    return false;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
})();
const INDEX = "read-session-index-v1.json";

describe("damaged and unreadable records, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  // When the page asks for its screenshot: the unreadable file is checked untouched, the
  // strips are taken, then the file is made readable again.
  let atShot = () => {};
  const s = pageTestSuite({
    onShot: async (name) => {
      let failed = null;
      try {
        await s.x.screenshot(join(SHOTS, name + ".png"));
      } catch (err) {
        failed = err;
      }
      // the report server swallows what goes wrong here: the run checks `shotProblem`
      try {
        atShot(name);
      } catch (err) {
        shotProblem = err;
      }
      if (failed) shotProblem = shotProblem || failed;
    },
  });
  let shotProblem = null;

  test("the term list and the reading index: damaged, then unreadable, then read back after a restart", async () => {
    const { dirs, server } = s;
    mkdirSync(dirs.appData, { recursive: true });
    const file = (name) => join(dirs.appData, name);
    const read = (name) => readFileSync(file(name), "utf8");
    const copiesOf = (name) => readdirSync(dirs.appData).filter((n) => n.startsWith(name.replace(/\.json$/, ".damaged-")));
    writeFileSync(file("_migrated-from-localstorage.json"), "2025-01-01T09:00:00.000Z");
    const orders = (run) =>
      writeFileSync(file("shell-test.json"), JSON.stringify({ port: server.port, page: "kept-records.html", run, local: { "pm:ui-lang": "en" } }));
    const unreadable = (name) => {
      chmodSync(file(name), 0o000);
      const was = statSync(file(name), { bigint: true });
      atShot = () => {
        const now = statSync(file(name), { bigint: true });
        assert.equal(now.ino, was.ino, `${name} was not replaced`);
        assert.equal(now.mtimeNs, was.mtimeNs, `${name} was not written`);
        assert.equal(Number(now.mode & 0o777n), 0, `${name} keeps its mode`);
        chmodSync(file(name), 0o600);
      };
    };
    const run = async (n) => {
      orders(n);
      s.launch({ asOwner: true });
      const got = await s.report(n);
      await s.app.stop();
      assert.ok(!got.exitedEarly, JSON.stringify(got.exitedEarly));
      assert.equal(got.error, undefined, got.error);
      if (shotProblem) throw shotProblem;
      return got;
    };

    // Run 1: the term list damaged, the index unreadable.
    writeFileSync(file(TERMS), "{damaged terms", { mode: 0o600 });
    writeFileSync(file(INDEX), JSON.stringify([{ id: "x", title: "X", updatedAt: 0 }]), { mode: 0o600 });
    unreadable(INDEX);
    let got = await run(1);
    assert.deepEqual(got.terms, [], "a damaged list is read as empty");
    assert.match(got.index, /^failed: .*Permission denied/);
    assert.deepEqual(got.kept, ["term1"], "Keep works again at once");
    assert.deepEqual(got.unsavedKeys, ["read-session-index-v1"]);
    assert.equal(got.damagedNotice.length, 1, "told once");
    const [termCopy] = copiesOf(TERMS);
    assert.ok(termCopy, "the damaged list is copied aside");
    assert.equal(read(termCopy), "{damaged terms", "with its exact text");
    assert.ok(got.damagedNotice[0].includes(file(termCopy)), "the strip says where the copy is: " + got.damagedNotice[0]);
    assert.match(got.unsavedNotice[0], /^Not saved yet: the library of readings could not be read\./);
    assert.deepEqual(got.unsavedAfter, []);
    assert.deepEqual(JSON.parse(read(TERMS)).map((t) => t.en), ["term1"]);
    assert.deepEqual(JSON.parse(read(INDEX)).map((x) => x.id), ["r1", "x"], "the reading started meanwhile landed on the index as read");

    // Run 2, after a restart: the term list unreadable, the index damaged (JSON, but no list).
    unreadable(TERMS);
    writeFileSync(file(INDEX), '{"not":"a list"}');
    got = await run(2);
    assert.match(got.terms, /^failed: .*Permission denied/);
    assert.deepEqual(got.index, []);
    assert.deepEqual(got.kept, ["term2"], "the term kept meanwhile is shown");
    assert.deepEqual(got.unsavedKeys, ["term-bank-v1"]);
    const [indexCopy] = copiesOf(INDEX);
    assert.equal(read(indexCopy), '{"not":"a list"}');
    assert.equal(copiesOf(TERMS).length, 1, "no further copy of the term list");
    assert.match(got.unsavedNotice[0], /the term list could not be read/);
    assert.deepEqual(got.unsavedAfter, []);
    assert.deepEqual(JSON.parse(read(TERMS)).map((t) => t.en), ["term1", "term2"], "nothing lost: the kept term joins the list as read");
    assert.deepEqual(JSON.parse(read(INDEX)).map((x) => x.id), ["r2"]);

    // Run 3, after another restart: both read back whole, and nothing is told again.
    got = await run(3);
    assert.deepEqual(got.terms, ["term1", "term2"]);
    assert.deepEqual(got.index, ["r2"]);
    assert.equal(read(termCopy), "{damaged terms", "the copies are never removed");
    assert.equal(read(indexCopy), '{"not":"a list"}');

    // Run 4: the term list damaged in a file the program may not remove (immutable).
    if (!canLock) return;
    atShot = () => {};
    writeFileSync(file(TERMS), "{damaged again", { mode: 0o600 });
    lock(file(TERMS));
    try {
      got = await run(4);
    } finally {
      unlock(file(TERMS));
    }
    assert.deepEqual(got.terms, [], "a damaged list is read as empty");
    assert.deepEqual(got.termsAgain, []);
    assert.equal(read(TERMS), "{damaged again", "left as it was");
    const again = copiesOf(TERMS).filter((n) => read(n) === "{damaged again");
    assert.equal(again.length, 1, "copied once, with its exact text");
    assert.equal(got.damagedNotice.length, 1, "told once");
    assert.ok(got.damagedNotice[0].includes(file(again[0])), "the strip says where the copy is: " + got.damagedNotice[0]);
    assert.match(got.damagedNotice[0], /the damaged record itself could not be set aside: .*Operation not permitted/);
  });
});
