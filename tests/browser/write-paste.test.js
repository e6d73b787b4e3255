// A plain text of many lines pasted into a section, as a person pastes a long
// article: the page puts the lines in as paragraphs where the selection was
// (its text before and after kept around them), saves once, and one Ctrl+Z
// takes the whole paste back, Shift+Ctrl+Z putting it in again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest } from "../support/browser.js";
import { openWrite, waitStored, storedWrite } from "./write-support.js";

const app = appUnderTest();

const LINES = Array.from({ length: 25 }, (_, i) => "L" + (i + 1));
const middle = LINES.slice(1, -1).map((l) => `<p>${l}</p>`).join("");

const seedWith = (text) => {
  const doc = { docId: "d1", templateId: "blank", customTitle: "Paste", refFiles: [], sections: [{ id: "s1", title: "", hint: "", text }] };
  return {
    "pm:shared-document-index-v5": JSON.stringify([{ docId: "d1", title: "Paste", updatedAt: 1 }]),
    "pm:shared-current-doc-id-v5": "d1",
    "pm:shared-document-v5:d1": JSON.stringify({ doc, version: 1 }),
  };
};

// [what, the section's text, the selection: [block, offset] to [block, offset] of the box's
// top-level blocks' first text ("all": every block), the pasted text, the text stored after]
const CASES = [
  ["the caret inside a paragraph", "<p>Start here. End here.</p>", [[0, 11]], LINES.join("\n"), `<p>Start here.L1</p>${middle}<p>L25 End here.</p>`],
  ["a selection across three paragraphs", "<p>One two</p><p>Three</p><p>Four five</p>", [[0, 3], [2, 4]], LINES.join("\n"), `<p>OneL1</p>${middle}<p>L25 five</p>`],
  ["inside a heading", "<h3>Title</h3><p>Body</p>", [[0, 2]], LINES.join("\n"), `<h3>TiL1</h3>${middle}<h3>L25tle</h3><p>Body</p>`],
  ["at a heading's end", "<h3>Title</h3><p>Body</p>", [[0, 5]], LINES.join("\n"), `<h3>TitleL1</h3>${middle}<p>L25</p><p>Body</p>`],
  ["everything selected", "<p>One</p><p>Two</p>", "all", LINES.join("\n"), `<p>L1</p>${middle}<p>L25</p>`],
  ["the empty section", "", [], LINES.join("\n"), `<p>L1</p>${middle}<p>L25</p>`],
  ["blank lines, Windows line ends, spaces kept", "<p>x</p>", [[0, 1]], LINES.join("\r\n\r\n").replace("L3", "L3  two   spaces"), null],
];

for (const [what, text, sel, pasted, want] of CASES) {
  test(`a long plain-text paste, ${what}: in its place, saved once, one Ctrl+Z takes it back and Shift+Ctrl+Z puts it in`, async () => {
    const page = await openWrite(app, { localStorage: seedWith(text) });
    await page.waitForSelector(".wr-box");
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.evaluate((t) => navigator.clipboard.writeText(t), pasted);
    await page.evaluate((s) => {
      const box = document.querySelector(".wr-box");
      box.focus();
      const sel = getSelection();
      if (s === "all") return sel.selectAllChildren(box);
      if (!s.length) return;
      const at = ([b, k]) => [box.children[b].firstChild, k];
      sel.setBaseAndExtent(...at(s[0]), ...at(s[1] || s[0]));
    }, sel);
    const savesBefore = (await storedWrite(page)).docs.d1.version;
    await page.keyboard.press("Control+V");
    const done = await waitStored(page, (d) => d.sections[0].text.includes("L25"), "the paste");
    const after = done.docs.d1;
    if (want) assert.equal(after.doc.sections[0].text, want);
    else {
      const got = after.doc.sections[0].text;
      assert.ok(got.startsWith("<p>xL1</p><p><br></p><p>L2</p><p><br></p><p>L3 &nbsp;two &nbsp; spaces</p>"), got.slice(0, 200));
      assert.ok(got.endsWith("<p>L25</p>"), got.slice(-100));
    }
    assert.equal(after.version, savesBefore + 1, "saved once");
    assert.equal(await page.evaluate(() => document.querySelector(".wr-box").textContent.includes("L25")), true);

    await page.keyboard.press("Control+Z");
    await waitStored(page, (d) => d.sections[0].text === text, "the undo");
    await page.keyboard.press("Control+Shift+Z");
    await waitStored(page, (d) => d.sections[0].text === after.doc.sections[0].text, "the redo");
    // typing goes on at the paste's end
    await page.keyboard.type("!");
    await waitStored(page, (d) => d.sections[0].text.includes("L25!"), "a letter after the paste");
    // Ctrl+Z takes the letter (the engine's own undo), then the paste
    await page.keyboard.press("Control+Z");
    await waitStored(page, (d) => d.sections[0].text === after.doc.sections[0].text, "the letter's undo");
    await page.keyboard.press("Control+Z");
    await waitStored(page, (d) => d.sections[0].text === text, "the paste's undo after the letter's");
    await page.close();
  });
}

test("a long paste goes in while the page answers: keys typed right behind it land after it, and Ctrl+Z takes the typing, then the whole paste", async () => {
  const lines = Array.from({ length: 3000 }, (_, i) => `Line ${i + 1} of a long article pasted into the section.`);
  const last = lines[lines.length - 1];
  const all = `<p>Before.${lines[0]}</p>${lines.slice(1).map((l) => `<p>${l}</p>`).join("")}`;
  const page = await openWrite(app, { localStorage: seedWith("<p>Before.</p>") });
  await page.waitForSelector(".wr-box");
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await page.evaluate((t) => navigator.clipboard.writeText(t), lines.join("\n"));
  await page.evaluate((lastLine) => {
    const box = document.querySelector(".wr-box");
    box.focus();
    getSelection().setBaseAndExtent(box.firstChild.firstChild, 7, box.firstChild.firstChild, 7);
    // the first turn the page gives after the first Ctrl+V: is the paste all in by then?
    window.addEventListener(
      "keydown",
      (ev) => {
        if ((ev.key === "v" || ev.key === "V") && ev.ctrlKey && !window.turnAfterPaste) {
          window.turnAfterPaste = "asked";
          setTimeout(() => (window.turnAfterPaste = { allIn: box.textContent.includes(lastLine) }), 0);
        }
      },
      true,
    );
  }, last);
  const savesBefore = (await storedWrite(page)).docs.d1.version;
  await page.keyboard.press("Control+V");
  const pasted = await waitStored(page, (d) => d.sections[0].text.includes(last), "the paste");
  assert.equal(pasted.docs.d1.doc.sections[0].text, all);
  assert.equal(pasted.docs.d1.version, savesBefore + 1, "saved once");
  assert.deepEqual(await page.evaluate(() => window.turnAfterPaste), { allIn: false }, "the page had a turn before the paste was all in");
  await page.keyboard.press("Control+Z");
  await waitStored(page, (d) => d.sections[0].text === "<p>Before.</p>", "the paste's undo");

  // pasted again, keys right behind it
  await page.keyboard.press("Control+V");
  await page.keyboard.type("keys");
  const typed = await waitStored(page, (d) => d.sections[0].text.includes("keys"), "the keys");
  const text = typed.docs.d1.doc.sections[0].text;
  assert.equal(text.replace("keys", ""), all, "the paste whole and in order, the keys in one place");
  assert.ok(text.endsWith(`<p>${last}keys</p>`), text.slice(-200));

  // the engine's undo takes the typing, then one Ctrl+Z the paste
  for (let i = 0; i < 4 && (await storedWrite(page)).docs.d1.doc.sections[0].text !== all; i++) {
    await page.keyboard.press("Control+Z");
    await waitStored(page, (d) => !d.sections[0].text.endsWith(`${last}keys</p>`), "the typing's undo").catch(() => {});
  }
  await waitStored(page, (d) => d.sections[0].text === all, "the typing undone");
  await page.keyboard.press("Control+Z");
  await waitStored(page, (d) => d.sections[0].text === "<p>Before.</p>", "the paste's undo");
  await page.close();
});

// Undo and redo walk the same steps both ways: the page's own paste is one of
// them, the word typed after it another. [the redo key, lines pasted (past 200 the box is grouped)]
for (const [redo, count] of [
  ["Control+Shift+Z", 25],
  ["Control+Y", 25],
  ["Control+Shift+Z", 450],
]) {
  test(`paste ${count} lines, type a word, Ctrl+Z twice, ${redo} twice: the paste and the word both back`, async () => {
    const lines = Array.from({ length: count }, (_, i) => "Line " + (i + 1));
    const pasted = `<p>Start.${lines[0]}</p>${lines.slice(1).map((l) => `<p>${l}</p>`).join("")}`;
    const page = await openWrite(app, { localStorage: seedWith("<p>Start.</p>") });
    await page.waitForSelector(".wr-box");
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.evaluate((t) => navigator.clipboard.writeText(t), lines.join("\n"));
    await page.evaluate(() => {
      const box = document.querySelector(".wr-box");
      box.focus();
      const t = box.firstChild.firstChild;
      getSelection().setBaseAndExtent(t, t.length, t, t.length);
    });
    await page.keyboard.press("Control+V");
    await waitStored(page, (d) => d.sections[0].text === pasted, "the paste");
    await page.keyboard.type(" word");
    const typed = pasted.replace(/<\/p>$/, " word</p>");
    await waitStored(page, (d) => d.sections[0].text === typed, "the word");
    await page.keyboard.press("Control+Z");
    await waitStored(page, (d) => d.sections[0].text === pasted, "the word undone");
    await page.keyboard.press("Control+Z");
    await waitStored(page, (d) => d.sections[0].text === "<p>Start.</p>", "the paste undone");
    await page.keyboard.press(redo);
    await waitStored(page, (d) => d.sections[0].text === pasted, "the paste redone");
    await page.keyboard.press(redo);
    await waitStored(page, (d) => d.sections[0].text === typed, "the word redone");
    assert.equal(await page.evaluate(() => document.querySelector(".wr-box").textContent.endsWith(" word")), true, "the box shows the word");
    // and back down again, the same steps
    await page.keyboard.press("Control+Z");
    await waitStored(page, (d) => d.sections[0].text === pasted, "the word undone again");
    await page.keyboard.press("Control+Z");
    await waitStored(page, (d) => d.sections[0].text === "<p>Start.</p>", "the paste undone again");
    await page.close();
  });
}

test("a word typed before the paste and one after it: three Ctrl+Z take the word, the paste, the first word; three Shift+Ctrl+Z put them back in that order reversed", async () => {
  const lines = Array.from({ length: 25 }, (_, i) => "Line " + (i + 1));
  const page = await openWrite(app, { localStorage: seedWith("<p>Start.</p>") });
  await page.waitForSelector(".wr-box");
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await page.evaluate((t) => navigator.clipboard.writeText(t), lines.join("\n"));
  await page.evaluate(() => {
    const box = document.querySelector(".wr-box");
    box.focus();
    const t = box.firstChild.firstChild;
    getSelection().setBaseAndExtent(t, t.length, t, t.length);
  });
  await page.keyboard.type(" first");
  const first = "<p>Start. first</p>";
  await waitStored(page, (d) => d.sections[0].text === first, "the first word");
  await page.keyboard.press("Control+V");
  const pasted = `<p>Start. first${lines[0]}</p>${lines.slice(1).map((l) => `<p>${l}</p>`).join("")}`;
  await waitStored(page, (d) => d.sections[0].text === pasted, "the paste");
  await page.keyboard.type(" last");
  const typed = pasted.replace(/<\/p>$/, " last</p>");
  await waitStored(page, (d) => d.sections[0].text === typed, "the last word");
  const walk = [typed, pasted, first, "<p>Start.</p>"];
  for (let i = 1; i < walk.length; i++) {
    await page.keyboard.press("Control+Z");
    await waitStored(page, (d) => d.sections[0].text === walk[i], `undo ${i}`);
  }
  for (let i = walk.length - 2; i >= 0; i--) {
    await page.keyboard.press("Control+Shift+Z");
    await waitStored(page, (d) => d.sections[0].text === walk[i], `redo back to step ${i}`);
  }
  await page.close();
});
