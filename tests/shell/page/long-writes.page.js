// Long texts written through the file service in the real desktop program (the
// test build shows this page as long-writes.html): a 3 MB document saved on
// each of 30 keystrokes through the page's store while the test reads its file
// from outside; a long write and a short one of one file, in both orders; a
// long write with a piece the shell cannot read; and pieces of a write that
// the shell must refuse. Reports what it saw.
import { chooseStorage, storage } from "../../../web/storage/store.js";
import { jsonPiecesInSlices, quotePieces } from "../../../web/storage/json-slices.js";
import { LaterText } from "../../../web/foundation/text-pieces.js";
import { pageRun, settle, errorText } from "./page-kit.js";

const nextTask = () => new Promise((r) => setTimeout(r, 0));
// About 3 million characters, with what JSON escapes and what UTF-8 takes several bytes for.
const BODY = "段落 “x” \\ 😀 ".repeat(280000);
const stored = (v) => ({ doc: { docId: "long", sections: [{ id: "s1", title: "", hint: "", text: "<p>" + BODY + v + "</p>" }] }, version: v });

async function main() {
  const { bridge, post } = await pageRun();
  const report = {};
  try {
    chooseStorage();
    const appData = await bridge.path.appDataDir();
    const file = appData + "/shared-document-v5_long.json";

    // Thirty keystrokes, each saving the whole document, each in a task of its own.
    await post("/shot", { name: "watch" });
    const saves = [];
    for (let v = 1; v <= 30; v++) {
      saves.push(settle(storage.set("shared-document-v5:long", new LaterText(() => jsonPiecesInSlices(stored(v))), true)));
      await nextTask();
    }
    report.saves = (await Promise.all(saves)).map((s) => s.ok || s.error);
    await post("/shot", { name: "stop" });
    const kept = JSON.parse(await bridge.fs.readTextFile(file));
    report.kept = { version: kept.version, whole: kept.doc.sections[0].text === stored(30).doc.sections[0].text };

    // A long write and a short one of the same file, each order: the one issued last is the file.
    const path = appData + "/order.json";
    const long = await quotePieces(BODY);
    await Promise.all([bridge.fs.writeTextFile(path, long, { quoted: true }), bridge.fs.writeTextFile(path, "short, issued after")]);
    report.longThenShort = await bridge.fs.readTextFile(path);
    await Promise.all([bridge.fs.writeTextFile(path, "short, issued before"), bridge.fs.writeTextFile(path, long, { quoted: true })]);
    report.shortThenLong = (await bridge.fs.readTextFile(path)) === BODY;

    // A write in pieces one of whose middle pieces the shell cannot take: an
    // escape JSON does not have in the third of five pieces. The page is
    // told, and the file stays exactly as it was.
    const whole = appData + "/whole.json";
    await bridge.fs.writeTextFile(whole, "the file as it was");
    // The literal's pieces as the page's store makes them, each a call of its own.
    const run = "x".repeat(100_000);
    const literal = ['"' + run, run, "\\q" + run, run, run + '"'];
    report.unreadable = await settle(bridge.fs.writeTextFile(whole, literal, { quoted: true }));
    report.unreadableKept = await bridge.fs.readTextFile(whole);
    // Half of a surrogate pair (a title cut inside a pair, say) is no
    // character, and no reason to lose the text: it is saved as the
    // replacement character, written whole or in pieces.
    const half = appData + "/half.json";
    await bridge.fs.writeTextFile(half, "cut \ud83d");
    report.halfWhole = await bridge.fs.readTextFile(half);
    await bridge.fs.writeTextFile(half, ['"' + run, "\\ud83d" + run, run + '"'], { quoted: true });
    report.halfPieces = (await bridge.fs.readTextFile(half)) === run + "\ufffd" + run + run;

    // Pieces the shell refuses, each giving its write up: of another file, outside
    // the folders it may write, out of turn; and a piece of no write.
    const invoke = bridge.core.invoke;
    const piece = (args) => settle(invoke("fs.writeTextFile", args));
    const p = appData + "/p.json";
    const begin = async () => (await invoke("fs.writeTextFile", { path: p, text: "AB", part: "first", mode: 0o600 })).stage;
    let stage = await begin();
    report.elsewhere = await piece({ path: appData + "/q.json", text: "x", part: "more", stage, index: 1 });
    report.afterElsewhere = await piece({ path: p, text: "CD", part: "more", stage, index: 1 });
    stage = await begin();
    report.outside = await piece({ path: "/etc/penmoor-piece", text: "x", part: "more", stage, index: 1 });
    report.afterOutside = await piece({ path: p, text: "CD", part: "last", stage, index: 1 });
    stage = await begin();
    report.outOfTurn = await piece({ path: p, text: "EF", part: "last", stage, index: 2 });
    report.noWrite = await piece({ path: p, text: "x", part: "last", stage: "no-such-write", index: 1 });
    report.untouched = await settle(bridge.fs.readTextFile(p));
    // every piece in turn: the file is there with the last one, not before
    stage = await begin();
    await invoke("fs.writeTextFile", { path: p, text: "CD", part: "more", stage, index: 1 });
    report.halfway = await settle(bridge.fs.readTextFile(p));
    await invoke("fs.writeTextFile", { path: p, text: "EF", part: "last", stage, index: 2 });
    report.landed = await bridge.fs.readTextFile(p);
    report.afterLast = await piece({ path: p, text: "x", part: "more", stage, index: 3 });
    // given up: nothing lands, nothing is left beside the file
    const second = await invoke("fs.writeTextFile", { path: appData + "/r.json", text: "half", part: "first" });
    await invoke("fs.writeTextFile", { path: appData + "/r.json", text: "", part: "cancel", stage: second.stage });
    report.cancelled = await settle(bridge.fs.readTextFile(appData + "/r.json"));
    report.files = (await bridge.fs.readDir(appData)).map((e) => e.name).sort();
  } catch (err) {
    report.error = errorText(err);
  }
  await post("/report", report);
}

main();
