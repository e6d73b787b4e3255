// Read mode's look in day and night, English and Chinese: the library, the
// tidy-up screen and the reading view with notes (screenshots to look at),
// and every visible text in the interface language.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { openRead, reading, storedReadings, selectWord } from "./read-harness.js";

const app = appUnderTest();

const PARAS = [
  "Harlow v Minet",
  "The court held that the doctrine of estoppel applies to this lease, and the tenant may rely on it. *350 The landlord's promise was clear.",
  "Estoppel cannot found a cause of action on its own; it only stops a party going back on what it said. The Court of Appeal agreed.",
  "The appeal is dismissed.",
];
const span = (p, text) => {
  const start = PARAS[p].indexOf(text);
  return { paraIndex: p, start, end: start + text.length, quote: text };
};
const notes = [
  { id: "a1", ...span(1, "The court held that the doctrine of estoppel applies to this lease, and the tenant may rely on it."), note: "The holding of the case.", kind: "key", role: "ai", byName: "Claude", collabId: "c1", createdAt: 1 },
  { id: "u1", ...span(1, "estoppel"), note: "Being held to one's word.", kind: "term", role: "user", byName: "Ann", createdAt: 2 },
  { id: "a2", ...span(2, "it only stops a party going back on what it said."), note: "A limit worth remembering.", kind: "doubt", role: "ai", byName: "Kimi", collabId: "c2", createdAt: 3 },
];

for (const [lang, scheme] of [["en", "light"], ["zh", "dark"], ["zh", "light"], ["en", "dark"]]) {
  test(`the library, the tidy screen and the reading view: ${lang}, ${scheme}`, async () => {
    const ls = storedReadings([reading("look", PARAS, { customTitle: "Harlow v Minet [2021] CA 17", annotations: notes, paraStyles: ["h1", "", "", ""] }), reading("other", ["An older article about contracts."])], {
      extra: { "pm:ui-lang": lang, "pm:read-side-tab": "notes" },
    });
    const page = await openRead(app, ls, { colorScheme: scheme });
    const tag = `read-${lang}-${scheme}`;
    await page.click(".rd-library-btn");
    await page.waitForSelector(".rd-library-row");
    await screenshot(page, `${tag}-library`);
    if (lang === "zh") {
      assert.equal(await page.textContent(".rd-library-tab.on"), "文章列表 (2)");
      assert.equal(await page.textContent(".rd-library-ask"), "问所有文章 —— 在知识库里");
    }
    await page.click('.rd-library-row[data-id="look"] .rd-library-open');
    await page.waitForSelector(".rd-reading");
    await selectWord(page, 3, "dismissed");
    await page.waitForSelector(".rd-sel-actions");
    await screenshot(page, `${tag}-reading`);
    if (lang === "zh") {
      assert.equal(await page.textContent(".rd-sel-annotate"), "＋ 注释");
      assert.equal(await page.textContent(".rd-new-article"), "新文章");
      assert.equal(await page.textContent('.rd-note-card[data-ann="u1"] .rd-note-para'), "第 2 段");
    }
    await page.click(".rd-new-article");
    await page.fill(".rd-import-box", PARAS.join("\n\n"));
    await page.click(".rd-open-tidy");
    await page.hover('.rd-tidy-para[data-index="1"] .rd-tidy-text-view');
    await screenshot(page, `${tag}-tidy`);
    if (lang === "zh") assert.equal(await page.textContent(".rd-tidy-count"), "4 段");
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  });
}
