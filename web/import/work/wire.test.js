import { test } from "node:test";
import assert from "node:assert/strict";
import { packValue, unpackValue, WIRE_PIECE } from "./wire.js";
import { TextPieces } from "../../foundation/text-pieces.js";

const longText = (n) => {
  const words = ["contract", "law", "合同", "解释", "court", "𠀀", "judgment"];
  let s = "";
  for (let i = 0; s.length < n; i++) s += words[i % words.length] + (i % 37 === 36 ? ".\n\n" : " ");
  return s.slice(0, n);
};

test("values cross the wire whole, long ones in pieces", async () => {
  const long = longText(3 * WIRE_PIECE + 5);
  const bytes = new TextEncoder().encode(longText(5 * WIRE_PIECE));
  const pages = Array.from({ length: 400 }, (_, p) => Array.from({ length: 30 }, (_, i) => ({ y: i, x0: 1, xEnd: 2, height: 10, text: `p${p} l${i}`, cells: [[1, 2]] })));
  const cases = [
    ["a short text", "abc", 0],
    ["a long text (a surrogate pair may fall on a cut)", long, 4],
    ["bytes", bytes, Math.ceil(bytes.byteLength / (4 * WIRE_PIECE))],
    ["a list of paragraphs", long.split("\n\n").map((p) => p.trim()), null],
    ["a list of texts, empty and odd ones among them", Array.from({ length: 3000 }, (_, i) => (i % 7 === 0 ? "" : i % 11 === 0 ? "\ud800" : `para ${i} ` + "x".repeat(i % 90))), null],
    ["a list of texts and other values", Array.from({ length: 4000 }, (_, i) => (i % 2 ? "t" + "y".repeat(60) : i)), null],
    ["a PDF's page lines", pages, null],
    ["a record with a long field", { text: long, readable: 0.9 }, 4],
    ["null", null, 0],
  ];
  for (const [what, value, pieces] of cases) {
    const parts = [];
    const desc = await packValue(value, (p) => parts.push(structuredClone(p)));
    if (pieces !== null) assert.equal(parts.length, pieces, what);
    else assert.ok(parts.length > 1, what);
    for (const p of parts) assert.ok((typeof p === "string" ? p.length : p.byteLength ?? 0) <= 4 * WIRE_PIECE, what);
    assert.deepEqual(unpackValue(structuredClone(desc), parts), value, what);
    assert.equal(parts.length, 0, what + ": every piece used");
  }
  // a text in pieces goes in them (a long piece cut further) and may be kept in them on arrival
  const pieced = new TextPieces([long.slice(0, 10), long.slice(10, 2 * WIRE_PIECE + 20), long.slice(2 * WIRE_PIECE + 20)]);
  const parts = [];
  const desc = await packValue(pieced, (p) => parts.push(p));
  assert.ok(parts.every((p) => p.length <= WIRE_PIECE) && parts.length === 5);
  assert.equal(unpackValue(desc, parts.slice()), long);
  const kept = unpackValue({ o: { text: desc, n: { v: 1 } } }, parts, { pieces: true });
  assert.ok(kept.text instanceof TextPieces && kept.text.pieces.length === 5 && kept.text.toString() === long && kept.n === 1);
});
