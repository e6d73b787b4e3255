import { test } from "node:test";
import assert from "node:assert/strict";
import { kbSplitParas, kbSplitParasSteps, kbFind, kbFindSteps } from "./paras.js";
import { drainSliced } from "./slices.js";

const x = (n, ch = "x") => ch.repeat(n);

test("paragraph rule: short blocks carried on, long ones cut near a sentence end", () => {
  const sentence = "A sentence.";
  const cases = [
    ["heading joined to the sentence after it", "Heading one\n\n" + "Short line.", ["Heading one\nShort line."]],
    ["a short last block stands alone", "A full sentence that is long enough to stand as its own paragraph here.\n\nTrailing note", ["A full sentence that is long enough to stand as its own paragraph here.", "Trailing note"]],
    ["short blocks gather until a sentence end", "One\n\nTwo\n\nThree.", ["One\nTwo\nThree."]],
    ["a short block ending like a sentence stands", "Done!\n\nNext？", ["Done!", "Next？"]],
    ["blank lines with spaces split; empty blocks dropped", "  \n\n" + sentence + "\n \t \n" + sentence + "\n\n\n", [sentence, sentence]],
    ["no marks: cut at 1,200", x(5000), [x(1200), x(1200), x(1200), x(1400)]],
    ["a mark at or before 500 does not count", x(300) + "。" + x(1699), [x(300) + "。" + x(899), x(800)]],
    ["the first mark in order wins", x(700) + "; " + x(100) + "。" + x(1000), [x(700) + "; " + x(100) + "。", x(1000)]],
    ["a line break as the last resort", x(600) + "\n" + x(1100), [x(600), x(1100)]],
    ["nothing", "", []],
  ];
  for (const [name, text, want] of cases) assert.deepEqual(kbSplitParas(text), want, name);
});

test("paragraph rule in slices gives the same paragraphs", async () => {
  const text = Array.from({ length: 3000 }, (_, i) => (i % 7 ? "Paragraph " + i + " runs on for a while so that it is long enough." : "Head " + i)).join("\n\n");
  let pauses = 0;
  const sliced = await drainSliced(kbSplitParasSteps(text), async () => pauses++);
  assert.deepEqual(sliced, kbSplitParas(text));
  assert.ok(pauses >= 5);
});

test("find: every word anywhere, title hits first, then more hits, then the given order", () => {
  const docs = [
    { id: "a", title: "Notes", paras: ["contract law here", "Law of CONTRACT", "nothing"] },
    { id: "b", title: "Contract law reader", paras: ["subcontractor lawyers"] },
    { id: "c", title: "Other", paras: ["contract", "law"] },
    { id: "d", title: "More", paras: ["contracts and laws"], translation: { paras: { 0: ["x"] } } },
    { id: "e", title: "Same count", paras: ["law contract", "law contract"] },
  ];
  const got = kbFind(docs, "  Contract   LAW ").map((r) => [r.doc.id, r.hits, r.titleHit]);
  assert.deepEqual(got, [
    ["b", [0], true],
    ["a", [0, 1], false],
    ["e", [0, 1], false],
    ["d", [0], false],
  ]);
  assert.deepEqual(kbFind(docs, "   "), []);
  const noted = [{ id: "r", title: "T", paras: ["plain"], annotations: [{ paraIndex: 0, note: "secret", quote: "plain" }], translation: { paras: { 0: ["secret"] } } }];
  assert.deepEqual(kbFind(noted, "secret"), [], "only the paragraph's own text counts");
});

test("find in slices: the page gets its turns, the result is the same", async () => {
  const big = { id: "big", title: "Big", paras: Array.from({ length: 2500 }, (_, i) => (i % 97 === 0 ? `Contract law ${i}` : `Paragraph ${i} on estoppel.`)) };
  const docs = [{ id: "t", title: "Contract law notes", paras: ["nothing here"] }, big];
  let turns = 0;
  const sliced = await drainSliced(kbFindSteps(docs, "contract LAW"), async () => void turns++);
  assert.ok(turns >= 4, "turns: " + turns);
  assert.deepEqual(sliced, kbFind(docs, "contract LAW"));
  assert.deepEqual(sliced.map((r) => [r.doc.id, r.hits.length, r.titleHit]), [["t", 0, true], ["big", 26, false]]);
});

test("paragraph rule over a text in pieces: the same paragraphs as the blocks split(/\\n\\s*\\n/) gives, wherever the pieces are cut", async () => {
  const { TextPieces } = await import("../foundation/text-pieces.js");
  // the rule as first written: the blocks of the whole text by the pattern
  const byPattern = (s) => {
    const out = [];
    let carried = "";
    for (let block of s.split(/\n\s*\n/)) {
      block = block.trim();
      if (!block) continue;
      if (carried) (block = carried + "\n" + block), (carried = "");
      if (block.length < 60 && !/[.。!！?？]$/.test(block)) {
        carried = block;
        continue;
      }
      while (block.length > 1600) {
        let cut = 1200;
        for (const mark of ["。", ". ", "；", "; ", "\n"]) {
          const at = block.lastIndexOf(mark, 1200);
          if (at > 500) {
            cut = at + mark.length;
            break;
          }
        }
        const part = block.slice(0, cut).trim();
        if (part) out.push(part);
        block = block.slice(cut).trim();
      }
      if (block) out.push(block);
    }
    if (carried) out.push(carried);
    return out;
  };
  let seed = 7;
  const rnd = (n) => ((seed = (seed * 1103515245 + 12345) % 2147483648), seed % n);
  const bits = ["\n", "\n\n", "\n \t\n", "\r\n\r\n", "\u00a0", " ", "\u3000\n", "Heading", "短句。", "A sentence that runs on. ", "x".repeat(700), "y".repeat(1700), "; ", "\n\n\n", "\u2028"];
  const texts = ["", "\n", "  \n\nonly", "a\n\nb\n", "\n\n\nlead", "tail\n\n  "];
  for (let k = 0; k < 300; k++) texts.push(Array.from({ length: 1 + rnd(40) }, () => bits[rnd(bits.length)]).join(""));
  for (const text of texts) {
    const want = byPattern(text);
    assert.deepEqual(kbSplitParas(text), want, JSON.stringify(text.slice(0, 80)));
    const cuts = Array.from({ length: rnd(5) }, () => rnd(text.length + 1)).sort((a, b) => a - b);
    const pieces = [];
    let at = 0;
    for (const c of cuts) (pieces.push(text.slice(at, c)), (at = c));
    pieces.push(text.slice(at));
    assert.deepEqual(kbSplitParas(new TextPieces(pieces)), want, JSON.stringify(text.slice(0, 80)) + " cut at " + cuts);
  }
});

test("a long text in pieces is split without ever being joined into one string", async () => {
  const { TextPieces } = await import("../foundation/text-pieces.js");
  const text = Array.from({ length: 4000 }, (_, i) => "Paragraph " + i + " runs on for a while so that it is long enough.").join("\n\n");
  const pieces = new TextPieces(Array.from({ length: Math.ceil(text.length / 65536) }, (_, i) => text.slice(i * 65536, (i + 1) * 65536)));
  pieces.toString = () => assert.fail("the text was joined");
  assert.deepEqual(kbSplitParas(pieces), kbSplitParas(text));
});
