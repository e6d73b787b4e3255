import { test } from "node:test";
import assert from "node:assert/strict";
import { paraLang } from "./para-lang.js";

test("a paragraph's language, by the script most of its words are in", () => {
  const cases = [
    ["The tenant’s promise — ‘don’t’ — was clear.", ""],
    ["Договор аренды был подписан в 2019 году.", ""],
    ["法院认为，禁反言原则适用于本租约。", "zh"],
    ["他说：“我不会搬走。”The landlord agreed.", "zh"],
    ["The court cited Li Wei (李伟) and Zhang San (张三) in its reasons for the judgment.", ""],
    ["裁判所は、この契約に禁反言の原則が適用されると判断した。", "ja"],
    ["법원은 이 임대차 계약에 금반언의 원칙이 적용된다고 판단했다.", "ko"],
    ["대법원(大法院)은 원심 판결을 파기하였다.", "ko"],
    ["The word 판단 means judgment.", ""],
    ["", ""],
    ["1. — 12, 13.", ""],
  ];
  for (const [text, lang] of cases) assert.equal(paraLang(text), lang, text);
});
