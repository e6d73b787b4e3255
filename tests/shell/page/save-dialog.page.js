// The Save dialog inside the real desktop program (the test build shows this
// as save-dialog.html): the Markdown export of a document as the "Document ▾"
// menu starts it, with only a file name proposed. The test answers each
// dialog with Return, so the file lands in the folder the dialog opened in;
// between the two exports it takes the Documents folder away.
import { exportDocument } from "../../../web/write/transfer/io.js";
import { setLang } from "../../../web/foundation/lang.js";
import { shellBridge } from "../../../web/storage/store.js";
import { readOrders, poster, settle, errorText } from "./page-kit.js";

const DOC = {
  docId: "rain",
  templateId: "blank",
  customTitle: "Rain Report",
  refFiles: [],
  sections: [{ id: "s1", title: "", hint: "", text: "<p>The river rose over the lower fields.</p>" }],
};

async function main() {
  const bridge = shellBridge();
  const orders = await readOrders(bridge);
  const post = poster(orders);
  const report = {};
  try {
    setLang("en");
    const first = settle(exportDocument("md", DOC));
    await post("/shot", { name: "save-return" });
    report.first = await first;
    await post("/shot", { name: "documents-gone" });
    const second = settle(exportDocument("md", { ...DOC, customTitle: "Second Report" }));
    await post("/shot", { name: "save-return" });
    report.second = await second;
  } catch (err) {
    report.error = errorText(err);
  }
  await post("/report", report);
}

main();
