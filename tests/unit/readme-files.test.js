// The README's word on which files each part of the program reads, held to
// what each file chooser offers and each importer takes: a kind the README
// names that a part refuses, or one it reads that the README leaves out, fails.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { ROOT } from "../../scripts/bundle.mjs";
import { READ_FILE_TYPES, importKindOf } from "../../web/read/import/import-files.js";
import { IMPORT_ACCEPT } from "../../web/write/document/picker.js";
import { REF_FILE_KINDS } from "../../web/write/refs/ref-files.js";
import { READABLE_EXTS, refusalBeforeReading } from "../../web/import/any-file.js";

const README = readFileSync(join(ROOT, "README.md"), "utf8");

/** The extensions of a chooser's `accept` list (its MIME types left out). */
const extsOf = (accept) => new Set(accept.split(",").filter((x) => x.startsWith(".")));

/** The rows of the README's table of files, by the text of their first cell. */
function tableRows() {
  const at = README.indexOf("## The files each part reads");
  assert.ok(at >= 0, "the README has its section on files");
  const rows = new Map();
  for (const line of README.slice(at).split("\n").slice(1)) {
    if (line.startsWith("## ")) break;
    const cells = line.split("|").map((c) => c.trim());
    if (cells.length < 4 || /^-+$/.test(cells[1]) || cells[1] === "where") continue;
    rows.set(cells[1], new Set([...cells[2].matchAll(/`(\.[a-z]+)`/g)].map((m) => m[1])));
  }
  return rows;
}

test("the README's table names, for each part, exactly the kinds of file its chooser offers", () => {
  const rows = tableRows();
  const oldOffice = [".doc", ".ppt"];
  const cases = [
    // [row, the kinds its chooser offers]
    ["Read: “Choose a file…”", extsOf(READ_FILE_TYPES)],
    ["Write: a new document from a file", extsOf(IMPORT_ACCEPT)],
    ["Write: a document’s reference files", extsOf(REF_FILE_KINDS)],
    ["Knowledge base: “Add files” and “Add a folder”", new Set([...READABLE_EXTS.map((x) => "." + x), ...oldOffice])],
  ];
  assert.deepEqual([...rows.keys()], cases.map(([row]) => row));
  for (const [row, offered] of cases) assert.deepEqual([...rows.get(row)].sort(), [...offered].sort(), row);
  // the older Office kinds the knowledge base's chooser offers are there to be refused with a reason
  for (const ext of oldOffice) assert.equal(refusalBeforeReading({ name: "old" + ext, size: 10 }).message.length > 0, true, ext);
});

test("Read's line in the README names no kind Read does not read", () => {
  const line = README.split("\n").find((l) => l.startsWith("- **Read together**"));
  assert.ok(line, "the README describes Read");
  for (const kind of ["PowerPoint", "HTML", "CSV", "JSON"]) assert.ok(!line.includes(kind), `Read does not read ${kind}, yet its line names it`);
  // what Read does with a file of another kind: a text import (HTML shows its source, a .pptx is refused as no text)
  for (const name of ["page.html", "slides.pptx"]) assert.equal(importKindOf({ name }), "text", name);
});
