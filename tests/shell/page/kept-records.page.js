// Records that went bad, inside the real desktop program (the test build shows
// this as kept-records.html): the term list and the reading index are read,
// a term is kept and a reading's entry saved while one of them is damaged and
// the other cannot be read, the strips are drawn, and, once the test has made
// the unreadable one readable again (while the screenshot is taken), the
// waiting change is tried again; last, the term list is damaged in a file the
// program may not remove. The test checks the disk between runs.
import { e } from "../../../web/foundation/react.js";
import { setLang } from "../../../web/foundation/lang.js";
import { chooseStorage, shellBridge } from "../../../web/storage/store.js";
import { retryUnsavedRecords, unsavedRecords } from "../../../web/storage/kept-records.js";
import { KeptRecordsNotice } from "../../../web/app/store-notice.js";
import { keepTerm, loadTermBank } from "../../../web/read/terms/terms-records.js";
import { loadReadingIndex, storeIndexEntry } from "../../../web/read/session/records.js";
import { waitFor, readOrders, poster, painted, drawn, errorText } from "./page-kit.js";

const text = (sel) => [...document.querySelectorAll(sel)].map((n) => n.textContent);
const failed = (err) => "failed: " + (err && err.message ? err.message : String(err));

async function main() {
  const bridge = shellBridge();
  const orders = await readOrders(bridge);
  const post = poster(orders);
  const report = { run: orders.run };
  try {
    setLang("en");
    chooseStorage();
    drawn(e(KeptRecordsNotice));

    report.terms = await loadTermBank().then((list) => list.map((t) => t.en), failed);
    report.index = await loadReadingIndex().then((list) => list.map((x) => x.id), failed);
    if (orders.run < 3) {
      const n = orders.run;
      report.kept = (await keepTerm({ en: "term" + n, zh: "术语" + n, note: "", src: "" }, n, "t" + n)).list.map((t) => t.en);
      await storeIndexEntry({ id: "r" + n, title: "Reading " + n, updatedAt: n });
      report.unsavedKeys = unsavedRecords().map((r) => r.key);
      await waitFor("the strips", () => document.querySelector(".record-damaged-notice") && document.querySelector(".records-unsaved-notice"));
      report.damagedNotice = text(".record-damaged-notice");
      report.unsavedNotice = text(".records-unsaved-notice");
      await painted();
      // the test makes the unreadable record readable again while it takes this
      await post("/shot", { name: "kept-records-run" + n });
      await retryUnsavedRecords();
      report.unsavedAfter = unsavedRecords().map((r) => r.key);
    }
    if (orders.run === 4) {
      // the damaged term list cannot be removed: read again, it is neither copied nor told again
      report.termsAgain = await loadTermBank().then((list) => list.map((t) => t.en), failed);
      await waitFor("the strip", () => document.querySelector(".record-damaged-notice"));
      await painted();
      report.damagedNotice = text(".record-damaged-notice");
      await post("/shot", { name: "kept-records-run4" });
    }
  } catch (err) {
    report.error = errorText(err);
  }
  await post("/report", report);
}

main();
