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
