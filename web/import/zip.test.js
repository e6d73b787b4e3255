import { test } from "node:test";
import assert from "node:assert/strict";
import { unzipTextEntries, decodeXmlText } from "./zip.js";
import { makeZip, fixtureBytes } from "./test-support.js";
import { setLang } from "../foundation/lang.js";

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

test("an entry that inflates past the limit stops as damaged instead of exhausting memory", async () => {
  const bomb = makeZip([{ name: "word/document.xml", data: new Uint8Array(4 * 1024 * 1024) }]); // 4 MiB of zeros, ~4 KiB packed
  assert.ok(bomb.length < 10000);
  await assert.rejects(unzipTextEntries(bomb, all, { maxEntryBytes: 1024 * 1024 }), DAMAGED);
  assert.equal((await unzipTextEntries(bomb, all, { maxEntryBytes: 8 * 1024 * 1024 })).get("word/document.xml").length, 4 * 1024 * 1024);
  // All wanted entries together may not pass twice the limit either.
  const many = makeZip(Array.from({ length: 3 }, (_, i) => ({ name: `p${i}`, data: new Uint8Array(900 * 1024) })));
  await assert.rejects(unzipTextEntries(many, all, { maxEntryBytes: 1024 * 1024 }), DAMAGED);
});

test("a truncated real file fails as damaged; a corrupt deflate stream passes on the decompressor's failure", async () => {
  const real = fixtureBytes("report.docx");
  await assert.rejects(unzipTextEntries(real.slice(0, real.length - 30), all), DAMAGED);
  const zip = makeZip([{ name: "a.txt", data: "some text to pack ".repeat(20) }]);
  zip.fill(0xff, 30 + 5, 30 + 5 + 8); // garble the deflate data
  await assert.rejects(unzipTextEntries(zip, all), (err) => err.message !== "the file is damaged.");
});

test("XML text is decoded once", () => {
  assert.equal(decodeXmlText("a &lt;b&gt; &quot;c&quot; &apos;d&apos; &amp;lt; &#x4E2D;&#25991; &#xZZ;"), "a <b> \"c\" 'd' &lt; 中文 &#xZZ;");
  assert.equal(decodeXmlText("&#1114112;"), "&#1114112;"); // past the last code point: left as written
});
