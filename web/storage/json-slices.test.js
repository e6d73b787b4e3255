import { test } from "node:test";
import assert from "node:assert/strict";
import { jsonInSlices, quoteInSlices, unquoteInSlices, QUOTE_PIECE } from "./json-slices.js";

// Strings that go wrong when a piece boundary falls badly: a pair astride the
// boundary, a lone half on either side of it, escapes and line separators at it.
const astride = (at, s) => "a".repeat(at - 1) + s + "b".repeat(37);
const ODD = [
  "",
  "plain",
  'quote " backslash \\ slash / tab \t nl \n cr \r nul \u0000 del \u007f',
  "line sep \u2028 para sep \u2029",
  "lone high \ud800 lone low \udc00 reversed \udc00\ud800 pair \ud83d\ude00",
  "中文 — “curly” ‘quotes’ \ufeff bom",
  astride(QUOTE_PIECE, "\ud83d\ude00"),
  astride(QUOTE_PIECE, "\ud800x"),
  astride(QUOTE_PIECE + 1, "\udc00"),
  astride(QUOTE_PIECE, "\ud800"),
  astride(QUOTE_PIECE, '"\\\n\u2028'),
  "x".repeat(QUOTE_PIECE * 3) + "\ud800",
  ("para “quoted” \\ \u2028 😀 \ud800 ").repeat(80_000), // ~2 million code units
];

test("quoting in slices gives JSON.stringify's literal for every string, long or odd", async () => {
  let pauses = 0;
  const pause = async () => {
    pauses++;
  };
  for (const s of ODD) {
    const got = await quoteInSlices(s, pause);
    assert.ok(got === JSON.stringify(s), `literal of a ${s.length}-unit string differs`);
    assert.equal(JSON.parse(got), s);
  }
  assert.ok(pauses >= 30, "a long string is quoted in many pieces");
});

test("a backup-shaped value in slices gives JSON.stringify's text, members in the same order", async () => {
  const big = ODD[ODD.length - 1];
  const value = {
    app: "Penmoor",
    kind: "backup",
    format: 1,
    version: "0.4.1",
    createdAt: "2025-01-01T09:00:00.000Z",
    files: Object.fromEntries(ODD.map((s, i) => [`kb-item-${i}.json`, JSON.stringify({ id: i, text: s, paras: [s.slice(0, 9)] })])),
    local: { "pm:ui-lang": "zh", "pm:username": "\u2028名字\ud800", "pm:x": big },
  };
  const shapes = [
    value,
    { "10": "a", b: 1, "2": "c", "-1": null, "01": true }, // index-like keys come first in both
    [1, "two", null, undefined, () => 0, [], {}, { a: [{ b: "\udfff" }] }, NaN, -0, 1e21, false],
    { skipped: undefined, fn() {}, kept: 0, date: new Date(0), nested: { deep: [[["\u2029"]]] } },
    "top-level string",
    42,
    null,
  ];
  for (const v of shapes) {
    const got = await jsonInSlices(v, async () => {});
    assert.ok(got === JSON.stringify(v), `text differs for ${JSON.stringify(v).slice(0, 60)}`);
  }
  assert.deepEqual(JSON.parse(await jsonInSlices(value)), value);
});

test("a value that holds itself is refused, as JSON.stringify refuses it", async () => {
  const loop = { a: [] };
  loop.a.push(loop);
  await assert.rejects(() => jsonInSlices(loop, async () => {}), TypeError);
  const shared = { s: "x" };
  assert.equal(await jsonInSlices({ one: shared, two: shared }), JSON.stringify({ one: shared, two: shared }));
});

test("reading a literal in slices gives JSON.parse's string, escapes cut anywhere, and refuses what JSON.parse refuses", async () => {
  const pause = async () => {};
  // Escapes of every kind placed astride every piece boundary offset near it.
  const kinds = ["\\\\", '\\"', "\\n", "\\u00e9", "\\ud83d\\ude00", "\\ud800", "\\\\\\\\u0041", "\u2028", "😀"];
  const literals = [];
  for (const k of kinds) for (let shift = -7; shift <= 1; shift++) literals.push('"' + "a".repeat(QUOTE_PIECE + shift) + k + "z".repeat(40) + '"');
  literals.push(JSON.stringify(ODD[ODD.length - 1]), JSON.stringify("short \ud800"), '"\\u0041\\/\\b\\f"');
  for (const lit of literals) {
    const got = await unquoteInSlices(lit, pause);
    assert.ok(got === JSON.parse(lit), `string differs for a literal of ${lit.length} units`);
  }
  const long = "a".repeat(QUOTE_PIECE * 2);
  for (const bad of ['"' + long + '"x"', '"' + long + '\\"', '"' + long + "\\q" + '"', '"' + long + "\n" + '"', "[" + long + "]", "12", '"' + long]) {
    await assert.rejects(() => unquoteInSlices(bad, pause), SyntaxError);
  }
});
