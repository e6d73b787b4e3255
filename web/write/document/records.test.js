import { test } from "node:test";
import assert from "node:assert/strict";
import { sameText } from "./records.js";
import { TextPieces } from "../../foundation/text-pieces.js";

test("sameText compares code units across any split into pieces", () => {
  const P = (...p) => new TextPieces(p);
  const cases = [
    ["abcdef", "abcdef", true],
    [P("ab", "cdef"), "abcdef", true],
    [P("abc", "def"), P("a", "bcde", "f"), true],
    [P("abc", "deg"), P("a", "bcde", "f"), false],
    [P("abc"), "abcd", false],
    ["", P(), true],
    [P("x".repeat(70000), "y"), P("x".repeat(3), "x".repeat(69997) + "y"), true],
    [P("x".repeat(70000), "y"), P("x".repeat(3), "x".repeat(69996) + "zy"), false],
  ];
  for (const [a, b, same] of cases) {
    assert.equal(sameText(a, b), same, `${String(a).slice(0, 12)} / ${String(b).slice(0, 12)}`);
    assert.equal(sameText(b, a), same);
  }
});
