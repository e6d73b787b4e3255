import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../../foundation/lang.js";
import { textSizeLabel, aiFileName, withRefFile, tooLongText, someShown, MAX_REF_FILE_SIZE } from "./ref-files.js";
import { tooLargeText, noTextText, backupRefText, cannotReadText } from "./ref-files.js";
import { savedRefText, removedRefText } from "../chat/chat-model.js";

test("size labels: characters for CJK text, words otherwise, in both languages", () => {
  const words = (n) => Array.from({ length: n }, (_, i) => "w" + i).join(" ");
  const cases = [
    // [text, English, Chinese]
    ["中".repeat(15000), "15k characters", "1.5 万字"],
    ["中".repeat(999), "999 characters", "999 字"],
    [words(1000), "1k words", "约 1 千词"],
    [words(1250), "1.3k words", "约 1.3 千词"],
    [words(999), "999 words", "999 个词"],
    ["it’s a don't-stop co-op", "4 words", "4 个词"],
  ];
  for (const [text, en, zh] of cases) {
    setLang("en");
    assert.equal(textSizeLabel(text), en);
    setLang("zh");
    assert.equal(textSizeLabel(text), zh);
  }
  setLang("en");
});

test("an AI's file name, the five-file limit, the long-file message, the viewer's marks", () => {
  assert.deepEqual(["", "   ", "n".repeat(100), "  Plan  "].map(aiFileName), ["note", "note", "n".repeat(80), "Plan"]);
  const four = { refFiles: [1, 2, 3, 4].map((i) => ({ id: "f" + i })) };
  const five = withRefFile(four, { id: "f5" });
  assert.equal(five.refFiles.length, 5);
  assert.equal(withRefFile(five, { id: "f6" }), null);
  assert.equal(MAX_REF_FILE_SIZE, 25 * 1024 * 1024);
  assert.deepEqual([someShown([0], 3), someShown([0, 1, 2], 3), someShown([], 3), someShown(undefined, 3)], [true, false, false, false]);
});

test("every message naming a file sets its name in curly quotes in English and in 「」 in Chinese", () => {
  const cases = [
    [() => tooLargeText("holiday.txt"), "“holiday.txt” is too large (max 25MB).", "「holiday.txt」太大了（上限 25MB）。"],
    [() => noTextText("holiday.txt"), "“holiday.txt” — could not find any readable text in that file.", "「holiday.txt」里没找到能读的文字。"],
    [() => tooLongText("a.pdf"), "“a.pdf” is very long — kept its first 200k characters.", "「a.pdf」太长了，只存了前 20 万字。"],
    [
      () => backupRefText("keys.json"),
      "“keys.json” is a Penmoor backup — it holds your API keys, so it stays out of the reference files.",
      "「keys.json」是 Penmoor 的备份，里面有你的 API key，不放进参考文件。",
    ],
    [() => cannotReadText("a.docx", "broken"), "Could not read “a.docx”: broken", "读不了「a.docx」：broken"],
    [() => savedRefText("tides"), "Saved “tides” as a reference file for this document.", "把「tides」存成了这份文档的参考文件。"],
    [() => removedRefText("tides"), "Removed “tides” — no longer needed.", "删掉了「tides」—— 已经用不上了。"],
  ];
  for (const [make, en, zh] of cases) {
    setLang("en");
    assert.equal(make(), en);
    setLang("zh");
    assert.equal(make(), zh);
  }
  setLang("en");
});
