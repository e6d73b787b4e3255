// A long plain text pasted into Write, in the real desktop program under
// Xvfb: the test build's write-paste page (tests/shell/page/write-paste.page.js)
// opens an empty document, and the test puts 1,650 paragraphs on the X
// clipboard and presses the keys the page asks for with xdotool. The paste
// lands where the caret was, saved once; one Ctrl+Z takes it all back and
// Shift+Ctrl+Z puts it in again; after a letter typed, Ctrl+Z takes the
// letter and then the paste. The page answers while the paste goes in, and
// keys sent right behind a paste land after it, whole. A word typed after a
// paste comes back after it on redo, by either of Redo's keys.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

// A long article as a text file holds it: paragraphs with a blank line between.
const LINES = Array.from({ length: 1650 }, (_, i) => `Paragraph ${i + 1} of the pasted article, long enough to wrap across the column as prose does in a real paper.`);

describe("a long plain text pasted into Write, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  let xclip = null;
  const onShot = (name, msg) => s.keysAsked(msg);
  const s = pageTestSuite({ onShot });

  test("the paste shows, saved once, the page answering meanwhile; Ctrl+Z takes it all back, Shift+Ctrl+Z puts it in, after a letter Ctrl+Z takes the letter, then the paste; keys right behind a paste land after it; a word typed after a paste comes back after it on redo, by either key", async (t) => {
    // xclip keeps the text on the X clipboard, answering the program's requests
    xclip = spawn("xclip", ["-quiet", "-selection", "clipboard", "-i"], { env: { ...process.env, DISPLAY: s.xvfb.display }, stdio: ["pipe", "ignore", "ignore"] });
    xclip.stdin.end(LINES.join("\n\n"));
    t.after(() => xclip.kill());
    const got = await s.runPage("write-paste.html", { lines: [LINES[0], LINES[LINES.length - 1]] }, 300_000);
    assert.ok(got.pasted.head.startsWith(`<p>${LINES[0]}</p><p><br></p><p>${LINES[1]}</p>`), got.pasted.head);
    assert.ok(got.pasted.tail.endsWith(`<p><br></p><p>${LINES[1649]}</p>`), got.pasted.tail);
    assert.equal(got.pasted.paras, 1650 * 2 - 1, "a paragraph a line, the blank lines among them");
    assert.equal(got.pasted.saves, 1, "the paste saved the document once");
    assert.equal(got.shown, true);
    assert.deepEqual(got.undone, { text: "", saves: 1 });
    assert.equal(got.redone, true, "Shift+Ctrl+Z put the same paste back");
    assert.ok(got.typed.endsWith(`<p>${LINES[1649]}X</p>`), got.typed);
    assert.equal(got.letterUndone, true, "the first Ctrl+Z took the letter");
    assert.equal(got.pasteUndoneAgain, true, "the second took the paste");
    assert.deepEqual(got.turn, { allIn: false }, "the page answered before the paste was all in");
    assert.equal(got.keyed.whole, true, "keys sent right behind the paste land after it, the paste whole: " + got.keyed.tail);
    assert.equal(got.keysUndone, true, "Ctrl+Z took the keys");
    assert.equal(got.keyedPasteUndone, true, "then one Ctrl+Z took the whole paste");
    // undo and redo walk the same steps both ways, with either of Redo's keys
    const steps = ["Ctrl+Z: the word", "Ctrl+Z: the paste", "redo: the paste", "redo: the word", "Ctrl+Z: the word", "Ctrl+Z: the paste"];
    for (const [redo, walk] of Object.entries(got.walks)) assert.deepEqual(Object.fromEntries(steps.map((step, i) => [step, walk[i]])), Object.fromEntries(steps.map((step) => [step, true])), redo);
  });
});
