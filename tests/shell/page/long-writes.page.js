// Long texts written through the file service in the real desktop program (the
// test build shows this page as long-writes.html): a 3 MB document saved on
// each of 30 keystrokes through the page's store while the test reads its file
// from outside; a long write and a short one of one file, in both orders; and
// pieces of a write that the shell must refuse. Reports what it saw.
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

    // Pieces the shell refuses: of another file's write, outside the folders it may write, of no write.
    const invoke = bridge.core.invoke;
    const piece = (args) => settle(invoke("fs.writeTextFile", args));
    const first = await invoke("fs.writeTextFile", { path: appData + "/p.json", text: "AB", part: "first", mode: 0o600 });
    report.elsewhere = await piece({ path: appData + "/q.json", text: "x", part: "more", stage: first.stage });
    report.outside = await piece({ path: "/etc/penmoor-piece", text: "x", part: "more", stage: first.stage });
    report.noWrite = await piece({ path: appData + "/p.json", text: "x", part: "last", stage: "no-such-write" });
    report.halfway = await settle(bridge.fs.readTextFile(appData + "/p.json"));
    await invoke("fs.writeTextFile", { path: appData + "/p.json", text: "CD", part: "more", stage: first.stage });
    await invoke("fs.writeTextFile", { path: appData + "/p.json", text: "EF", part: "last", stage: first.stage });
    report.landed = await bridge.fs.readTextFile(appData + "/p.json");
    report.afterLast = await piece({ path: appData + "/p.json", text: "x", part: "more", stage: first.stage });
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
