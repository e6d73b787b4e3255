import { test, after } from "node:test";
import assert from "node:assert/strict";
import { fileToPlainText } from "../import/any-file.js";
import { fixtureFile, fixtureBytes } from "../../tests/support/import/fixtures.js";
import { makePdf } from "../../tests/support/import/make-pdf.js";
import { nodePdfLib } from "../../tests/support/import/pdf-library.js";
import { readPdfPageLines, pdfLinesToText, pdfLinesToArticle, pdfFileToText } from "../import/pdf/index.js";
import { setLang } from "../foundation/lang.js";
import { kbSplitParas } from "./paras.js";
import { KB_WORK_OPS, kbWorkAnswerer } from "./work.js";
import { kbWork } from "./kb-work.js";
import { setPdfLibraryHere, WIRE_PIECE, fileImportWork, workerRuns, workReset } from "../import/work/index.js";
import { packValue } from "../import/work/wire.js";
import { PDF_BOUNDS } from "../import/pdf/index.js";
import { TextPieces } from "../foundation/text-pieces.js";

// A worker as the page meets one: every message copied across, each answered
// in a task of its own, in order. `breakAt`: "start" (the script never loads)
// or "first" (it breaks on its first request, after saying it was ready).
class FakeWorker {
  constructor(url, { breakAt = "" } = {}) {
    this.url = url;
    this.sent = [];
    this.breakAt = breakAt;
    this.answer = kbWorkAnswerer((m) => setTimeout(() => this.onmessage && this.onmessage({ data: structuredClone(m) })));
    setTimeout(() => {
      if (breakAt === "start") this.onerror && this.onerror({ preventDefault() {} });
      else this.onmessage && this.onmessage({ data: { ready: true } });
    });
  }
  postMessage(message) {
    const copy = structuredClone(message);
    this.sent.push(copy);
    setTimeout(() => {
      if (this.breakAt === "first" && copy.op) return this.onerror && this.onerror({ preventDefault() {} });
      this.answer(copy);
    });
  }
  terminate() {
    this.onmessage = null;
  }
}

after(() => workReset());

const longText = (n) => {
  const words = ["contract", "law", "合同", "解释", "court", "𠀀", "judgment"];
  let s = "";
  for (let i = 0; s.length < n; i++) s += words[i % words.length] + (i % 37 === 36 ? ".\n\n" : " ");
  return s.slice(0, n);
};

test("through the worker, each step gives what the page would have made itself", async () => {
  workReset((url) => new FakeWorker(url));
  const pdfLib = await nodePdfLib();
  const lines = await readPdfPageLines(fixtureBytes("judgment.pdf"), pdfLib);
  const long = longText(2 * WIRE_PIECE + 77);
  const record = JSON.stringify({ id: "a1", name: "x.txt", content: long });
  for (const name of ["utf16le.txt", "gbk.txt", "utf8-bom.txt", "wrapped.txt"]) {
    const bytes = fixtureBytes(name);
    assert.equal(await kbWork("textFile", [bytes]), await KB_WORK_OPS.textFile(bytes), name);
  }
  const bytes = new TextEncoder().encode(long);
  assert.equal(await kbWork("textFile", [bytes]), await KB_WORK_OPS.textFile(bytes));
  // a browser file goes over as it is and is read on the other side
  assert.equal(await kbWork("textFile", [new File([bytes], "long.txt")]), await KB_WORK_OPS.textFile(bytes));
  assert.deepEqual(await kbWork("pdfText", [lines]), pdfLinesToText(lines));
  assert.equal(await kbWork("record", ["a1", "x.txt", long]), record);
  assert.deepEqual(await kbWork("fileParas", [record]), kbSplitParas(long));
  // a text held where it was read: the page learns its length, then gets its record (cut as asked)
  const held = await kbWork("keepTextFile", [new File([bytes], "long.txt")]);
  assert.equal(held, (await KB_WORK_OPS.textFile(bytes)).length);
  const heldRecord = await kbWork("keptRecord", ["a1", "x.txt", 1000], undefined, { pieces: true });
  assert.equal(String(heldRecord), JSON.stringify({ id: "a1", name: "x.txt", content: (await KB_WORK_OPS.textFile(bytes)).slice(0, 1000) }));
  await assert.rejects(kbWork("keptRecord", ["a1", "x.txt", 1000]), (err) => err.code === "KbNothingKept", "the text is let go once its record is made");
  // in pieces both ways: a text and a record that only pass through the page
  const textPieces = await kbWork("textFile", [bytes], undefined, { pieces: true });
  assert.ok(textPieces instanceof TextPieces && textPieces.pieces.length > 1 && textPieces.toString() === (await KB_WORK_OPS.textFile(bytes)));
  const recordPieces = await kbWork("record", ["a1", "x.txt", new TextPieces([long.slice(0, 3), long.slice(3)])], undefined, { pieces: true });
  assert.ok(recordPieces instanceof TextPieces && recordPieces.toString() === record);
  assert.deepEqual(await kbWork("fileParas", [recordPieces]), kbSplitParas(long));
  assert.equal(await kbWork("fileParas", ["{not json"]), null);
  assert.equal(await kbWork("fileParas", ['{"id":"a"}']), null);
  assert.equal(await workerRuns(), true);
  // a whole PDF read beside the page gives what the page reads; where the library cannot load, the page reads it
  assert.equal(await fileImportWork().pdfFile(fixtureBytes("judgment.pdf")), null, "no PDF library in this worker");
  setPdfLibraryHere(pdfLib);
  try {
    const got = await fileImportWork().pdfFile(new File([fixtureBytes("judgment.pdf")], "judgment.pdf"));
    const want = await pdfFileToText(fixtureFile("judgment.pdf"), { pdfLib });
    assert.equal(String(got.text), want.text);
    assert.equal(got.readable, want.readable);
    await assert.rejects(fileImportWork().pdfFile(new TextEncoder().encode("%PDF-1.4 broken")), (err) => err.name === "InvalidPDFException" || /PDF/i.test(err.message));
  } finally {
    setPdfLibraryHere(null);
  }
  // the import layer's own result, with and without the worker
  for (const name of ["judgment.pdf", "wrapped.txt", "utf16be-bom.txt"]) {
    const opts = name.endsWith(".pdf") ? { pdfLib } : {};
    assert.equal(await fileToPlainText(fixtureFile(name), { ...opts, work: fileImportWork() }), await fileToPlainText(fixtureFile(name), opts), name);
  }
});

test("a step's own failure comes back with its message; an unknown step is refused", async () => {
  const answers = [];
  const answer = kbWorkAnswerer((m) => answers.push(m));
  await answer({ id: 7, op: "nope", args: [] });
  assert.deepEqual(answers, [{ id: 7, error: { message: "no such step: nope", name: "Error", code: "" } }]);
  // an answer that cannot be sent still gets one back
  const sent = [];
  const refusing = kbWorkAnswerer((m) => {
    if ("value" in m) throw new Error("could not be cloned");
    sent.push(m);
  });
  await refusing({ id: 8, op: "record", args: [{ v: "i" }, { v: "n" }, { v: "c" }] });
  assert.deepEqual(sent, [{ id: 8, error: { message: "could not be cloned", name: "Error", code: "" } }]);
  workReset((url) => new FakeWorker(url));
  await assert.rejects(kbWork("pdfText", [[[{ text: 5 }]]]), (err) => err instanceof Error && !!err.message);
});

test("a PDF's article read in the worker is the one read directly; a PDF past the bounds is refused there, in the page's language", async () => {
  workReset((url) => new FakeWorker(url));
  const pdfLib = await nodePdfLib();
  setPdfLibraryHere(pdfLib);
  try {
    for (const name of ["paper.pdf", "chinese.pdf"]) {
      const want = pdfLinesToArticle(await readPdfPageLines(fixtureBytes(name), pdfLib));
      assert.deepEqual(await kbWork("pdfArticleFile", [new File([fixtureBytes(name)], name)]), want, name);
      assert.deepEqual(await kbWork("pdfArticle", [await readPdfPageLines(fixtureBytes(name), pdfLib)]), want, name);
    }
    const pages = makePdf({ pages: 6000, streams: ["BT /F1 12 Tf 72 700 Td (A line) Tj ET"] });
    await assert.rejects(kbWork("pdfArticleFile", [pages]), { code: "tooLarge", message: "it holds more than can be read here — split it into smaller files first." });
  } finally {
    setPdfLibraryHere(null);
  }
  // the worker knows no interface language: the page words the importer's reason in its own
  class EnglishWorker extends FakeWorker {
    postMessage(message) {
      if (message.op) setTimeout(() => this.onmessage({ data: { id: message.id, error: { message: "it holds more than can be read here", name: "Error", code: "tooLarge" } } }));
    }
  }
  workReset((url) => new EnglishWorker(url));
  setLang("zh");
  try {
    await assert.rejects(kbWork("pdfArticleFile", [new Uint8Array(4)]), { code: "tooLarge", message: "内容太多，这里读不了 —— 先拆成几个小文件再放。" });
  } finally {
    setLang("en");
  }
});

test("a worker that has not read a PDF by its deadline is ended and the PDF refused as too large; what it says without reading more pages does not put the deadline off, pages read do; the next step starts a worker afresh", async () => {
  // a deadline of 50 ms, and 40 ms more for each page read
  const pdfTime = { pdfBounds: { ...PDF_BOUNDS, timeMs: 50, pageMs: 40, mbMs: 0 }, pdfGraceMs: 0 };
  let made = 0;
  let ended = 0;
  class SilentOnPdf extends FakeWorker {
    postMessage(message) {
      if (message.op !== "pdfArticleFile") super.postMessage(message);
    }
    terminate() {
      ended++;
      super.terminate();
    }
  }
  workReset((url) => (made++, new SilentOnPdf(url)), pdfTime);
  await assert.rejects(kbWork("pdfArticleFile", [new Uint8Array(4)]), { code: "tooLarge", message: "it holds more than can be read here — split it into smaller files first." });
  assert.equal(ended, 1);
  assert.equal(await kbWork("record", ["i", "n", "x"]), JSON.stringify({ id: "i", name: "n", content: "x" }));
  assert.equal(made, 2, "the next step in a worker afresh, not on the page");
  assert.equal(await workerRuns(), true);
  // A worker that says every 20 ms how many pages it has read, then fails the
  // PDF as damaged after 12 such words: read pages put the deadline off, the
  // same count said again does not.
  const saying = (pagesAt) =>
    class extends FakeWorker {
      postMessage(message) {
        if (message.op !== "pdfArticleFile") return super.postMessage(message);
        let said = 0;
        const tick = setInterval(() => {
          if (++said <= 12) return this.onmessage && this.onmessage({ data: { id: message.id, alive: true, pages: pagesAt(said) } });
          clearInterval(tick);
          this.onmessage && this.onmessage({ data: { id: message.id, error: { message: "the file is damaged.", name: "Error", code: "damaged" } } });
        }, 20);
      }
    };
  workReset((url) => new (saying((n) => n))(url), pdfTime);
  await assert.rejects(kbWork("pdfArticleFile", [new Uint8Array(4)]), { code: "damaged" }, "a page read each 20 ms");
  workReset((url) => new (saying(() => 1))(url), pdfTime);
  await assert.rejects(kbWork("pdfArticleFile", [new Uint8Array(4)]), { code: "tooLarge" }, "one page, said again and again");
  workReset();
});

test("while the worker reads a PDF it says how many of its pages are read, each time one more is, naming the step", async () => {
  setPdfLibraryHere(await nodePdfLib());
  try {
    const posted = [];
    const answer = kbWorkAnswerer((m) => posted.push(m));
    const bytes = makePdf({ streams: ["One", "Two", "Three"].map((w) => `BT /F1 12 Tf 72 700 Td (Page ${w} reads.) Tj ET`) });
    await answer({ id: 7, op: "pdfFile", args: [await packValue(bytes, (part) => answer({ id: 7, part }))] });
    assert.deepEqual(
      posted.filter((m) => m.alive),
      [1, 2, 3].map((pages) => ({ id: 7, alive: true, pages })),
    );
    assert.ok(posted.at(-1).value !== undefined, "then the answer");
  } finally {
    setPdfLibraryHere(null);
  }
});

test("without a worker (none, one that does not load, one that breaks) the page does the step itself, same result", async () => {
  const long = longText(WIRE_PIECE + 3);
  const bytes = new TextEncoder().encode(long);
  const want = await KB_WORK_OPS.textFile(bytes);
  let pauses = 0;
  const pause = async () => void pauses++;
  const makers = {
    "no worker here": () => {
      throw new Error("Worker is not defined");
    },
    "a script that does not load": (url) => new FakeWorker(url, { breakAt: "start" }),
    "a worker that breaks on its first request": (url) => new FakeWorker(url, { breakAt: "first" }),
  };
  for (const [what, maker] of Object.entries(makers)) {
    workReset(maker);
    pauses = 0;
    const here = await kbWork("textFile", [bytes], pause);
    assert.equal(String(here), want, what);
    assert.ok(here instanceof TextPieces && here.pieces.length > 1, what + ": a long text stays in pieces on the page");
    assert.ok(pauses > 0, what + ": the page got its turns");
    assert.equal(await workerRuns(), false, what);
    // and it is not tried again in this run
    assert.equal(await kbWork("record", ["i", "n", long]), JSON.stringify({ id: "i", name: "n", content: long }), what);
    // pieces are taken here too, and the record is written and read in slices
    const recordText = await kbWork("record", ["i", "n", new TextPieces([long.slice(0, 9), long.slice(9)])], pause);
    assert.equal(String(recordText), JSON.stringify({ id: "i", name: "n", content: long }), what);
    assert.ok(recordText instanceof TextPieces && recordText.pieces.length > 1, what + ": the record stays in pieces on the page");
    assert.deepEqual(await kbWork("fileParas", [new TextPieces([...recordText.slice(0, 5).pieces, ...recordText.slice(5).pieces])], pause), kbSplitParas(long), what);
  }
});
