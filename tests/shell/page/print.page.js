// The PDF export inside the real desktop program (the test build shows this
// as print.html): a sectioned document exported as PDF through the Write
// page's own export, the print dialog answered by the test (Return, then
// Escape on a second one), and a page carrying script, outside loads and a
// redirect handed to the same print operation. The test reads the PDF files.
import { exportDocument } from "../../../web/write/transfer/io.js";
import { documentToPrintPage } from "../../../web/write/transfer/transfer.js";
import { setLang } from "../../../web/foundation/lang.js";
import { shellBridge } from "../../../web/storage/store.js";
import { readOrders, poster, settle, errorText } from "./page-kit.js";

const para = (n) => "<p>" + `Paragraph ${n} of the report: the rain came early that year and the river rose over the lower fields before the harvest was in. `.repeat(3) + "</p>";

// Long enough for two pages, so the first page's last line sits on the bottom margin.
const DOC = {
  docId: "rain",
  templateId: "academic",
  customTitle: "Rain Report",
  refFiles: [],
  sections: [
    { id: "intro", title: "Introduction", hint: "", text: Array.from({ length: 9 }, (_, i) => para(i + 1)).join("") },
    { id: "method", title: "Method", hint: "", text: '<p onclick="document.title=1">We measured <b>every</b> gauge.</p>' + para(10) },
  ],
};

async function main() {
  const bridge = shellBridge();
  const orders = await readOrders(bridge);
  const post = poster(orders);
  const report = {};
  const alerts = [];
  window.alert = (m) => alerts.push(String(m));
  try {
    setLang("en");
    // 1. The export as a person starts it; the test presses Return in the dialog.
    const exporting = settle(exportDocument("pdf", DOC));
    await post("/shot", { name: "print-return" });
    report.exported = await exporting;

    // 2. A second dialog, left with Escape.
    const escaping = settle(bridge.dialog.print(documentToPrintPage(DOC), { fileName: "left-alone.pdf" }));
    await post("/shot", { name: "print-escape" });
    report.escaped = await escaping;

    // 3. A page that tries to run script, load from outside and go elsewhere.
    const beacon = `http://127.0.0.1:${orders.beaconPort}`;
    const hostile =
      `<!DOCTYPE html><html><head><meta charset="utf-8"><title>Hostile</title>` +
      `<meta http-equiv="refresh" content="0; url=${beacon}/refresh">` +
      `<link rel="stylesheet" href="${beacon}/sheet.css">` +
      `<style>@import url(${beacon}/import.css); @font-face { font-family: X; src: url(${beacon}/font.woff); } ` +
      `body { font-family: X, serif; background: url(${beacon}/bg.png); }</style></head>` +
      `<body onload="document.body.append('ONLOAD RAN')"><h1>Plain words</h1>` +
      `<img src="${beacon}/img.png"><iframe src="${beacon}/frame"></iframe><object data="${beacon}/object"></object>` +
      `<script>document.body.append("SCRIPT RAN"); fetch("${beacon}/fetch"); location.href = "${beacon}/nav";</script>` +
      `<script src="${beacon}/script.js"></script></body></html>`;
    const printing = settle(bridge.dialog.print(hostile, { fileName: "../hostile" }));
    await post("/shot", { name: "print-return" });
    report.hostile = await printing;
  } catch (err) {
    report.error = errorText(err);
  }
  report.alerts = alerts;
  await post("/report", report);
}

main();
