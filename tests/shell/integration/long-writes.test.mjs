// Long texts through the file service of the real desktop program under Xvfb
// (the test build's long-writes page, tests/shell/page/long-writes.page.js).
// A long text goes to the shell in pieces, written beside its file and renamed
// over it with the last piece: while a 3 MB document is saved on every one of
// 30 keystrokes, the test reads the file from outside again and again and
// never finds half a document or an older one after a newer; the last save is
// the file; a long and a short write of one file end as issued; a long write
// with a middle piece the shell cannot read fails and leaves the file as it
// was; and the shell refuses a piece of another file's write, one outside its
// folders, one out of turn and one of no write, each giving its write up, and
// leaves nothing beside the files.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

describe("long texts written in pieces, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  // Reads the document's file as fast as it can while the page saves.
  const seen = [];
  let reading = null;
  const watch = (path) => {
    let on = true;
    const loop = (async () => {
      while (on) {
        if (existsSync(path)) {
          const text = readFileSync(path, "utf8");
          try {
            seen.push(JSON.parse(text).version);
          } catch {
            seen.push("half: " + text.length + " bytes");
          }
        }
        await new Promise((r) => setTimeout(r, 2));
      }
    })();
    return async () => {
      on = false;
      await loop;
    };
  };
  const s = pageTestSuite({
    onShot: async (name) => {
      if (name === "watch") reading = watch(join(s.dirs.appData, "shared-document-v5_long.json"));
      if (name === "stop" && reading) await reading();
    },
  });

  test("saved on every keystroke, the file is only ever a whole document, newer after older; writes of one file land as issued; a refused piece gives its write up", async () => {
    const got = await s.runPage("long-writes.html", {}, 300_000);
    assert.deepEqual(got.saves, Array(30).fill(true), "every save resolved");
    assert.deepEqual(got.kept, { version: 30, whole: true }, "the last keystroke's document is the file");
    assert.ok(seen.length > 0, "the file was read while it was saved");
    const halves = seen.filter((v) => typeof v !== "number");
    assert.deepEqual(halves, [], "no read found half a document");
    assert.deepEqual(seen, [...seen].sort((a, b) => a - b), "never an older document after a newer");
    assert.ok(new Set(seen).size < 30, "saves that waited behind a write were written as one");

    assert.equal(got.longThenShort, "short, issued after");
    assert.equal(got.shortThenLong, true);

    assert.equal(got.unreadable.ok, false, "the page is told the write failed");
    assert.ok(got.unreadableKept === "the file as it was", `the file as it was, not ${got.unreadableKept.length} characters of the write`);
    assert.equal(got.halfWhole, "cut \ufffd", "half of a pair is saved as the replacement character");
    assert.equal(got.halfPieces, true, "and so in a write in pieces");

    const refusals = [
      ["elsewhere", /another file; the write was given up/],
      ["afterElsewhere", /not under way/],
      ["outside", /not allowed: fs\.writeTextFile \/etc\/penmoor-piece/],
      ["afterOutside", /not under way/],
      ["outOfTurn", /piece 2 came where piece 1 was due; the write was given up/],
      ["noWrite", /not under way/],
    ];
    for (const [name, why] of refusals) {
      assert.equal(got[name].ok, false, name);
      assert.match(got[name].error, why, name);
    }
    assert.equal(got.untouched.ok, false, "no write given up landed anything");
    assert.equal(got.halfway.ok, false, "nothing is there before the last piece");
    assert.equal(got.landed, "ABCDEF", "a write whose pieces all came in turn landed whole");
    assert.equal(got.afterLast.ok, false, "a finished write takes no more pieces");
    assert.equal(got.cancelled.ok, false, "a write given up lands nothing");
    assert.deepEqual(
      got.files.filter((n) => n.startsWith(".")),
      [],
      "nothing is left beside the files",
    );
    assert.ok(got.files.includes("p.json") && !got.files.includes("q.json") && !got.files.includes("r.json"));
  });
});
