// The page of bench/store-updates.mjs (the test build shows it as
// store-bench.html): keystroke saves of a 3 MB document through the store and
// the real file service, against single 3 MB writes measured in the same run.
// Reports { oneWriteMs, typingMs, keystrokes, totalMs, writes, landed,
// holdMs, typingHoldMs } to the bench: the hold is the longest the page's
// thread was busy without a break while the keystrokes were saved (and while
// the same typing went on without saves), measured by a probe that asks for a
// turn again the moment it gets one.
import { chooseStorage, shellBridge, storage } from "../../../web/storage/store.js";
import { readOrders, poster, pageStarted } from "./page-kit.js";

const KEY = "shared-document-v5:bench";
const now = () => performance.now();
const nextTask = () => new Promise((r) => setTimeout(r, 0));

/**
 * A probe that takes a turn of the page's thread as often as it can get one
 * (a message to itself, which no timer clamp delays) and keeps the longest
 * wait between two turns: the longest stretch anything else held the page.
 */
function holdProbe() {
  const channel = new MessageChannel();
  let last = now();
  let longest = 0;
  let running = true;
  channel.port1.onmessage = () => {
    const t = now();
    longest = Math.max(longest, t - last);
    last = t;
    if (running) channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);
  return () => {
    running = false;
    channel.port1.close();
    return longest;
  };
}

async function main() {
  const bridge = shellBridge();
  const appData = await bridge.path.appDataDir();
  const orders = await readOrders(bridge);
  const post = (body) => poster(orders)("/report", body);
  await pageStarted(poster(orders));
  const report = {};
  try {
    // Count what reaches the file service.
    const write = bridge.fs.writeTextFile;
    let writes = 0;
    bridge.fs.writeTextFile = (path, text, o) => {
      if (String(path).endsWith("shared-document-v5_bench.json")) writes++;
      return write(path, text, o);
    };
    chooseStorage();
    const doc = JSON.stringify({ docId: "bench", sections: [{ id: "s1", title: "Notes", text: "<p>" + "x".repeat(orders.bytes) + "</p>" }] });
    await storage.set(KEY, doc); // the folder is prepared, the file exists

    // The floor: one 3 MB save, the median of a few.
    const singles = [];
    for (let i = 0; i < orders.singles; i++) {
      const t = now();
      await storage.set(KEY, doc + i);
      singles.push(now() - t);
    }
    singles.sort((a, b) => a - b);
    report.oneWriteMs = singles[Math.floor(singles.length / 2)];

    // Typing: one save per keystroke, each a task after the one before; and
    // the same typing without saves, what the page spends on the text alone.
    const type = async (save) => {
      const saves = [];
      let typed = doc;
      const t = now();
      for (let i = 0; i < orders.keystrokes; i++) {
        typed = typed.slice(0, -5) + String.fromCharCode(97 + (i % 26)) + typed.slice(-5);
        if (save) saves.push(storage.set(KEY, typed));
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
    report.landed = (await bridge.fs.readTextFile(appData + "/shared-document-v5_bench.json")) === typed;

    // The holds, in runs of their own: the probe's turns would otherwise
    // count in the times above.
    let stop = holdProbe();
    await type(false);
    report.typingHoldMs = stop();
    stop = holdProbe();
    await type(true);
    report.holdMs = stop();
  } catch (err) {
    report.error = String(err && err.stack ? err.stack : err);
  }
  await post(report);
}

main();
