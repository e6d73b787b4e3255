// A PDF chosen in Read mode inside the real desktop program (the test build
// shows this as read-pdf.html, with the page's PDF module as the application
// loads it): the application's root as it starts, Read mode's importer, and
// "Choose a file…" pressed by the test through X (the web view opens its file
// chooser only for a person's click), which then picks the file in the
// chooser. Twice: read in the knowledge base's worker, as the program reads a
// PDF, then on the page by its own PDF library, as where no worker can start.
// The page reports what reached the box each time.
import { e } from "../../../web/foundation/react.js";
import { RootApp } from "../../../web/app/root.js";
import { beforeFirstRender } from "../../../web/app/start.js";
import { workerRuns, workReset } from "../../../web/import/work/index.js";
import { fetchPdfAsset } from "../../../web/import/pdf/library/assets.js";
import { pageRun, waitFor, painted, placeOf, asReturningWriter, drawn, settle, errorText } from "./page-kit.js";

async function main() {
  const { orders, post, ask } = await pageRun();
  const report = { reads: [] };
  try {
    asReturningWriter({ "pm:app-mode": "read" });
    await beforeFirstRender();
    drawn(e(RootApp));
    const lib = await waitFor("the PDF library", () => window.__pdfjsLib);
    let opened = 0;
    window.__pdfjsLib = { ...lib, getDocument: (src) => (opened++, lib.getDocument(src)) };
    for (const where of ["worker", "page"]) {
      if (where === "page") workReset(() => { throw new Error("no worker here"); });
      const button = await waitFor("the file button", () => document.querySelector(".rd-choose-file"));
      const box = document.querySelector(".rd-import-box");
      // an empty box, as a person leaves it after deleting the first read
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(box, "");
      box.dispatchEvent(new Event("input", { bubbles: true }));
      await waitFor("the empty box", () => document.querySelector(".rd-open-tidy").disabled);
      await ask("choose", { at: placeOf(button), file: orders.file });
      await waitFor("the PDF's text in the box", () => box.value || document.querySelector(".rd-import-error"), 90000);
      const error = document.querySelector(".rd-import-error");
      report.reads.push({ where, text: box.value, error: error ? error.textContent : null, worker: await workerRuns(), openedOnPage: opened });
    }
    // A map the program has is its bytes; one it has not is refused, not
    // taken from the application's page that answers an unknown path.
    const map = (name) => fetchPdfAsset(new URL("vendor/pdfjs/cmaps/" + name, document.baseURI).href);
    report.mapBytes = (await map("Adobe-Japan1-UCS2.bcmap")).length;
    const missing = await settle(map("No-Such-Map-H.bcmap"));
    report.missingMap = missing.ok ? `loaded ${missing.value.length} bytes` : "refused";
    document.querySelector(".rd-open-tidy").click();
    await waitFor("the tidy screen", () => document.querySelector(".rd-tidy-para"));
    await painted();
    await post("/shot", { name: "read-pdf-japanese-shell" });
  } catch (err) {
    report.error = errorText(err);
  }
  await post("/report", report);
}
main();
