import { test, before } from "node:test";
import assert from "node:assert/strict";
import { pdfFileToArticle, readableTextRatio } from "../pdf/index.js";
import { fileToPlainText } from "../any-file.js";
import { fixtureFile } from "../../../tests/support/import/fixtures.js";
import { nodePdfLib } from "../../../tests/support/import/pdf-library.js";

// Below this share a PDF's text layer is taken for a damaged one.
const LINE = 0.55;

test("texts in every script are readable; punctuation, symbols, private-use, replacement and control characters are not", () => {
  for (const [what, text, readable] of [
    ["Latin", "The court dismissed the appeal; costs follow.", true],
    ["Latin, accented", "Ça dépend : le délai était déjà écoulé.", true],
    ["Cyrillic", "Привет, как дела? Это русский текст.", true],
    ["Greek", "Γειά σου κόσμε· τι κάνεις;", true],
    ["Hangul", "안녕하세요. 한국어 문서입니다.", true],
    ["Arabic, with its vowel points", "مَرْحَبًا بِالْعَالَمِ، هذا نص عربي.", true],
    ["Hebrew, with its points", "שָׁלוֹם עוֹלָם, זהו טקסט בעברית.", true],
    ["Devanagari", "हिन्दी में लिखा गया पाठ।", true],
    ["Chinese", "电子证据的审查与裁判说理。", true],
    ["Japanese", "カタカナとひらがなの文章です。", true],
    ["punctuation only", ".,;:!? ... —— ,,, ;;; a", false],
    ["private-use glyphs", "\uE000\uE001\uE002 \uE003\uE004. \uF8FF\uE010", false],
    ["replacement characters", "\uFFFD\uFFFD\uFFFD \uFFFD\uFFFD, \uFFFDa", false],
    ["control characters", "\u0001\u0002\u0003 \u0004\u0005\u0006 \u0007b", false],
    ["symbols", "∑∂∫ ★☆ ■□ ←→ ©®", false],
    ["Latin of other tongues", "Straße über Köln; źdźbło i żółw; São Paulo; Ærø; à l'été", true],
    ["Thai", "ท่าเรือทุกแห่งบนชายฝั่งเก็บบันทึก", true],
    // A font without a character map read by its codes: Thai set in TIS-620's, private glyphs at Latin-1's.
    ["Thai read by its codes", "·èÒàÃ×Í·Ø¡áËè§º¹ªÒÂ½Ñè§ à¡çººÑ¹·Ö¡ÃÐ´Ñº¹éÓ¢Öé¹¹éÓÅ§¢Í§μ¹àÍ§", false],
    ["glyph codes of a private font", "ÀÁÂ ÃÄÅ ÆÇÈ ÉÊË ÌÍÎ ÏÐÑ", false],
  ]) {
    const share = readableTextRatio(text);
    assert.equal(share >= LINE, readable, `${what}: ${share.toFixed(2)}`);
  }
  assert.equal(readableTextRatio("абв 123"), 1);
  assert.equal(readableTextRatio("𠀀𠀁 ,"), 2 / 3, "a character beyond the first plane counts once");
});

let pdfLib;
before(async () => {
  pdfLib = await nodePdfLib();
});

test("a Russian and a Korean article: title and numbered heading styled, both paragraphs read, and plain text given without refusal", async () => {
  for (const [name, title, heading, opening] of [
    ["russian.pdf", "Электронные доказательства в гражданском процессе", "1. Введение", "В последние годы электронные доказательства"],
    ["korean.pdf", "민사 소송에서 전자 증거의 심사", "1. 서론", "최근 몇 년 동안 전자 증거는"],
  ]) {
    const a = await pdfFileToArticle(fixtureFile(name), { pdfLib });
    assert.deepEqual(a.paras.slice(0, 2), [title, heading], name);
    assert.deepEqual(a.styles, ["h1", "h2", "", ""], name);
    assert.ok(a.paras[2].startsWith(opening), a.paras[2]);
    // The knowledge base and Write's reference files both read through here.
    const text = await fileToPlainText(fixtureFile(name), { pdfLib });
    assert.equal(text, a.paras.join("\n\n"), name);
  }
});

test("a PDF of Thai whose fonts map through nothing is refused as damaged; one whose fonts map through their glyph names is read in Thai", async () => {
  await assert.rejects(fileToPlainText(fixtureFile("shapes/thai-unmapped.pdf"), { pdfLib }), (err) => err.code === "pdfDamaged");
  const text = await fileToPlainText(fixtureFile("shapes/thai-glyph-names.pdf"), { pdfLib });
  assert.ok(text.includes("ท่าเรือทุกแห่งบนชายฝั่ง"), text);
});
