// "Add a folder" of the knowledge base inside the real desktop program (the
// test build shows this as kb-folder.html): the panel as the application draws
// it; the page presses "Add a folder", the test picks the folder in the
// shell's dialog, and the page reports the finished add and what was stored.
import { e } from "../../../web/foundation/react.js";
import { setLang } from "../../../web/foundation/lang.js";
import { chooseStorage, shellBridge, storage } from "../../../web/storage/store.js";
import { KnowledgePanel } from "../../../web/knowledge/panel.js";
import { waitFor as waitForSome, readOrders, poster, painted, drawn, errorText } from "./page-kit.js";

const waitFor = (what, fn, timeout = 60000) => waitForSome(what, fn, timeout);
import { workerRuns } from "../../../web/import/work/index.js";
import { kbItemKey } from "../../../web/knowledge/store.js";


async function main() {
  const bridge = shellBridge();
  const orders = await readOrders(bridge);
  const post = poster(orders);
  const report = {};
  try {
    setLang("en");
    chooseStorage();
    drawn(e(KnowledgePanel, { tab: "all", onClose() {}, onOpenReading() {} }));
    await waitFor("the panel", () => document.querySelector(".kb-add-folder"));
    await post("/report", { ready: true, hasOpen: typeof bridge.dialog.open === "function" });
    document.querySelector(".kb-add-folder").click();
    await waitFor("the finished add", () => document.querySelector(".kb-job.done"), 180000);
    report.job = document.querySelector(".kb-job.done .kb-job-text").textContent;
    const which = document.querySelector(".kb-job-which");
    if (which) {
      which.click();
      await painted();
      report.skipped = [...document.querySelectorAll(".kb-skipped li")].map((li) => li.textContent);
    }
    const rec = await storage.get("kb-index-v1", true);
    report.index = rec ? JSON.parse(rec.value).map((x) => ({ id: x.id, folder: x.folder, name: x.name, bytes: x.bytes, chars: x.chars })) : null;
    // the stored text of each PDF
    report.contents = {};
    for (const x of (report.index || []).filter((x) => x.name.endsWith(".pdf"))) {
      const item = await storage.get(kbItemKey(x.id), true);
      report.contents[x.name] = item ? JSON.parse(item.value).content : null;
    }
    report.groups = [...document.querySelectorAll(".kb-group")].map((g) => g.dataset.folder);
    // the heavy steps ran in the worker beside the page, served from the program's own files
    report.worker = await workerRuns();
    await painted();
    await post("/shot", { name: "kb-folder-shell" });
  } catch (err) {
    report.error = errorText(err);
  }
  await post("/report", report);
}
main();
