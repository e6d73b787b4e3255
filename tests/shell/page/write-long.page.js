// A long section in Write mode inside the real desktop program (the test build
// shows this as write-long.html): a document of 1,000 paragraphs is stored
// first, the application opens it, and the keys a person presses (sent by the
// test with xdotool when the page asks for them) type, join and split lines
// across the edges of the groups the box keeps its paragraphs in, and paste
// what was copied across them; the page reports what the store then holds.
import { e } from "../../../web/foundation/react.js";
import { storage } from "../../../web/storage/store.js";
import { RootApp } from "../../../web/app/root.js";
import { DOC_INDEX_KEY, CURRENT_DOC_ID_KEY } from "../../../web/write/document/model.js";
import { writeDocument, readDocument } from "../../../web/write/document/records.js";
import { pageRun, waitFor, painted, startAsWriter, drawn } from "./page-kit.js";

const line = (i) => `<p>Line ${i}</p>`;
const lines = (from, to) => Array.from({ length: to - from }, (_, k) => line(from + k)).join("");

/**
 * Puts the caret (or, with `to`, a selection) into the paragraphs of the
 * given texts, once they are on screen and drawn, as a person sees them
 * before they click.
 */
async function place(text, at, toText, toAt) {
  const ps = [...document.querySelectorAll(".wr-box p")];
  const find = (t) => ps.find((p) => p.textContent === t).firstChild;
  const a = find(text);
  a.parentNode.scrollIntoView({ block: "center" });
  await painted();
  document.querySelector(".wr-box").focus({ preventScroll: true });
  const r = document.createRange();
  r.setStart(a, at === null ? a.length : at);
  if (toText) r.setEnd(find(toText), toAt);
  getSelection().removeAllRanges();
  getSelection().addRange(r);
}

async function main() {
  const { post, ask } = await pageRun();
  const report = {};
  try {
    await startAsWriter();
    const doc = { docId: "long-doc", templateId: "blank", customTitle: "Long", refFiles: [], sections: [{ id: "s1", title: "", hint: "", text: lines(0, 1000) }] };
    await storage.set(DOC_INDEX_KEY, JSON.stringify([{ docId: doc.docId, title: "Long", updatedAt: 1 }]), true);
    await storage.set(CURRENT_DOC_ID_KEY, doc.docId, true);
    await writeDocument(doc, 1);
    drawn(e(RootApp));
    await waitFor("the long section", () => document.querySelectorAll(".wr-box p").length === 1000);
    report.groups = document.querySelectorAll(".wr-box .wr-group").length;
    const stored = async () => (await readDocument(doc.docId)).doc.sections[0].text;
    const storedHas = async (what, piece) => {
      const end = Date.now() + 15000;
      while (Date.now() < end) {
        if ((await stored()).includes(piece)) return true;
        await new Promise((r) => setTimeout(r, 100));
      }
      const box = document.querySelector(".wr-box");
      throw new Error("never stored: " + what + " (the box shows it: " + box.innerHTML.includes(piece) + "; the focus on " + (document.activeElement && document.activeElement.className) + ")");
    };

    let want = lines(0, 1000);
    await place("Line 150", null);
    await ask("keys", { type: "X" });
    want = want.replace(line(150), "<p>Line 150X</p>");
    await storedHas("a letter typed", "Line 150X");

    await place("Line 200", 0);
    await ask("keys", { keys: ["BackSpace"] });
    want = want.replace(line(199) + line(200), "<p>Line 199Line 200</p>");
    await storedHas("two groups' paragraphs joined", "Line 199Line 200");

    await place("Line 299", null);
    await ask("keys", { keys: ["Return"] });
    await ask("keys", { type: "New" });
    want = want.replace(line(299), line(299) + "<p>New</p>");
    await storedHas("a paragraph at a group's end", "<p>New</p>");
    report.sameAfterTyping = (await stored()) === want;
    if (!report.sameAfterTyping) report.stored = (await stored()).replace(/(<p>Line \d+<\/p>)+/g, "…");

    // copied across a group's edge, pasted into another group
    await place("Line 598", 2, "Line 601", 4);
    await ask("keys", { keys: ["ctrl+c"] });
    await place("Line 700", null);
    await ask("keys", { keys: ["ctrl+v"] });
    await storedHas("the paste", "ne 598");
    const text = await stored();
    report.groupStored = /wr-group|content-visibility|contain-intrinsic/.test(text);
    report.pasted = text.slice(text.indexOf("Line 700"), text.indexOf("Line 701") + 8).replace(/<[^>]*>/g, "|");

    // the document's end and start by the keyboard, from far away
    await place("Line 500", null);
    await ask("keys", { keys: ["ctrl+End"] });
    await ask("keys", { type: "Z" });
    await storedHas("a letter at the end", "Z");
    report.atEnd = (await stored()).endsWith("<p>Line 999Z</p>");
    await ask("keys", { keys: ["ctrl+Home"] });
    await ask("keys", { type: "A" });
    await storedHas("a letter at the start", "A");
    report.atStart = (await stored()).startsWith("<p>ALine 0</p>");
    if (!report.atEnd || !report.atStart) report.ends = (await stored()).replace(/(<p>Line \d+<\/p>)+/g, "…");
  } catch (err) {
    report.error = String(err && err.message) + " " + String(err && err.stack);
  }
  await post("/report", report);
}

main();
