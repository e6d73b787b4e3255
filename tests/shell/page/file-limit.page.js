// A record too large for the program's file-size limit, inside the real
// desktop program (the test build shows this as file-limit.html): a Write
// document is saved through the page's store, the test then lowers the
// program's own limit on file sizes (while it answers the first "/shot"), and
// the page saves the document again, now larger than that limit, and then
// smaller again. The test checks the data folder between the steps (at the
// second "/shot"); the page reports what each save came to and draws it.
import { e, createRoot, flushSync } from "../../../web/foundation/react.js";
import { setLang } from "../../../web/foundation/lang.js";
import { chooseStorage, shellBridge } from "../../../web/storage/store.js";
import { readDocument, writeDocument } from "../../../web/write/document/records.js";
import { readOrders, poster, painted, settle, errorText } from "./page-kit.js";

// A document whose one section holds about `bytes` bytes of text (English and Chinese).
function documentOf(docId, bytes, mark) {
  const line = `<p>${mark}: the parties agreed that the contract is read as a whole. 合同应当作为一个整体来解释。</p>`;
  const n = Math.ceil(bytes / new TextEncoder().encode(line).length);
  return {
    docId,
    templateId: "blank",
    customTitle: "The contract " + mark,
    refFiles: [],
    sections: [{ id: "s1", title: "Notes", hint: "", text: line.repeat(n) }],
  };
}

/** What a save came to: { ok: true }, or { ok: false, error } with the store's message. */
async function saved(promise) {
  const got = await settle(promise);
  return got.ok ? { ok: true } : got;
}

async function main() {
  const bridge = shellBridge();
  const orders = await readOrders(bridge);
  const post = poster(orders);
  const report = {};
  const root = createRoot(document.getElementById("root"));
  const lines = [];
  const show = (line) => {
    lines.push(line);
    flushSync(() => root.render(e("div", { className: "file-limit" }, ...lines.map((l, i) => e("p", { key: i }, l)))));
  };
  try {
    setLang("en");
    chooseStorage();
    const { docId, small, large } = orders;

    report.earlier = await saved(writeDocument(documentOf(docId, small, "earlier"), 1));
    show(report.earlier.ok ? "Saved the earlier copy." : "The earlier copy failed: " + report.earlier.error);
    // the test lowers the program's file-size limit while it answers this
    await post("/shot", { name: "file-limit-set" });

    report.large = await saved(writeDocument(documentOf(docId, large, "large"), 2));
    show(report.large.ok ? "The large save went through." : "The large save failed: " + report.large.error);
    const stored = await settle(readDocument(docId));
    report.readBack = stored.ok ? { version: stored.value.version, title: stored.value.doc.customTitle } : stored;
    await painted();
    // the test checks the data folder and takes the screenshot while it answers this
    await post("/shot", { name: "file-limit-failed" });

    report.after = await saved(writeDocument(documentOf(docId, small, "after"), 3));
    show(report.after.ok ? "A smaller save after it went through." : "A smaller save after it failed: " + report.after.error);
  } catch (err) {
    report.error = errorText(err);
  }
  await post("/report", report);
}

main();
