// "Add a folder" of the knowledge base in the real desktop program under Xvfb.
// The web view's own chooser there picks files only, so the shell's Open
// dialog picks the folder and the page reads the files through the file
// service: sub-folders keep their paths, a Word file's bytes arrive whole, a
// PDF is read by the PDF library inside the knowledge base's worker (a
// Japanese one with the library's character maps from the program's files,
// one embedding a whole CJK font, 24 MB unpacked, rather than a subset),
// hidden files and folders and a link leading outside are passed over, and a
// file that cannot be read (a PDF whose pages share a 20 MB stream among
// them, the hostile files of the test support's set that are refused, and
// those of a few bytes that would make the PDF library build or parse far
// more)
// is listed with its reason, the hostile ones that can be read go in whole. The test build's page
// (tests/shell/page/kb-folder.page.js) draws the panel and reports.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync, copyFileSync, chmodSync, symlinkSync, truncateSync, readFileSync, readdirSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { waitFor, sleep, SHOTS } from "./harness.mjs";
import { pageTestSuite } from "./page-suite.mjs";
import { plainTextOfBytes } from "../../../web/import/text/index.js";
import { pdfBombs, pdfHostileSet, fontFace, makeFontPdf } from "../../support/import/make-pdf.js";
import { libraryWorkSet } from "../../fixtures/import/hostile/make-hostile.js";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;
const FIX = join(dirname(fileURLToPath(import.meta.url)), "../../fixtures/import");

describe("adding a folder to the knowledge base in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  const s = pageTestSuite();

  test("the shell's dialog picks the folder; its files go in with their folder paths, the unreadable one listed", async () => {
    const { dirs, server, x } = s;
    const cases = join(dirs.documents, "Cases");
    mkdirSync(join(cases, "2019"), { recursive: true });
    mkdirSync(join(cases, ".git"), { recursive: true });
    mkdirSync(join(dirs.root, "outside"), { recursive: true });
    writeFileSync(join(cases, "judgment.txt"), "The court held that the contract must be read as a whole.\n\nCosts follow the event.");
    // long enough to go to the worker and back in pieces, and to the file service in pieces (its record is 1.5 MB)
    const long = Array.from({ length: 20000 }, (_, i) => `第${i}段：合同的解释 𠀀 estoppel and “waiver” of the terms in paragraph ${i}.`).join("\n\n");
    writeFileSync(join(cases, "long.txt"), long);
    writeFileSync(join(cases, "2019", "notes.md"), "# Notes\n\nEstoppel by convention needs a shared assumption.");
    writeFileSync(join(cases, "2019", "old.doc"), "an old Word file");
    copyFileSync(join(FIX, "report.docx"), join(cases, "2019", "report.docx"));
    // read by the PDF library inside the worker (this test page loads none of its own)
    copyFileSync(join(FIX, "judgment.pdf"), join(cases, "2019", "judgment.pdf"));
    // a Japanese manual whose fonts map through Adobe-Japan1: read with the maps from the program's files
    copyFileSync(join(FIX, "cmaps/developers-reference-ja.pdf"), join(cases, "2019", "developers-reference-ja.pdf"));
    // a whole CJK font embedded: one face of a collection the setup installs
    const face = fontFace(new Uint8Array(readFileSync("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc")), 2);
    writeFileSync(join(cases, "2019", "whole-font.pdf"), makeFontPdf({ program: face, text: "全文嵌入的宋体字" }));
    // 1,000 pages over one 20 MB stream: refused as too large, and the add goes on
    const bomb = pdfBombs().find((b) => b.name === "bomb-pages.pdf");
    writeFileSync(join(cases, "2019", bomb.name), bomb.make());
    // files made where a count beside the PDF library would differ from it: read whole, or refused as too large
    // with those of a few bytes that would make the library build or parse far more (the quick ones)
    const hostile = [...pdfHostileSet(), ...libraryWorkSet().filter((file) => !file.long)];
    mkdirSync(join(cases, "hostile"));
    for (const file of hostile) writeFileSync(join(cases, "hostile", file.name), file.make());
    const hostileRead = hostile.filter((file) => file.shows);
    const hostileRefused = hostile.filter((file) => !file.shows);
    // a 1 GB text (sparse): skipped by its size from its details alone, never read
    writeFileSync(join(cases, "huge.txt"), "");
    truncateSync(join(cases, "huge.txt"), 1024 ** 3);
    writeFileSync(join(cases, "locked.txt"), "nobody may read this");
    chmodSync(join(cases, "locked.txt"), 0o000);
    writeFileSync(join(cases, ".hidden.txt"), "hidden");
    writeFileSync(join(cases, ".git", "config"), "a hidden folder's file");
    writeFileSync(join(dirs.root, "outside", "secret.txt"), "secret");
    symlinkSync(join(dirs.root, "outside", "secret.txt"), join(cases, "link.txt"));
    mkdirSync(dirs.appData, { recursive: true });
    writeFileSync(join(dirs.appData, "shell-test.json"), JSON.stringify({ port: server.port, page: "kb-folder.html" }));

    s.launch({ asOwner: true });
    const first = await s.report(1);
    assert.ok(!first.exitedEarly, JSON.stringify(first.exitedEarly));
    assert.equal(first.hasOpen, true, "the bridge offers the Open dialog");

    // The shell's folder chooser: the folder's path typed in, then chosen.
    const chooser = await waitFor("the folder chooser", async () => (await x.windows("^Add a folder$"))[0], { timeout: 30000 });
    await x.focus(chooser);
    await x.key("ctrl+l");
    await x.type(cases);
    await sleep(400);
    await x.screenshot(join(SHOTS, "kb-folder-chooser.png"));
    await x.key("Return");
    await sleep(600);
    if ((await x.windows("^Add a folder$")).length) await x.key("Return");

    const got = await s.report(2, 200_000);
    assert.ok(!got.exitedEarly, JSON.stringify(got.exitedEarly));
    assert.equal(got.error, undefined, got.error);
    assert.equal(got.job, `Added ${7 + hostileRead.length}. Skipped ${4 + hostileRefused.length}. `, JSON.stringify(got.skipped));
    assert.deepEqual(
      got.skipped.map((s) => s.split(" — ")[0]).sort(),
      ["Cases/2019/bomb-pages.pdf", "Cases/2019/old.doc", "Cases/huge.txt", ...hostileRefused.map((file) => "Cases/hostile/" + file.name), "Cases/locked.txt"].sort(),
    );
    for (const file of hostileRefused) {
      assert.equal(got.skipped.find((s) => s.startsWith("Cases/hostile/" + file.name)), `Cases/hostile/${file.name} — it holds more than can be read here — split it into smaller files first`, file.how);
    }
    assert.equal(got.skipped.find((s) => s.startsWith("Cases/huge.txt")), "Cases/huge.txt — it holds more than can be read here — split it into smaller files first");
    assert.equal(
      got.skipped.find((s) => s.startsWith("Cases/2019/bomb-pages.pdf")),
      "Cases/2019/bomb-pages.pdf — it holds more than can be read here — split it into smaller files first",
    );
    assert.match(got.skipped.find((s) => s.startsWith("Cases/locked.txt")), /Permission denied/);
    assert.deepEqual(
      got.index.map((e) => [e.folder, e.name]).sort(),
      [
        ["Cases", "judgment.txt"],
        ["Cases", "long.txt"],
        ["Cases/2019", "developers-reference-ja.pdf"],
        ["Cases/2019", "judgment.pdf"],
        ["Cases/2019", "notes.md"],
        ["Cases/2019", "report.docx"],
        ["Cases/2019", "whole-font.pdf"],
        ...hostileRead.map((file) => ["Cases/hostile", file.name]),
      ].sort(),
    );
    for (const file of hostileRead) assert.equal(got.contents[file.name].trim(), file.shows, file.how);
    const longEntry = got.index.find((e) => e.name === "long.txt");
    assert.equal(longEntry.chars, plainTextOfBytes(new TextEncoder().encode(long)).length);
    // its record is the whole text, and nothing was left beside the records
    const record = JSON.parse(readFileSync(join(dirs.appData, `kb-item-v1_${longEntry.id}.json`), "utf8"));
    assert.deepEqual({ ...record, content: record.content === plainTextOfBytes(new TextEncoder().encode(long)) }, { id: longEntry.id, name: "long.txt", content: true });
    assert.deepEqual(readdirSync(dirs.appData).filter((n) => n.startsWith(".")), [], "nothing left beside the records");
    assert.equal(got.worker, true, "the worker ran in the program");
    const docx = got.index.find((e) => e.name === "report.docx");
    assert.ok(docx.chars > 0 && docx.bytes > 0, "the Word file's bytes arrived whole and were read");
    assert.ok(got.index.find((e) => e.name === "judgment.pdf").chars > 500, "the PDF was read in the worker");
    const japanese = got.contents["developers-reference-ja.pdf"].replace(/\s+/g, "");
    for (const words of ["この文書が扱う範囲について", "メーリングリスト", "初めに明らかにしておきたいのですが、"]) assert.ok(japanese.includes(words), words);
    assert.equal(got.contents["whole-font.pdf"].trim(), "全文嵌入的宋体字", "the PDF with a whole font was read");
    assert.deepEqual(got.groups, ["Cases", "Cases/2019", "Cases/hostile"]);
  });
});
