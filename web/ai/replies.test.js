import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { extractJson, mendJson, replyText, partialReply } from "./replies.js";

describe("extractJson", () => {
  test("fenced, wrapped in prose, bare values and failures", () => {
    const cases = [
      ['```json\n{"reply":"hi"}\n```', { reply: "hi" }],
      ['```JSON {"a":1} ```', { a: 1 }],
      ['Sure! Here it is:\n```json\n{"reply":"x","others":true}\n```\nHope that helps.', { reply: "x", others: true }],
      ['  {"n": [1, 2]}  ', { n: [1, 2] }],
      ["42", 42],
      ['"text"', "text"],
      ["null", null],
      ['{"a":1} and also {"b":2}', null],
      ["no json here", null],
      ["", null],
      [undefined, null],
      ["} backwards {", null],
    ];
    for (const [raw, want] of cases) assert.deepEqual(extractJson(raw), want, JSON.stringify(raw));
  });

  test("a real line break and an unescaped quotation inside a string are repaired", () => {
    const raw = 'Answer:\n{"reply": "He said "no" to me.\nThen left.\tOK", "others": false}';
    assert.deepEqual(extractJson(raw), { reply: 'He said "no" to me.\nThen left.\tOK', others: false });
  });

  test("a quotation mark followed by a comma inside the text ends the string early and the repair fails", () => {
    assert.equal(extractJson('{"reply": "She wrote "yes", then stopped."}'), null);
  });

  test("mendJson leaves escapes and text outside strings alone and drops carriage returns", () => {
    assert.equal(mendJson('{"a": "x\\"y\r\nz"}'), '{"a": "x\\"y\\nz"}');
    assert.equal(mendJson('{\n"a" : "b"\n}'), '{\n"a" : "b"\n}');
    assert.equal(mendJson('["a "b" c"]'), '["a \\"b\\" c"]');
  });
});

describe("replyText", () => {
  test("the parsed reply untrimmed, plain prose, blank replies", () => {
    assert.equal(replyText('{"reply":"  hi "}', { reply: "  hi " }), "  hi ");
    assert.equal(replyText("  Just prose, no braces.  ", null), "Just prose, no braces.");
    assert.equal(replyText('{"reply":""}', { reply: "" }), "");
    assert.equal(replyText('{"reply":"", "others": true}', { reply: "", others: true }), "");
    assert.equal(replyText('Here: {"search":"x"}', { search: "x" }), "");
  });

  test("the reply cut out of broken JSON, its escapes turned back in one pass", () => {
    const cases = [
      ['{"reply": "line one\\nline \\"two\\"", "edits": [ broken', 'line one\nline "two"'],
      ['{"reply": "path C:\\\\new and a quote \\\\\\"", "x": ] }', 'path C:\\new and a quote \\"'],
      ['{"reply": "last one" }', "last one"],
      ['{"reply": "tab\\tstays" , "k": oops}', "tab\\tstays"],
    ];
    for (const [raw, want] of cases) assert.equal(replyText(raw, null), want, raw);
  });

  test("otherwise what partialReply makes of it", () => {
    assert.equal(replyText('{"reply": "cut off mid', null), "cut off mid");
  });
});

describe("partialReply", () => {
  test("an answer as it grows", () => {
    const cases = [
      ["{", ""],
      ['{"re', ""],
      ['```json\n{"reply": "', ""],
      ['{"reply": "Three words here', "Three words here"],
      ['{"reply": "Ends with a backslash\\', "Ends with a backslash"],
      ['{"reply": "He said "stop" and left', 'He said "stop" and left'],
      ['{"reply": "Done", "others": true}', "Done"],
      ['{"reply": "Done"  }', "Done"],
      ['{"reply": "Done"', "Done"],
      ['{"reply" : "a\\nb\\tc\\rd\\be\\ff\\/g\\\\h\\"i\\qj"', 'a\nb\tcdef/g\\h"iqj'],
      ['{"reply": "\\u00e9t\\u00E9', "été"],
      ['{"reply": "wait \\u00', "wait "],
      ['{"reply": "zero\\u0000!', "zero !"],
      ['{"reply": "junk\\uzz12!', "junk !"],
      ['{"reply": "part\\u4ezz!', "part\u004e!"],
    ];
    for (const [raw, want] of cases) assert.equal(partialReply(raw), want, raw);
  });

  test("JSON without a reply shows nothing; prose shows trimmed", () => {
    assert.equal(partialReply('{"search": "weather in Paris"}'), "");
    assert.equal(partialReply('  ` {"needParts"'), "");
    assert.equal(partialReply('Let me check {"searchKB": "x"}'), "");
    assert.equal(partialReply("  Plain answer, no JSON.  "), "Plain answer, no JSON.");
    assert.equal(partialReply(""), "");
  });
});
