// The program's backups and the knowledge base inside the real desktop program
// (the test build shows this as kb-backups.html). The page starts as the
// application does, its keys moved into the Secret Service, and writes
// today's backup with the program's own backup code; the test then puts a
// renamed copy of it and a note quoting a key into Documents. The page draws
// the knowledge-base panel and presses "Add a folder", the test picks
// Documents in the shell's dialog; the page asks the knowledge base a question
// typed by the test, answered by the stand-in AI service the test runs, and
// reports what was listed, what was skipped and what was asked.
import { e } from "../../../web/foundation/react.js";
import { setLang } from "../../../web/foundation/lang.js";
import { storage, chooseStorage } from "../../../web/storage/store.js";
import { accessKeys } from "../../../web/storage/keyrefs.js";
import { writeBackup } from "../../../web/storage/backup.js";
import { beforeFirstRender } from "../../../web/app/start.js";
import { PROVIDERS } from "../../../web/ai/providers.js";
import { KnowledgePanel } from "../../../web/knowledge/panel.js";
import { pageRun, waitFor, painted, drawn, errorText } from "./page-kit.js";

async function main() {
  const { post, ask, orders } = await pageRun();
  const report = {};
  try {
    // A person's two AIs and web-search key, as an older version left them in the clear.
    localStorage.setItem("pm:ui-lang", "en");
    localStorage.setItem("pm:collaborators", JSON.stringify(orders.collaborators));
    localStorage.setItem("pm:tavilykey", orders.searchKey);
    setLang("en");
    chooseStorage();
    await beforeFirstRender();
    report.keysInSettings = /sk-|tvly-/.test(localStorage.getItem("pm:collaborators") + localStorage.getItem("pm:tavilykey"));
    report.keysLoaded = accessKeys.size;
    // every service address to the stand-in, the OpenAI-style one under its own host
    PROVIDERS.openai.baseUrl = orders.ai + "/api.openai.com/v1";

    report.backup = await writeBackup("");
    await ask("files", { backup: report.backup });

    drawn(e(KnowledgePanel, { tab: "all", onClose() {}, onOpenReading() {} }));
    (await waitFor("the panel", () => document.querySelector(".kb-add-folder"))).click();
    await post("/report", { ready: true });
    await waitFor("the finished add", () => document.querySelector(".kb-job.done"), 120000);
    report.job = document.querySelector(".kb-job.done .kb-job-text").textContent;
    const which = document.querySelector(".kb-job-which");
    if (which) {
      which.click();
      await painted();
      report.skipped = [...document.querySelectorAll(".kb-skipped li")].map((li) => li.textContent);
    }
    const rec = await storage.get("kb-index-v1", true);
    report.listed = rec ? JSON.parse(rec.value).map((x) => (x.folder ? x.folder + "/" : "") + x.name) : null;
    await post("/shot", { name: "kb-backups-shell-added" });

    // Asking the knowledge base, the question typed by the person.
    [...document.querySelectorAll(".kb-tab")].find((b) => /Ask the AI/.test(b.textContent)).click();
    const box = await waitFor("the question box", () => document.querySelector(".lq-input"));
    box.focus();
    await ask("keys", { type: "Where is my key kept?", keys: ["Return"] });
    await waitFor("the answer", () => document.querySelector(".lq-card") || document.querySelector(".lq-error"), 60000);
    report.answer = (document.querySelector(".lq-answer") || document.querySelector(".lq-error")).textContent;
    await post("/shot", { name: "kb-backups-shell-answer" });
  } catch (err) {
    report.error = errorText(err);
  }
  await post("/report", report);
}

main();
