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
