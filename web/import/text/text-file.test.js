import { test } from "node:test";
import assert from "node:assert/strict";
import { readTextFile, decodeTextBytes, decodeTextPiecesSteps, textToParagraphs, textToParagraphsSteps, readPlainTextFile, looksBinary } from "./text-file.js";
import { TextPieces } from "../../foundation/text-pieces.js";
import { drain } from "../../foundation/page-turn.js";
import { fixtureFile } from "../../../tests/support/import/fixtures.js";

const ZH = "电子证据的审查\n\n近年来，电子证据在民事诉讼中的地位日益突出。\n法院在审查电子证据时，既要关注其真实性，也要关注其关联性。\n";

test("text files are decoded from UTF-16 (with or without its mark), UTF-8 and GB 18030", async () => {
  for (const name of ["utf8-bom.txt", "utf16le-bom.txt", "utf16be-bom.txt", "utf16le.txt", "gbk.txt"])
    assert.equal(await readTextFile(fixtureFile(name)), ZH, name);
  // Neither strict decoder accepts a stray byte: lenient UTF-8 with replacement characters.
  assert.equal(await readTextFile(fixtureFile("stray-byte.txt")), "Caf\uFFFD au lait, \uFFFD then plain text.\n");
});

test("a NUL byte or two do not make UTF-8 text read as UTF-16", () => {
  const bytes = new TextEncoder().encode("plain text with one odd byte\u0000 in it, and more words after it");
  assert.equal(decodeTextBytes(bytes), "plain text with one odd byte\u0000 in it, and more words after it");
  assert.equal(decodeTextBytes(new Uint8Array([0xef, 0xbb, 0xbf, 0x61])), "a");
  assert.equal(decodeTextBytes(new Uint8Array(0)), "");
  const english = "Plain English text saved as UTF-16 without its mark.\n";
  const le = new Uint8Array(english.length * 2);
  for (let i = 0; i < english.length; i++) le[2 * i] = english.charCodeAt(i);
  assert.equal(decodeTextBytes(le), english);
  assert.equal(decodeTextBytes(new Uint8Array([0, ...le.subarray(0, le.length - 1)])), english); // big-endian
});

test("one paragraph per line, and blank-line paragraphs whose lines are wrapped", () => {
  const perLine = "第一条 为了规范电子证据的审查。\n当事人提交的电子数据应当真实。\n法院应当审查其来源。\n";
  assert.deepEqual(textToParagraphs(perLine), ["第一条 为了规范电子证据的审查。", "当事人提交的电子数据应当真实。", "法院应当审查其来源。"]);
  // Lines that end in the stop of another script are paragraphs as well.
  for (const lines of [
    ["बंदरगाह के रजिस्टर ज़िले के अभिलेखागार में रखे जाते हैं।", "हर महीने के अंत में रजिस्टर की जाँच की जाती है।", "पुराने रजिस्टर हाथ से लिखे गए थे और पढ़ने में कठिन हैं।"],
    ["Նավահանգստի մատյանները պահվում են շրջանի արխիվում։", "Ամեն ամսվա վերջին մատյանները ստուգվում են։", "Հին մատյանները գրված են ձեռքով և դժվար են կարդացվում։"],
    ["تُحفظ سجلات الميناء في أرشيف المقاطعة منذ سنوات طويلة؟", "تُراجع السجلات في نهاية كل شهر من قبل الموظفين؟", "كُتبت السجلات القديمة باليد وقراءتها صعبة على الجميع؟"],
    // and in a closing guillemet or a German closing quote
    ["Начальник порта спросил: «Где хранятся старые журналы?»", "Ему ответили: «Их давно перенесли в архив округа.»", "Он сказал: «Тогда я поеду туда завтра же утром!»"],
    ["Der Hafenmeister fragte: „Wo liegen die alten Register?“", "Man antwortete ihm: „Sie liegen längst im Archiv.“", "Er sagte: „Dann fahre ich morgen früh dorthin!“"],
  ]) assert.deepEqual(textToParagraphs(lines.join("\n") + "\n"), lines, lines[0]);
  const wrapped =
    "Appellate judges read the record; they do not hear the witnesses. Everything that\r\n" +
    "reaches them has passed through a transcript, a summary, or the memory of counsel,\r\n" +
    "and each of these filters leaves its own mark on the case.\r\n\r\n" +
    "A transcript preserves the words but not the pauses, and a summary preserves the\r\n" +
    "gist but not the words.\r\n";
  assert.deepEqual(textToParagraphs(wrapped), [
    "Appellate judges read the record; they do not hear the witnesses. Everything that reaches them has passed through a transcript, a summary, or the memory of counsel, and each of these filters leaves its own mark on the case.",
    "A transcript preserves the words but not the pauses, and a summary preserves the gist but not the words.",
  ]);
  assert.deepEqual(textToParagraphs("\uFEFF   \n\n \t"), []);
  assert.deepEqual(textToParagraphs("A line long enough to be wrapped ends with a hyph-\nenated word and goes on to the end"), [
    "A line long enough to be wrapped ends with a hyphenated word and goes on to the end",
  ]);
});

test("indents, list starts and headings start paragraphs", () => {
  const long = "continues a long sentence of the kind that fills a whole line of the text file";
  const starts = ["  Indented by two spaces", "\u3000全角空格缩进的一段文字", "\tIndented by a tab", "1. A numbered point", "（一）一个括号编号", "第三章 总则", "- a bullet", "Introduction"];
  for (const s of starts) {
    const paras = textToParagraphs(`A first line that ${long}\n${s}\nand ${long}`);
    assert.ok(paras.length >= 2 && paras[1].startsWith(s.trim()), JSON.stringify(s));
  }
  const joined = textToParagraphs(`A first line that ${long}\nplain words that ${long}\nand ${long}`);
  assert.equal(joined.length, 1);
});

test("a bracketed line naming a web site is dropped; a sentence mentioning one is kept", () => {
  assert.deepEqual(textToParagraphs("Text of the story.\n\n【本文来自 www.example.com 转载请注明】\n\n(see example.org)\n\nVisit www.example.com for more.\n"), [
    "Text of the story.",
    "Visit www.example.com for more.",
  ]);
});

// Pieces that must never be joined: reading one whole fails the test.
class UnjoinablePieces extends TextPieces {
  toString() {
    throw new Error("the text was joined whole");
  }
}

// `text` cut at `cuts` (places in it), as pieces that refuse to be joined.
const cutAt = (text, cuts) => new UnjoinablePieces([0, ...cuts, text.length].slice(1).map((end, i, ends) => text.slice(i ? ends[i - 1] : 0, end)));

test("a text in pieces is split into the same paragraphs as the whole text, without joining it", () => {
  const mixed = "\uFEFFHeading one\r\n\r\nA line that is wrapped\rinto the next one and goes on.\r\n" + ZH + "last line without a break";
  const cases = [
    ["CR LF cut between two pieces", "a paragraph\r\n\r\nanother one\r\n", [12, 13]],
    ["a lone CR at a piece's end", "first line\rsecond line\rthird", [11, 23]],
    ["a CR as a piece of its own", "one\r\ntwo\r\rthree", [3, 4, 8, 9, 10]],
    ["the byte-order mark in a piece of its own", "\uFEFFtitle\n\nbody text here.", [1]],
    ["a blank line cut in its middle", "x\n \n\ny", [2, 3]],
    ["one piece", mixed, []],
  ];
  for (const [what, text, cuts] of cases) assert.deepEqual(drain(textToParagraphsSteps(cutAt(text, cuts))), textToParagraphs(text), what);
  // every place to cut, one cut and two
  for (let i = 0; i <= mixed.length; i++) {
    assert.deepEqual(drain(textToParagraphsSteps(cutAt(mixed, [i]))), textToParagraphs(mixed), `cut at ${i}`);
    assert.deepEqual(drain(textToParagraphsSteps(cutAt(mixed, [i, Math.min(mixed.length, i + 1)]))), textToParagraphs(mixed), `cut at ${i}, ${i + 1}`);
  }
});

test("a file's bytes decoded as pieces give the same text as decoded whole, in every encoding", async () => {
  for (const name of ["utf8-bom.txt", "utf16le-bom.txt", "utf16be-bom.txt", "utf16le.txt", "gbk.txt", "stray-byte.txt"]) {
    const bytes = new Uint8Array(await fixtureFile(name).arrayBuffer());
    assert.equal(String(drain(decodeTextPiecesSteps(bytes))), decodeTextBytes(bytes), name);
  }
  // a long text, decoded a slice at a time, with characters cut between slices
  const long = ("电子证据 evidence ✓ 😀 ".repeat(9000) + "\n\n").repeat(3);
  const bytes = new TextEncoder().encode(long);
  const pieces = drain(decodeTextPiecesSteps(bytes));
  assert.ok(pieces.pieces.length > 1);
  assert.equal(String(pieces), long);
  assert.deepEqual(drain(decodeTextPiecesSteps(new Uint8Array(0))).pieces, []);
});

test("a plain-text file read as pieces: the same text and the same refusals as read whole, never joined", async () => {
  const pause = async () => {};
  const long = ("A line of text, then another. 电子证据 ✓\n\n").repeat(12000);
  const picture = new Uint8Array(300000).map((_, i) => (i * 7919) % 251);
  const cases = [
    ["a long text", new TextEncoder().encode(long)],
    ["UTF-16 with its mark", new Uint8Array(await fixtureFile("utf16le-bom.txt").arrayBuffer())],
    ["GB 18030", new Uint8Array(await fixtureFile("gbk.txt").arrayBuffer())],
    ["bytes that are no text", picture],
    ["a NUL far into a long text", new TextEncoder().encode(long + "\u0000" + long)],
  ];
  const outcome = (p) => p.then((t) => ({ t: String(t) }), (err) => ({ err: err.message }));
  for (const [what, bytes] of cases) {
    const file = new File([bytes], "x.txt");
    const whole = await outcome(readPlainTextFile(file, pause));
    const got = readPlainTextFile(file, pause, { pieces: true });
    assert.deepEqual(await outcome(got), whole, what);
    const text = await got.catch(() => null);
    if (text === null) continue;
    assert.ok(text instanceof TextPieces, what);
    if (bytes.length > 1 << 17) assert.ok(text.pieces.length > 1, what + ": left in pieces");
    assert.equal(looksBinary(text), looksBinary(String(text)), what);
  }
});
