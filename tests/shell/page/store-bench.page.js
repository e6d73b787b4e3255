// The page of bench/store-updates.mjs (the test build shows it as
// store-bench.html): keystroke saves of a 3 MB document through the store and
// the real file service, as Write saves it, against single 3 MB writes
// measured in the same run.
// Reports { oneWriteMs, typingMs, keystrokes, totalMs, writes, landed,
// holdMs, typingHoldMs, over, typingOver } to the bench: the hold is the
// longest the page's thread was busy without a break while the keystrokes
// were saved (and while the same typing went on without saves), measured by a
// probe that asks for a turn again the moment it gets one; `over` lists each
// hold past a frame with its start and end since the epoch.
import { chooseStorage, shellBridge, storage } from "../../../web/storage/store.js";
import { writeDocument, noteSectionPieces } from "../../../web/write/document/records.js";
import { quoteInSlices } from "../../../web/storage/json-slices.js";
import { readOrders, poster, pageStarted, errorText } from "./page-kit.js";

const KEY = "shared-document-v5:bench";
const now = () => performance.now();
const nextTask = () => new Promise((r) => setTimeout(r, 0));

/**
 * A probe that takes a turn of the page's thread as often as it can get one
 * (a message to itself, which no timer clamp delays) and keeps the longest
 * wait between two turns: the longest stretch anything else held the page.
 */
function holdProbe(during = () => "") {
  const channel = new MessageChannel();
  let last = now();
  let longest = 0;
  const over = [];
  let running = true;
  channel.port1.onmessage = () => {
    const t = now();
    longest = Math.max(longest, t - last);
    // each with its start and end since the epoch, for the bench to read the thread's own time in it
    if (t - last > FRAME_MS) over.push([Math.round(t - last), during(), performance.timeOrigin + last, performance.timeOrigin + t]);
    last = t;
    if (running) channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);
  return () => {
    running = false;
    channel.port1.close();
    return { longest, over };
  };
}

const FRAME_MS = 1000 / 60;

async function main() {
  const bridge = shellBridge();
  const appData = await bridge.path.appDataDir();
  const orders = await readOrders(bridge);
  const post = (body) => poster(orders)("/report", body);
  await pageStarted(poster(orders));
  const report = {};
  try {
    // Count what reaches the file service, and whether a write is on its way.
    const write = bridge.fs.writeTextFile;
    let writes = 0;
    let writing = 0;
    bridge.fs.writeTextFile = async (path, text, o) => {
      if (String(path).endsWith("shared-document-v5_bench.json")) writes++;
      writing++;
      try {
        return await write(path, text, o);
      } finally {
        writing--;
      }
    };
    Object.assign(bridge.fs.writeTextFile, { quotedText: write.quotedText });
    chooseStorage();
    // The document's one section, and the document Write holds around it. A
    // long section's box keeps its blocks in groups of a hundred, and its text
    // is the groups' HTML joined (each group's made again only when typed in),
    // which Write notes with the section for its save (as the editor does).
    const GROUPS = 100;
    const groups = Array.from({ length: GROUPS }, (_, i) => "<p>" + String(i).padStart(4, "0") + "x".repeat(Math.round(orders.bytes / GROUPS) - 11) + "</p>");
    const joinedText = (list) => {
      let text = "";
      for (const g of list) text += g;
      return text;
    };
    const html = joinedText(groups);
    const docOf = (text, pieces = null) => {
      const section = { id: "s1", title: "Notes", hint: "", text };
      if (pieces) noteSectionPieces(section, pieces);
      return { docId: "bench", templateId: "blank", customTitle: null, refFiles: [], sections: [section] };
    };
    const doc = JSON.stringify({ doc: docOf(html), version: 0 });
    await storage.set(KEY, doc); // the folder is prepared, the file exists

    // The floor: one 3 MB save as Write makes it, the median of a few.
    // Beside each, the same text handed to the file service as one call (its
    // literal made in slices, as the store makes it), as every save went before
    // the service took long texts in pieces.
    const singles = [];
    const singleHolds = [];
    const oneCallHolds = [];
    const path = appData + "/shared-document-v5_bench.json";
    for (let i = 0; i < orders.singles; i++) {
      const value = doc + i;
      await nextTask();
      let stop = holdProbe();
      const t = now();
      await writeDocument(docOf(html, groups), i + 1);
      singles.push(now() - t);
      singleHolds.push(stop().longest);
      const literal = await quoteInSlices(value + "!");
      await nextTask();
      stop = holdProbe();
      await write(path, literal, { quoted: true });
      oneCallHolds.push(stop().longest);
    }
    await storage.set(KEY, doc);
    const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
    report.oneWriteMs = median(singles);
    // the longest hold while one save alone goes on (no typing's garbage around it)
    report.oneWriteHoldMs = median(singleHolds);
    report.oneCallHoldMs = median(oneCallHolds);

    // Typing: each keystroke changes one group's HTML (a new string, as the
    // engine's HTML of the group typed in is), the section's text is the
    // groups' HTML joined again, and the whole document is saved as Write
    // does (`writeDocument`), each keystroke a task after the one before; and
    // the same typing without saves, what the page spends on the text alone.
    const TYPED_IN = GROUPS >> 1;
    const type = async (save) => {
      const saves = [];
      const list = groups.slice();
      let typed = html;
      const t = now();
      for (let i = 0; i < orders.keystrokes; i++) {
        const g = list[TYPED_IN];
        list[TYPED_IN] = g.slice(0, -5) + String.fromCharCode(97 + (i % 26)) + g.slice(-5);
        typed = joinedText(list);
        if (save) saves.push(writeDocument(docOf(typed, list.slice()), i + 1));
        await nextTask();
      }
      await Promise.all(saves);
      return { ms: now() - t, typed };
    };
    report.typingMs = (await type(false)).ms;
    writes = 0;
    const { ms, typed } = await type(true);
    report.totalMs = ms;
    report.keystrokes = orders.keystrokes;
    report.writes = writes;
    const stored = JSON.parse(await bridge.fs.readTextFile(appData + "/shared-document-v5_bench.json"));
    report.landed = stored.version === orders.keystrokes && stored.doc.sections[0].text === typed;

    // The holds, in runs of their own: the probe's turns would otherwise
    // count in the times above.
    let stop = holdProbe();
    await type(false);
    const alone = stop();
    report.typingHoldMs = alone.longest;
    report.typingOver = alone.over;
    stop = holdProbe(() => (writing ? "a write on its way" : "no write on its way"));
    await type(true);
    const saved = stop();
    report.holdMs = saved.longest;
    report.over = saved.over;
  } catch (err) {
    report.error = errorText(err);
  }
  await post(report);
}

main();
