// The page of bench/backup.mjs (the test build shows it as backup-bench.html):
// the daily backup of a data folder the bench filled, written by the real
// backup code through the program's file service, against the floor, the
// same data read through the same service (as many reads at once as the
// backup makes) and made into the backup's text at once; and, apart, the
// writing of that text alone through the same service. Rounds take the three
// in turn, the order turning; before each side the page posts { mark } (the
// bench keeps the processes' peak memory per side), and at the end
// { rounds: [{ floor, backup, write, stages, hold }], bytes, files, same, hold }
// (`stages`: the backup's read, text, write and rest; the round's `hold`: its
// longest hold and the stage it fell in):
// `same` whether the last backup file, read back as a restore reads it,
// holds every data file and setting exactly; `hold` the longest the page's
// thread was held in one stretch during a backup.
import { chooseStorage, shellBridge, readText, writeText } from "../../../web/storage/store.js";
import { writeBackup, backupFolder, backupFileName, localDay, readBackup, inTurns, READS_AT_ONCE } from "../../../web/storage/backup.js";
import { appVersion } from "../../../web/foundation/services.js";
import { readOrders, poster, pageStarted, errorText } from "./page-kit.js";

const now = () => performance.now();
const DATA_FILE_RE = /^[\w.-]+\.json$/;

/**
 * The longest wait between two turns of the page's thread, from now until the
 * returned function is called, with the time it ended (to tell the stage it
 * fell in).
 */
function holdProbe() {
  const channel = new MessageChannel();
  let last = now();
  let longest = { ms: 0, at: 0 };
  let running = true;
  channel.port1.onmessage = () => {
    const t = now();
    if (t - last > longest.ms) longest = { ms: t - last, at: t };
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

/**
 * Watches the file service's reads and writes of `bridge` until the returned
 * function is called, which gives when (since `t0`) the last read ended, the
 * first write began and the last write ended: the backup's stages.
 */
function stageWatch(bridge, t0) {
  const fs = bridge.fs;
  const { readTextFile, writeTextFile } = fs;
  const seen = { readEnd: 0, writeStart: 0, writeEnd: 0 };
  const wrap = (fn, start, end) =>
    Object.assign(
      (...args) => {
        if (start && !seen[start]) seen[start] = now() - t0;
        return Promise.resolve(fn(...args)).finally(() => (seen[end] = now() - t0));
      },
      { quotedText: fn.quotedText },
    );
  fs.readTextFile = wrap(readTextFile, null, "readEnd");
  fs.writeTextFile = wrap(writeTextFile, "writeStart", "writeEnd");
  return () => {
    fs.readTextFile = readTextFile;
    fs.writeTextFile = writeTextFile;
    return seen;
  };
}

/** The "pm:" settings as they stand. */
function settings() {
  const local = {};
  for (let i = 0; i < localStorage.length; i++) {
    const k = localStorage.key(i);
    if (k.startsWith("pm:")) local[k] = localStorage.getItem(k);
  }
  return local;
}

/**
 * The floor: every data file read through the file service, as the backup
 * reads them, and the backup's text made from them in one go. Gives the
 * text's length and what was read.
 */
async function readAndSerialise(bridge) {
  const t0 = now();
  const dir = await bridge.path.appDataDir();
  const names = (await bridge.fs.readDir(dir)).filter((entry) => !entry.isDirectory && DATA_FILE_RE.test(entry.name)).map((entry) => entry.name);
  const texts = [];
  await inTurns(names.length, READS_AT_ONCE, async (i) => (texts[i] = await readText(bridge, dir + "/" + names[i])));
  const readMs = now() - t0;
  const files = {};
  names.forEach((name, i) => (files[name] = texts[i]));
  const text = JSON.stringify({ app: "Penmoor", kind: "backup", format: 1, version: await appVersion(), createdAt: new Date().toISOString(), files, local: settings() });
  return { text, files, readMs };
}

async function main() {
  const bridge = shellBridge();
  const orders = await readOrders(bridge);
  const post = poster(orders);
  await pageStarted(post);
  const report = { rounds: [] };
  try {
    for (const [k, v] of Object.entries(orders.local || {})) localStorage.setItem(k, v);
    chooseStorage();
    await backupFolder();
    const { dir } = await backupFolder();
    // the text the write alone writes: the floor's, made once before the rounds
    let read = await readAndSerialise(bridge);
    let hold = 0;
    const ORDERS = [["floor", "backup", "write"], ["backup", "write", "floor"], ["write", "floor", "backup"]];
    for (let round = 0; round < orders.rounds; round++) {
      const times = {};
      for (const side of ORDERS[round % 3]) {
        await post("/report", { mark: side, round });
        const t = now();
        // Every side runs with the probe beside it: it takes turns of the
        // page's thread (and its share of a busy machine) from what it measures.
        const stop = holdProbe();
        if (side === "floor") {
          read = await readAndSerialise(bridge);
          times.floor = now() - t;
          times.floorRead = read.readMs;
          report.bytes = read.text.length;
          stop();
        } else if (side === "write") {
          await writeText(bridge, dir + "/bench-write.json", read.text);
          times.write = now() - t;
          stop();
        } else {
          const stages = stageWatch(bridge, t);
          await writeBackup("");
          times.backup = now() - t;
          const s = stages();
          // the read, the text made (until the write is handed its text), the write, the rest (pruning)
          times.stages = { read: s.readEnd, text: s.writeStart - s.readEnd, write: s.writeEnd - s.writeStart, rest: times.backup - s.writeEnd };
          const longest = stop();
          const at = longest.at - t;
          times.hold = { ms: longest.ms, stage: at <= s.readEnd ? "read" : at <= s.writeStart ? "text" : at <= s.writeEnd ? "write" : "rest" };
          hold = Math.max(hold, longest.ms);
        }
      }
      report.rounds.push(times);
    }
    await post("/report", { mark: "done" });
    report.hold = hold;
    // the backup as a restore reads it: every data file and setting, each exactly
    const text = await readText(bridge, dir + "/" + backupFileName(localDay()));
    const back = readBackup(JSON.parse(text));
    const want = Object.entries(read.files);
    const got = new Map(back.files);
    // the settings but the time of the last backup, which each backup sets after its snapshot
    const others = (list) => new Map(list.filter(([k]) => k !== "pm:last-backup"));
    const local = others(Object.entries(settings()));
    const backLocal = others(back.local);
    report.files = back.files.length;
    report.backupBytes = text.length;
    report.same =
      got.size === want.length &&
      want.every(([name, value]) => got.get(name) === value) &&
      backLocal.size === local.size &&
      [...local].every(([k, v]) => backLocal.get(k) === v);
  } catch (err) {
    report.error = errorText(err);
  }
  await post("/report", report);
}

main();
