// A failed write said in a person's words, in both languages.
import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../foundation/lang.js";
import { writeFailureText } from "./save-trouble.js";

test("a failed write is said in the interface language when its cause is one a person can act on", () => {
  const cases = [
    { message: "cannot write /d/x.json: No space left on device", en: /no space left on the disk/, zh: /磁盘没有空间了/ },
    { message: "cannot write /d/x.json: File too large", en: /file-size limit.*earlier copy is kept/, zh: /文件大小上限.*之前的版本还在/ },
    { message: "cannot write /d/x.json: Permission denied", en: /^cannot write \/d\/x\.json: Permission denied$/, zh: /Permission denied/ },
  ];
  try {
    for (const c of cases) {
      setLang("en");
      assert.match(writeFailureText(new Error(c.message)), c.en, c.message);
      setLang("zh");
      assert.match(writeFailureText(new Error(c.message)), c.zh, c.message);
    }
  } finally {
    setLang("en");
  }
});
