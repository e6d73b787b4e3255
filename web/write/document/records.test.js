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

test("the poll reads nothing of a document stored as this page last read or wrote it, and reads every one changed elsewhere", async () => {
  const { createFakeBridge } = await import("../../../tests/support/fake-bridge.js");
  const { installPageGlobals, memoryStorage } = await import("../../../tests/support/web-storage.js");
  const { chooseStorage, storeSettled } = await import("../../storage/store.js");
  const { readDocument, writeDocument, pollDocument } = await import("./records.js");
  const APP = "/home/person/.local/share/com.penmoor.app";
  const file = APP + "/shared-document-v5_d1.json";
  const stored = (text, version) => JSON.stringify({ doc: { docId: "d1", templateId: "blank", customTitle: null, refFiles: [], sections: [{ id: "s1", title: "", hint: "", text }] }, version });
  const bridge = createFakeBridge({ files: { [file]: stored("<p>First</p>", 4) } });
  const page = installPageGlobals({ window: { __PENMOOR__: bridge } });
  try {
    chooseStorage({ win: page.window, localStorage: memoryStorage() });
    // how often the poll read the document's text
    const reads = () => bridge.__fake.log().filter((c) => c.op === "fs.readTextFile" && c.args.path === file).length;
    const poll = async () => {
      const before = reads();
      const rec = await pollDocument("d1");
      return { read: reads() - before, version: rec && rec.version, text: rec && rec.doc ? rec.doc.sections[0].text : null };
    };
    assert.equal((await readDocument("d1")).version, 4);
    assert.deepEqual(await poll(), { read: 0, version: 4, text: null }, "opened and unchanged: nothing read");
    assert.deepEqual(await poll(), { read: 0, version: 4, text: null });

    // another copy's save, and one of the same length and version: each read and told
    bridge.__fake.setFile(file, stored("<p>Other</p>", 5));
    assert.deepEqual(await poll(), { read: 1, version: 5, text: "<p>Other</p>" });
    assert.deepEqual(await poll(), { read: 0, version: 5, text: null });
    bridge.__fake.setFile(file, stored("<p>Again</p>", 5));
    assert.deepEqual(await poll(), { read: 1, version: 5, text: "<p>Again</p>" }, "the same length and version: still read");

    // this page's own save: read back once (not parsed: the text is the one written), then nothing
    const doc = { docId: "d1", templateId: "blank", customTitle: null, refFiles: [], sections: [{ id: "s1", title: "", hint: "", text: "<p>Mine</p>" }] };
    await writeDocument(doc, 6);
    await storeSettled();
    assert.deepEqual(await poll(), { read: 1, version: 6, text: null });
    assert.deepEqual(await poll(), { read: 0, version: 6, text: null });

    // a stamp that cannot be had is never taken for "unchanged": the document is read
    bridge.__fake.fail("fs.readFile", "Input/output error", { match: "shared-document" });
    assert.deepEqual(await poll(), { read: 1, version: 6, text: null });
    bridge.__fake.setFile(file, stored("<p>Changed while its stamp could not be had</p>", 7));
    assert.deepEqual(await poll(), { read: 1, version: 7, text: "<p>Changed while its stamp could not be had</p>" });
    bridge.__fake.clearFailures();
    assert.deepEqual(await poll(), { read: 1, version: 7, text: null }, "its stamp known again once read");
    assert.deepEqual(await poll(), { read: 0, version: 7, text: null });
    // a document removed elsewhere: null, as before
    bridge.__fake.removeFile(file);
    assert.equal((await poll()).version, null);
  } finally {
    page.restore();
  }
});

test("a section saved from the pieces its text was joined from is stored as the same JSON; pieces that no longer stand for its text are never used", async () => {
  const { createFakeBridge } = await import("../../../tests/support/fake-bridge.js");
  const { installPageGlobals, memoryStorage } = await import("../../../tests/support/web-storage.js");
  const { chooseStorage, storeSettled } = await import("../../storage/store.js");
  const { writeDocument, noteSectionPieces } = await import("./records.js");
  const APP = "/home/person/.local/share/com.penmoor.app";
  const file = APP + "/shared-document-v5_d2.json";
  const bridge = createFakeBridge({ files: {} });
  const page = installPageGlobals({ window: { __PENMOOR__: bridge } });
  try {
    chooseStorage({ win: page.window, localStorage: memoryStorage() });
    // a long box's groups: quotes, a line break, a pair of surrogates cut between two pieces, Chinese
    const group = (i) => `<p>Group ${i} “said” \\ "quoted"\n电子证据 ` + "x".repeat(40000) + (i % 2 ? "\ud83d" : "\ude00") + "</p>";
    const pieces = Array.from({ length: 12 }, (_, i) => group(i));
    let text = "";
    for (const p of pieces) text += p;
    const section = { id: "s1", title: "Notes", hint: "", text };
    noteSectionPieces(section, pieces);
    const other = { id: "s2", title: "", hint: "", text: "<p>Short</p>" };
    const doc = { docId: "d2", templateId: "blank", customTitle: null, refFiles: [], sections: [section, other] };
    await writeDocument(doc, 3);
    await storeSettled();
    assert.equal(bridge.__fake.files()[file], JSON.stringify({ doc, version: 3 }));

    // the same section object given another text (never done, but never wrong): its text is what is stored
    const stale = { ...section };
    noteSectionPieces(stale, pieces);
    stale.text = text.replace("Group 3", "Group 9");
    const changed = { ...doc, sections: [stale, other] };
    await writeDocument(changed, 4);
    await storeSettled();
    assert.equal(bridge.__fake.files()[file], JSON.stringify({ doc: changed, version: 4 }));
  } finally {
    page.restore();
  }
});
