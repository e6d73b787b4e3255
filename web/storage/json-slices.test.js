import { test } from "node:test";
import assert from "node:assert/strict";
import { jsonInSlices, jsonPiecesInSlices, parseInSlices, quoteInSlices, quotePieces, unquoteInSlices, QUOTE_PIECE, UNQUOTE_PIECE } from "./json-slices.js";
import { TextPieces } from "../foundation/text-pieces.js";

// `s` cut at the given places (pieces of any length, empty ones too).
const cutAt = (s, cuts) => {
  const out = [];
  let at = 0;
  for (const c of [...cuts, s.length]) {
    out.push(s.slice(at, c));
    at = c;
  }
  return out;
};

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
  assert.ok(pauses >= Math.floor(ODD[ODD.length - 1].length / QUOTE_PIECE), "a long string is quoted in many pieces");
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
    const pieces = await jsonPiecesInSlices(v, async () => {});
    assert.ok(pieces instanceof TextPieces && pieces.toString() === JSON.stringify(v), `pieces differ for ${JSON.stringify(v).slice(0, 60)}`);
  }
  // Never one long piece: the long text stays in the pieces it was quoted in, the rest in pieces of about JSON_PIECE.
  const pieces = await jsonPiecesInSlices(value, async () => {});
  assert.ok(pieces.pieces.length > JSON.stringify(value).length / (2 * QUOTE_PIECE));
  assert.ok(pieces.pieces.every((p) => p.length <= 2 * QUOTE_PIECE), `longest piece ${Math.max(...pieces.pieces.map((p) => p.length))}`);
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
  for (const k of kinds) for (let shift = -7; shift <= 1; shift++) literals.push('"' + "a".repeat(UNQUOTE_PIECE + shift) + k + "z".repeat(40) + '"');
  literals.push(JSON.stringify(ODD[ODD.length - 1]), JSON.stringify("short \ud800"), '"\\u0041\\/\\b\\f"');
  for (const lit of literals) {
    const got = await unquoteInSlices(lit, pause);
    assert.ok(got === JSON.parse(lit), `string differs for a literal of ${lit.length} units`);
  }
  const long = "a".repeat(UNQUOTE_PIECE * 2);
  for (const bad of ['"' + long + '"x"', '"' + long + '\\"', '"' + long + "\\q" + '"', '"' + long + "\n" + '"', "[" + long + "]", "12", '"' + long]) {
    await assert.rejects(() => unquoteInSlices(bad, pause), SyntaxError);
  }
});

test("parsing in slices gives JSON.parse's value, and refuses what JSON.parse refuses", async () => {
  const pause = async () => {};
  const backupLike = JSON.stringify({
    app: "Penmoor",
    format: 1,
    files: Object.fromEntries(ODD.map((s, i) => [`f${i}.json`, JSON.stringify({ text: s, n: [i, -0.5e-3, 1e21] })])),
    local: { "pm:x": ODD[ODD.length - 1], "pm:\u2028": "" },
  });
  const good = [
    backupLike,
    ' \t\n\r{ "a" : [ 1 , -0 , 2.5E+3 , true , false , null , { } , [ ] , "" ] } \n',
    '{"__proto__":{"polluted":1},"b":"\\u0041"}',
    '{"dup":1,"dup":2}',
    '"\\"\\\\\\/\\b\\f\\n\\r\\t\\ud800\\udc00"',
    "[[[[[]]]]]",
    "0",
    "-12.5e-7",
  ];
  // The same texts in pieces, cut anywhere: inside escapes, runs of backslashes, numbers and words.
  const everyFew = (t, n) => Array.from({ length: Math.min(t.length, 200) }, (_, i) => Math.floor(((i + 1) * t.length) / (Math.min(t.length, 200) + 1) / n) * n);
  for (const text of good) {
    const got = await parseInSlices(text, pause);
    assert.deepEqual(got, JSON.parse(text), text.slice(0, 60));
    assert.equal(Object.getPrototypeOf(got ?? {}), Object.getPrototypeOf(JSON.parse(text) ?? {}));
    for (const cuts of [[1], everyFew(text, 1), everyFew(text, 7), [text.length - 1, text.length - 1]]) {
      const pieces = new TextPieces(cutAt(text, cuts.filter((c) => c <= text.length)));
      assert.deepEqual(await parseInSlices(pieces, pause), JSON.parse(text), `${text.slice(0, 40)} in ${cuts.length + 1} pieces`);
    }
  }
  const bad = ["", " ", "{", "[1,]", '{"a":1,}', '{"a" 1}', "{a:1}", "01", "1.", "-", ".5", "+1", "tru", "nul", "[1 2]", '"a\nb"', "'a'", '"abc', '{"a":"b"}x', "NaN", '"\\x41"', '"a' + "\\".repeat(5) + '"'];
  for (const text of bad) {
    await assert.rejects(() => parseInSlices(text, pause), SyntaxError, JSON.stringify(text));
    for (let cut = 0; cut <= text.length; cut++) {
      await assert.rejects(() => parseInSlices(new TextPieces(cutAt(text, [cut])), pause), SyntaxError, `${JSON.stringify(text)} cut at ${cut}`);
    }
  }
});

test("a text in pieces is quoted and read back without joining, whatever the pieces' ends cut", async () => {
  const pause = async () => {};
  const pair = "x".repeat(QUOTE_PIECE - 1) + "\ud83d\ude00" + "y".repeat(QUOTE_PIECE) + '"\\\n' + "z".repeat(200);
  const cases = [
    // pieces cut inside a pair, right after a backslash, at a line separator, with empty pieces between
    [pair, [QUOTE_PIECE, QUOTE_PIECE, QUOTE_PIECE + 2, 2 * QUOTE_PIECE + 2, 2 * QUOTE_PIECE + 3]],
    [ODD[ODD.length - 1], [1, 5, 70_000, 70_001, 500_000, 1_999_999]],
    ["\ud800" + "a".repeat(QUOTE_PIECE * 2) + "\ud800", [1, 1, QUOTE_PIECE * 2 + 1]],
    ["short 中文 \ud83d\ude00", [7, 8]],
    ["", []],
  ];
  for (const [text, cuts] of cases) {
    const pieces = new TextPieces(cutAt(text, cuts));
    assert.equal(pieces.length, text.length);
    const literal = await quotePieces(pieces, pause);
    assert.ok(Array.isArray(literal) && literal[0].startsWith('"') && literal[literal.length - 1].endsWith('"'));
    assert.ok(literal.join("") === JSON.stringify(text), `literal of ${text.length} units in ${cuts.length + 1} pieces differs`);
    assert.ok((await quoteInSlices(pieces, pause)) === JSON.stringify(text));
    assert.ok((await jsonInSlices({ id: "a", content: pieces }, pause)) === JSON.stringify({ id: "a", content: text }));
    // read back from the literal's pieces, cut again anywhere (inside escapes too)
    const lit = literal.join("");
    for (const recut of [[], [1], [2, 3, UNQUOTE_PIECE + 1], Array.from({ length: 40 }, (_, i) => Math.floor((lit.length * (i + 1)) / 41))]) {
      const got = await unquoteInSlices(cutAt(lit, recut.filter((c) => c <= lit.length)), pause, { pieces: true });
      assert.ok(got instanceof TextPieces && got.toString() === text, `read back in ${recut.length + 1} pieces differs`);
      assert.ok(got.pieces.every((piece) => piece.length <= UNQUOTE_PIECE + 1), "no piece is joined whole");
    }
    assert.ok((await unquoteInSlices(literal, pause)) === text, "a plain string unless pieces are asked for");
  }
  const long = "a".repeat(QUOTE_PIECE * 2);
  for (const bad of [['"', long], ['"' + long, '\\"'], [long, '"'], ['"' + long + '"', 'x"'], ['"' + long, "\\", '"']]) {
    await assert.rejects(() => unquoteInSlices(bad, pause, { pieces: true }), SyntaxError, JSON.stringify(bad).slice(0, 20));
  }
});

test("pieces slice as the joined text would", () => {
  const text = "abcdefghij";
  const pieces = new TextPieces(["abc", "", "defg", "h", "ij"]);
  for (const [a, b] of [[0, 10], [0, 0], [0, 3], [2, 5], [3, 7], [4, 8], [9, 10], [0, 99], [5, 2], [10, 10]]) {
    assert.equal(pieces.slice(a, b).toString(), text.slice(a, b), `slice(${a}, ${b})`);
  }
  assert.equal(TextPieces.of("x").toString(), "x");
  assert.equal(TextPieces.of(pieces), pieces);
});

test("parseInSlices with { pieces: true }: a long string value comes as TextPieces of the same text, short ones and names as strings", async () => {
  const pause = async () => {};
  const long = ("电子证据 \"quoted\" \\ line\n" + "x".repeat(5000) + "😀").repeat(20);
  const value = { id: "k1", name: "long.txt", content: long, list: ["short", long], [long.slice(0, 40)]: 1 };
  const text = JSON.stringify(value);
  for (const source of [text, new TextPieces([text.slice(0, 70001), text.slice(70001)])]) {
    const got = await parseInSlices(source, pause, { pieces: true });
    assert.ok(got.content instanceof TextPieces && got.content.pieces.length > 1);
    assert.ok(got.list[1] instanceof TextPieces);
    assert.equal(String(got.content), long);
    assert.equal(String(got.list[1]), long);
    assert.equal(got.id, "k1");
    assert.equal(got.list[0], "short");
    assert.deepEqual(Object.keys(got), Object.keys(value));
    assert.deepEqual(await parseInSlices(source, pause), value);
  }
});
