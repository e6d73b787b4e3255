import { test } from "node:test";
import assert from "node:assert/strict";
import { unzipTextEntries, decodeXmlText, storedZip, checkDeclaredSizes } from "./zip.js";
import { fixtureBytes } from "../../../tests/support/import/fixtures.js";
import { makeZip } from "../../../tests/support/import/make-zip.js";
import { setLang } from "../../foundation/lang.js";

const all = () => true;
const DAMAGED = { message: "the file is damaged." };

test("wanted entries are read, stored or deflated; other methods and names are left out", async () => {
  const zip = makeZip([
    { name: "word/document.xml", data: "<doc>文字</doc>", method: 8 },
    { name: "word/styles.xml", data: "<styles/>", method: 0 },
    { name: "media/image.png", data: "png", method: 8 },
  ]);
  const got = await unzipTextEntries(zip, (n) => n.startsWith("word/"));
  assert.deepEqual([...got], [["word/document.xml", "<doc>文字</doc>"], ["word/styles.xml", "<styles/>"]]);
  // An entry with another method (here 12, bzip2) is missing from the result.
  const odd = makeZip([{ name: "a.xml", data: "x", method: 0 }]);
  new DataView(odd.buffer).setUint16(odd.length - 22 - 46 - 5 + 10, 12, true);
  assert.equal((await unzipTextEntries(odd, all)).size, 0);
});

test("the end record is found behind a comment of any length", async () => {
  const zip = makeZip([{ name: "a.txt", data: "hello" }], { comment: "c".repeat(65535) });
  assert.equal((await unzipTextEntries(zip, all)).get("a.txt"), "hello");
});

test("a damaged or hostile archive fails as damaged, in the interface language", async () => {
  const good = makeZip([{ name: "a.txt", data: "hello world ".repeat(50) }]);
  const view = (bytes) => new DataView(bytes.buffer);
  const broken = {
    "fewer than 22 bytes": good.slice(0, 21),
    "no end record": good.slice(0, good.length - 22),
    "end record more than 65,557 bytes from the end": new Uint8Array([...good, ...new Uint8Array(65536)]),
    "central directory outside the file": (() => {
      const z = good.slice();
      view(z).setUint32(z.length - 22 + 16, 0x7fffffff, true);
      return z;
    })(),
    "local header outside the file": (() => {
      const z = good.slice();
      view(z).setUint32(z.length - 22 - 46 - 5 + 42, z.length - 10, true);
      return z;
    })(),
    "entry longer than the file": (() => {
      const z = good.slice();
      view(z).setUint32(z.length - 22 - 46 - 5 + 20, 0xfffffff0, true);
      return z;
    })(),
    "name running past the end": (() => {
      const z = good.slice();
      view(z).setUint16(z.length - 22 - 46 - 5 + 28, 60000, true);
      return z;
    })(),
  };
  for (const [what, bytes] of Object.entries(broken)) await assert.rejects(unzipTextEntries(bytes, all), DAMAGED, what);
  setLang("zh");
  try {
    await assert.rejects(unzipTextEntries(new Uint8Array(5), all), { message: "文件损坏了。" });
  } finally {
    setLang("en");
  }
});

test("inflation is capped by ratio and in total; a bomb stops early with the importer's own reason", async () => {
  const zeros = (n) => new Uint8Array(n);
  // 8 MiB of zeros packs into a few KiB: far past the ratio a real part has.
  const bomb = makeZip([{ name: "word/document.xml", data: zeros(8 * 1024 * 1024) }]);
  assert.ok(bomb.length < 20000);
  await assert.rejects(unzipTextEntries(bomb, all), DAMAGED);
  // Small parts may inflate as they like; a part that packs as real text does passes.
  const small = makeZip([{ name: "a.xml", data: zeros(512 * 1024) }]);
  assert.equal((await unzipTextEntries(small, all)).get("a.xml").length, 512 * 1024);
  // All wanted parts together may not pass the total, whatever their ratio.
  const TOO_LARGE = { message: "it holds more than can be read here — split it into smaller files first." };
  const noisy = (n, seed) => Uint8Array.from({ length: n }, (_, i) => 97 + ((i * 7919 + seed * 104729) % 26));
  const many = makeZip(Array.from({ length: 3 }, (_, i) => ({ name: `p${i}`, data: noisy(900 * 1024, i) })));
  await assert.rejects(unzipTextEntries(many, all, { maxEntryBytes: 2 * 1024 * 1024 }), TOO_LARGE);
  const stored = makeZip([{ name: "a", data: zeros(3 * 1024 * 1024), method: 0 }]);
  await assert.rejects(unzipTextEntries(stored, all, { maxEntryBytes: 2 * 1024 * 1024 }), TOO_LARGE);
});

test("entries that repeat a name or share bytes are refused", async () => {
  const twice = makeZip([{ name: "word/document.xml", data: "<a/>" }, { name: "word/document.xml", data: "<b/>" }]);
  await assert.rejects(unzipTextEntries(twice, all), DAMAGED);
  // Two central entries over one local entry (the 5,000-slide trick, in small).
  const one = makeZip([{ name: "ppt/slides/slide1.xml", data: "<a:t>x</a:t>".repeat(100) }, { name: "ppt/slides/slide2.xml", data: "<a:t>y</a:t>" }]);
  const dv = new DataView(one.buffer);
  const centralAt = dv.getUint32(one.length - 22 + 16, true);
  const second = centralAt + 46 + "ppt/slides/slide1.xml".length;
  dv.setUint32(second + 42, 0, true);
  dv.setUint32(second + 20, dv.getUint32(centralAt + 20, true), true);
  await assert.rejects(unzipTextEntries(one, all), DAMAGED);
  // Names that the reader does not want still count: the archive is refused as a whole.
  await assert.rejects(unzipTextEntries(twice, (n) => n === "other.xml"), DAMAGED);
});

test("a truncated real file or a corrupt deflate stream fails as damaged, never with the decompressor's words", async () => {
  const real = fixtureBytes("report.docx");
  await assert.rejects(unzipTextEntries(real.slice(0, real.length - 30), all), DAMAGED);
  const zip = makeZip([{ name: "a.txt", data: "some text to pack ".repeat(20) }]);
  zip.fill(0xff, 30 + 5, 30 + 5 + 8); // garble the deflate data
  await assert.rejects(unzipTextEntries(zip, all), DAMAGED);
});

test("a stored copy holds exactly the texts it was given, readable by this reader and by the converter", async () => {
  const texts = new Map([["word/document.xml", "<w:document>文字</w:document>"], ["word/_rels/document.xml.rels", "<Relationships/>"]]);
  const copy = storedZip(texts);
  assert.deepEqual([...(await unzipTextEntries(copy, all))], [...texts]);
  const JSZip = (await import("jszip")).default;
  const z = await JSZip.loadAsync(copy, { checkCRC32: true });
  assert.equal(await z.file("word/document.xml").async("string"), "<w:document>文字</w:document>");
});

test("XML text is decoded once", () => {
  assert.equal(decodeXmlText("a &lt;b&gt; &quot;c&quot; &apos;d&apos; &amp;lt; &#x4E2D;&#25991; &#xZZ;"), "a <b> \"c\" 'd' &lt; 中文 &#xZZ;");
  assert.equal(decodeXmlText("&#1114112;"), "&#1114112;"); // past the last code point: left as written
});

test("without inflation, the sizes an archive declares are held to the same caps", () => {
  const ok = makeZip([{ name: "word/document.xml", data: "<w:document>text</w:document>" }]);
  checkDeclaredSizes(ok, all);
  const bomb = makeZip([{ name: "word/document.xml", data: new Uint8Array(8 * 1024 * 1024) }]);
  assert.throws(() => checkDeclaredSizes(bomb, all), DAMAGED);
  assert.throws(() => checkDeclaredSizes(makeZip([{ name: "a", data: "x" }, { name: "a", data: "y" }]), all), DAMAGED);
});
