// The page side of the shell bridge (the scripts the shell injects) with a
// stand-in for the shell: a long text can go and come as its JSON literal,
// made and read by the page in slices, and the shell sees the same call; a
// file's bytes come a piece at a time.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";
import { quoteInSlices, quotePieces, unquoteInSlices, QUOTE_PIECE } from "../../web/storage/json-slices.js";
import { TextPieces } from "../../web/foundation/text-pieces.js";
import { readText, writeText } from "../../web/storage/store.js";

const SCRIPTS = ["1-core.js", "3-fs.js"].map((n) => readFileSync(new URL(`../../shell/bridge/scripts/${n}`, import.meta.url), "utf8"));

// The shell's side: parses each call, keeps files, answers {"ok":…} / {"err":…,"code":…} compactly.
// `nativeBase64`: the engine decodes base64 into an array itself (as newer engines do), as a stand-in here.
const NATIVE_BASE64 = `Uint8Array.prototype.setFromBase64 = function (s) {
  const bin = atob(s);
  const n = Math.min(bin.length, this.length);
  for (let i = 0; i < n; i++) this[i] = bin.charCodeAt(i);
  return { read: s.length, written: n };
};`;

function pageWithShell({ nativeBase64 = false } = {}) {
  const files = new Map();
  const calls = [];
  // `refuse(args)`: a piece turned away before it reaches the write, as a call the shell cannot parse is
  const staging = { open: new Map(), count: 0, failAt: undefined, refuse: null };
  const answer = (call) => {
    if (call.token !== "tok") return { err: "not allowed" };
    if (staging.refuse && staging.refuse(call.args)) return { err: "malformed bridge call" };
    const { path } = call.args;
    if (call.op === "fs.writeTextFile") {
      const { part, stage, text, mode, index } = call.args;
      if (part === undefined) {
        files.set(path, { text, mode });
        return {};
      }
      // a long text in pieces, kept beside the file until the last one
      if (part === "first") {
        const name = "s" + ++staging.count;
        staging.open.set(name, { path, text, mode, next: 1 });
        return { ok: { stage: name } };
      }
      const w = staging.open.get(stage);
      if (!w || w.path !== path) return { err: `cannot write ${path}: the write it continues is not under way` };
      if (part === "cancel") {
        staging.open.delete(stage);
        return {};
      }
      // only the next piece is taken; any other gives the write up
      if (index !== w.next) {
        staging.open.delete(stage);
        return { err: `cannot write ${path}: piece ${index} came where piece ${w.next} was due; the write was given up` };
      }
      w.next++;
      if (staging.failAt !== undefined && staging.failAt-- === 0) {
        staging.open.delete(stage);
        return { err: `cannot write ${path}: No space left on device` };
      }
      w.text += text;
      if (part === "last") {
        staging.open.delete(stage);
        files.set(path, { text: w.text, mode: w.mode });
      }
      return {};
    }
    if (call.op === "fs.readTextFile") return files.has(path) ? { ok: files.get(path).text } : { err: `No such file: ${path}`, code: "NotFound" };
    if (call.op === "fs.readFile") {
      if (!files.has(path)) return { err: `No such file: ${path}`, code: "NotFound" };
      const f = files.get(path);
      if (call.args.offset === undefined) return { ok: Buffer.from(f.bytes).toString("base64") };
      // a piece: of the version asked for, else refused as changed
      if (call.args.expect !== undefined && call.args.expect !== String(f.version || 0)) return { err: `${path} changed while it was read`, code: "Changed" };
      const { offset, length } = call.args;
      const reply = { ok: { data: Buffer.from(f.bytes.subarray(offset, offset + length)).toString("base64"), size: f.bytes.length, version: String(f.version || 0) } };
      if (f.afterPiece) f.afterPiece(f, call.args);
      return reply;
    }
    return { err: "not available: " + call.op };
  };
  const sent = [];
  // `turns.handedTogether`: pieces of a long write handed over in the same task as the piece before them
  // (a timer set as each piece arrives has not run when the next comes)
  const turns = { last: null, handedTogether: 0 };
  const postMessage = async (message) => {
    sent.push(message.length);
    const call = JSON.parse(message);
    calls.push(call);
    if (call.op === "fs.writeTextFile" && call.args.part && call.args.part !== "cancel") {
      if (call.args.part !== "first" && turns.last && !turns.last.ran) turns.handedTogether++;
      const mark = { ran: false };
      turns.last = mark;
      setTimeout(() => (mark.ran = true), 0);
    }
    // The shell's envelope comes back as the message of a refusal.
    throw new Error(JSON.stringify(answer(call)));
  };
  const ctx = vm.createContext({ webkit: { messageHandlers: { penmoor: { postMessage } } }, atob, MessageChannel, setTimeout });
  ctx.window = ctx;
  ctx.addEventListener = () => {};
  if (nativeBase64) vm.runInContext(NATIVE_BASE64, ctx);
  SCRIPTS.forEach((code, i) => vm.runInContext(i === 0 ? `((__penmoorToken) => {\n${code}\n})("tok");` : code, ctx));
  return { bridge: ctx.__PENMOOR__, files, calls, staging, sent, turns };
}

const ODD = 'quote " back \\ nl \n \u2028 \u2029 中文 😀 \u0000 ';
const LONG = (ODD + "x".repeat(1000)).repeat(Math.ceil((QUOTE_PIECE * 3) / 1000));

test("a long text written and read as its literal is the text, and the shell sees the call a plain write makes", async () => {
  const { bridge, files, calls } = pageWithShell();
  for (const text of [LONG, ODD, ""]) {
    await bridge.fs.writeTextFile("/d/a.json", await quoteInSlices(text), { mode: 0o600, quoted: true });
    await bridge.fs.writeTextFile("/d/b.json", text, { mode: 0o600 });
    const [quoted, plain] = calls.slice(-2);
    assert.deepEqual({ ...quoted.args, path: "" }, { ...plain.args, path: "" }, "same arguments either way");
    assert.ok(files.get("/d/a.json").text === text);
    const literal = await bridge.fs.readTextFile("/d/b.json", { quoted: true });
    assert.ok(literal === JSON.stringify(text), "the reply's literal, cut out unparsed");
    assert.ok((await unquoteInSlices(literal)) === text);
    assert.ok((await bridge.fs.readTextFile("/d/a.json")) === text, "a plain read still gives the text");
  }
  // A short literal handed over in pieces makes the very same call.
  await bridge.fs.writeTextFile("/d/p.json", await quotePieces(new TextPieces([ODD.slice(0, 5), ODD.slice(5)])), { mode: 0o600, quoted: true });
  assert.ok(files.get("/d/p.json").text === ODD);
  assert.deepEqual({ ...calls.at(-1).args, path: "" }, { path: "", text: ODD, mode: 0o600 });
  // The store's helpers choose the literal by the bridge's mark and by length.
  await writeText(bridge, "/d/c.json", LONG, { mode: 0o600 });
  assert.ok(files.get("/d/c.json").text === LONG && files.get("/d/c.json").mode === 0o600);
  assert.ok((await readText(bridge, "/d/c.json")) === LONG);
});

test("a long text goes to the shell in calls of a bounded size, lands whole with the last, and one that fails changes nothing", async () => {
  const { bridge, files, calls, staging, sent } = pageWithShell();
  // About 1.5 MB, with every kind of character that is escaped or cut with care.
  const BIG = (ODD + "y".repeat(5000)).repeat(300);
  // Escapes and pairs of surrogates everywhere, so that every place a call may end falls in one.
  const DENSE = ['😀\\"\u0001\n', '"😀\u2028', "\\\\😀\u001f"].map((bit) => bit.repeat(60000)).join("");
  for (const text of [BIG, BIG.slice(0, 300000), new TextPieces([BIG.slice(0, 7), BIG.slice(7, 400001), BIG.slice(400001)]), DENSE]) {
    const whole = String(text);
    const from = sent.length;
    await writeText(bridge, "/d/long.json", text, { mode: 0o600 });
    assert.ok(files.get("/d/long.json").text === whole, "the file holds the whole text");
    assert.equal(files.get("/d/long.json").mode, 0o600);
    const mine = sent.slice(from);
    // calls of about 128K characters: the literal's own pieces (each about that long), one or a few to a call
    assert.ok(mine.length >= Math.ceil(JSON.stringify(whole).length / (1 << 18)), `${mine.length} calls for ${whole.length} characters`);
    assert.ok(Math.max(...mine) < (1 << 18) + 300, `the longest call ${Math.max(...mine)} characters`);
    assert.deepEqual(calls.slice(-mine.length).map((c) => c.args.part), ["first", ...Array(mine.length - 2).fill("more"), "last"]);
    assert.equal(staging.open.size, 0);
  }
  // A piece that fails: the write rejects with the shell's reason, the file
  // keeps the text it had, and what was written beside it is given up.
  const before = files.get("/d/long.json").text;
  staging.failAt = 2;
  await assert.rejects(writeText(bridge, "/d/long.json", BIG.replace(/y/g, "z")), /No space left on device/);
  assert.ok(files.get("/d/long.json").text === before);
  assert.equal(staging.open.size, 0);
  // A failure after the first piece is given up at the shell too.
  staging.failAt = undefined;
  const realInvokeCount = calls.length;
  const bad = await quotePieces(BIG);
  bad[3] = bad[3] + "\\"; // an escape cut in two: the run that holds it is no literal
  await assert.rejects(bridge.fs.writeTextFile("/d/long.json", bad, { quoted: true }), (err) => err.name === "TypeError");
  assert.equal(calls.at(-1).args.part, "cancel");
  assert.ok(calls.length > realInvokeCount);
  assert.equal(staging.open.size, 0);
  assert.ok(files.get("/d/long.json").text === before);
});

test("each piece of a long write is handed over in a task of its own, so the page gets its turns between them", async () => {
  const { bridge, files, calls, turns } = pageWithShell();
  const BIG = (ODD + "w".repeat(5000)).repeat(300);
  await writeText(bridge, "/d/turns.json", BIG);
  assert.ok(files.get("/d/turns.json").text === BIG);
  assert.ok(calls.filter((c) => c.args.part === "more").length >= 8, "written in many pieces");
  assert.equal(turns.handedTogether, 0, "pieces handed over in the same task as the one before");
});

test("a piece turned away before it reaches the write gives the write up: the file stays, the page is told, the last piece never goes", async () => {
  const { bridge, files, calls, staging } = pageWithShell();
  const BIG = (ODD + "y".repeat(5000)).repeat(300);
  await writeText(bridge, "/d/long.json", BIG);
  const kept = files.get("/d/long.json").text;
  const written = calls.slice(calls.findLastIndex((c) => c.args.part === "first"));
  const pieces = written.length;
  assert.ok(pieces >= 6, `${pieces} pieces`);
  assert.deepEqual(written.map((c) => c.args.index), [undefined, ...Array.from({ length: pieces - 1 }, (_, i) => i + 1)], "each later piece carries its index");
  for (const at of [1, 2, Math.floor(pieces / 2), pieces - 2, pieces - 1]) {
    staging.refuse = (args) => args.index === at && args.part !== "cancel";
    const from = calls.length;
    await assert.rejects(writeText(bridge, "/d/long.json", BIG.replace(/y/g, "z")), /malformed bridge call/, `piece ${at}`);
    const mine = calls.slice(from).map((c) => c.args);
    assert.ok(files.get("/d/long.json").text === kept, `piece ${at}: the file as it was`);
    assert.equal(mine.at(-1).part, "cancel", `piece ${at}: the write is given up`);
    if (at < pieces - 1) assert.ok(!mine.some((a) => a.part === "last"), `piece ${at}: the last piece never went`);
    assert.equal(staging.open.size, 0, `piece ${at}`);
  }
  staging.refuse = null;
  await writeText(bridge, "/d/long.json", BIG.replace(/y/g, "w"));
  assert.ok(files.get("/d/long.json").text === BIG.replace(/y/g, "w"), "the next write lands whole");
});

test("a quoted call fails as a plain one does, and a text that is not one literal never leaves the page", async () => {
  const { bridge, calls } = pageWithShell();
  await assert.rejects(bridge.fs.readTextFile("/d/none.json", { quoted: true }), (err) => err.code === "NotFound" && /No such file/.test(err.message));
  const before = calls.length;
  for (const bad of ["abc", '"', '"ends escaped\\"', '"a"x', "", '"a","path":"/elsewhere"x', ['"'], ['"', ""], ['"a', "\\", '"'], ["", "a", '"'], ['"a', 3], []]) {
    await assert.rejects(bridge.fs.writeTextFile("/d/a.json", bad, { quoted: true }), (err) => err.name === "TypeError", JSON.stringify(bad)); // the scripts' own realm
  }
  assert.equal(calls.length, before);
  // A wrapper around the bridge's functions does not carry the mark: the store then goes the plain way.
  const wrapped = { fs: { ...bridge.fs, readTextFile: (p) => bridge.fs.readTextFile(p), writeTextFile: (p, t, o) => bridge.fs.writeTextFile(p, t, o) } };
  await writeText(wrapped, "/d/w.json", LONG);
  assert.ok((await readText(wrapped, "/d/w.json")) === LONG);
  assert.equal(calls.at(-2).args.text.length, LONG.length);
});

for (const nativeBase64 of [false, true]) test(`a file's bytes come over whole, a piece at a time, never as a mix of two versions (${nativeBase64 ? "decoded by the engine" : "decoded by the page"})`, async () => {
  const { bridge, files, calls } = pageWithShell({ nativeBase64 });
  const PIECE = 1 << 19;
  let seed = 7;
  const random = (n) => Uint8Array.from({ length: n }, () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24);
  for (const n of [0, 1, 2, 3, 4, PIECE - 1, PIECE, PIECE + 1, 3 * PIECE + 2, 2_000_000]) {
    const bytes = random(n);
    files.set("/d/f.bin", { bytes });
    const from = calls.length;
    const got = await bridge.fs.readFile("/d/f.bin");
    assert.equal(got.length, n, `${n} bytes`);
    assert.ok(Buffer.from(got).equals(Buffer.from(bytes)), `${n} bytes differ`);
    const asked = calls.slice(from).map((c) => c.args);
    assert.equal(asked.length, Math.max(1, Math.ceil(n / PIECE)), `${n} bytes: one call per piece`);
    assert.ok(asked.every((a, i) => a.offset === i * PIECE && a.length === PIECE && (i === 0 ? a.expect === undefined : a.expect === "0")));
  }
  await assert.rejects(bridge.fs.readFile("/d/none.bin"), (err) => err.code === "NotFound");

  // Replaced after its first piece: the read starts again and gives the new file alone.
  const old = random(2 * PIECE + 5);
  const fresh = random(PIECE + 9);
  files.set("/d/g.bin", { bytes: old, version: 1, afterPiece: (f) => Object.assign(f, { bytes: fresh, version: 2, afterPiece: null }) });
  const got = await bridge.fs.readFile("/d/g.bin");
  assert.ok(Buffer.from(got).equals(Buffer.from(fresh)), "the new file, whole");
  // Changing after every piece: after a few tries the read fails and says so.
  files.set("/d/h.bin", { bytes: old, version: 1, afterPiece: (f) => f.version++ });
  await assert.rejects(bridge.fs.readFile("/d/h.bin"), (err) => err.code === "Changed");
});
