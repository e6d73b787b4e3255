// Quitting while something is under way, inside the real desktop program (the
// test build shows this as quit-work.html): the application started as the
// program starts it (`startApp`, which also has the program ask the page
// before it ends), on records this page stores first. The test's orders name
// the case:
//   "paste": a long plain text (on the X clipboard) pasted at the end of a
//     section's text, the quit asked as soon as the paste first shows;
//   "names": a name typed into a field that keeps it on leaving it (a new
//     section's name, the document's title), the quit right behind the keys;
//   "guide": Read's guide asking "Sort again" with the native question, a
//     place read up to waiting for its save, and Ctrl+Q while it asks.
// The page asks the test (a "/shot" with `quit`) to end the program as a
// person would; what the store holds is read by the test once it has ended.
// At the quit the page reports how things stood then.
import { storage } from "../../../web/storage/store.js";
import { startApp } from "../../../web/app/start.js";
import { DOC_INDEX_KEY, CURRENT_DOC_ID_KEY } from "../../../web/write/document/model.js";
import { writeDocument } from "../../../web/write/document/records.js";
import { READ_SESSION_INDEX_KEY, readSessionKeyFor, readPosKey } from "../../../web/read/session/sessions-model.js";
import { pageRun, waitFor, painted, asReturningWriter, placeOf } from "./page-kit.js";

async function storeDocument(doc) {
  await storage.set(DOC_INDEX_KEY, JSON.stringify([{ docId: doc.docId, title: doc.customTitle || "Untitled", updatedAt: 1 }]), true);
  await storage.set(CURRENT_DOC_ID_KEY, doc.docId, true);
  await writeDocument(doc, 1);
}

/** How things stand when the program asks the page before it ends, reported then (before the page's own answer runs). */
function reportAtQuit(bridge, post, what) {
  bridge.app.beforeQuit(async () => {
    await post("/report", { atQuit: await what() });
  });
}

async function paste({ bridge, post, orders }) {
  const doc = { docId: "paste-doc", templateId: "blank", customTitle: "Paste", refFiles: [], sections: [{ id: "s1", title: "", hint: "", text: "<p>Text before.</p>" }] };
  await storeDocument(doc);
  asReturningWriter();
  const last = orders.last;
  let box = null;
  reportAtQuit(bridge, post, () => ({ pasteAllIn: !!box && box.textContent.includes(last) }));
  await startApp(document.getElementById("root"));
  box = await waitFor("the section", () => document.querySelector(".wr-box"));
  box.focus();
  const p = box.querySelector("p");
  getSelection().setBaseAndExtent(p.firstChild, p.firstChild.length, p.firstChild, p.firstChild.length);
  await painted();
  // the paste's first lines on screen: the program is asked to end right then
  const shows = new Promise((resolve) => {
    const seen = new MutationObserver(() => {
      if (box.textContent.includes(orders.first)) {
        seen.disconnect();
        requestAnimationFrame(resolve);
      }
    });
    seen.observe(box, { childList: true, subtree: true, characterData: true });
  });
  await post("/shot", { name: "paste", keys: ["ctrl+v"] });
  await shows;
  await post("/shot", { name: "quit", quit: orders.quit });
}

async function names({ bridge, post, orders }) {
  const doc = {
    docId: "names-doc",
    templateId: "essay",
    customTitle: null,
    refFiles: [],
    sections: [
      { id: "intro", title: "Introduction", hint: "", text: "<p>The opening.</p>" },
      { id: "end", title: "Conclusion", hint: "", text: "<p>The close.</p>" },
    ],
  };
  await storeDocument(doc);
  asReturningWriter();
  let field = null;
  reportAtQuit(bridge, post, () => ({ fieldOpen: !!field && field.isConnected, fieldValue: field ? field.value : null }));
  await startApp(document.getElementById("root"));
  if (orders.field === "section") {
    (await waitFor("the add button", () => document.querySelector('[data-section="intro"] .wr-add-sec'))).click();
    field = await waitFor("the section's name field", () => document.querySelector(".wr-sec-rename"));
  } else {
    (await waitFor("the document's title", () => document.querySelector(".wr-doc-title"))).click();
    field = await waitFor("the title field", () => document.querySelector(".wr-doc-title-field"));
  }
  await waitFor("the field's focus", () => document.activeElement === field);
  await painted();
  await post("/shot", { name: "quit", type: orders.name, quit: "ctrl+q" });
}

async function guide({ bridge, post }) {
  const paras = Array.from({ length: 60 }, (_, i) => `Paragraph ${i + 1} of the judgment, long enough to fill a line or two of the reading column as real prose does.`);
  const reading = {
    id: "r1",
    paras,
    customTitle: "A judgment",
    annotations: [],
    createdAt: 1000,
    updatedAt: 1000,
    guide: {
      on: true,
      createdAt: 1000,
      byName: "Ada",
      tiers: paras.map((_, i) => (i % 3 === 0 ? "close" : "skim")),
      gists: paras.map((_, i) => "gist " + (i + 1)),
      overview: { facts: "Facts.", issue: "Issue.", outcome: "Outcome." },
      groups: [],
      unsorted: 0,
      read: {},
    },
  };
  await storage.set(READ_SESSION_INDEX_KEY, JSON.stringify([{ id: "r1", title: "A judgment", updatedAt: 1000 }]), true);
  await storage.set(readSessionKeyFor("r1"), JSON.stringify(reading), true);
  asReturningWriter({ "pm:app-mode": "read", "pm:guide-style": "skim" });
  // the native question, and its answer once given
  let asked = false;
  let answer;
  const confirm = window.confirm;
  window.confirm = (message) => {
    asked = true;
    const answered = confirm(message);
    Promise.resolve(answered).then((a) => (answer = a));
    return answered;
  };
  let scrolling = 0;
  reportAtQuit(bridge, post, async () => {
    clearInterval(scrolling);
    // the place stored before the quit (read ahead of the quit's own save, in the store's order)
    const before = await storage.get(readPosKey("r1"), true);
    for (let i = 0; i < 40 && answer === undefined; i++) await new Promise((r) => setTimeout(r, 50));
    return { asked, answer: answer === undefined ? "none yet" : answer, posBefore: before ? JSON.parse(before.value) : null };
  });
  await startApp(document.getElementById("root"));
  (await waitFor("the library", () => document.querySelector(".rd-library-btn"))).click();
  (await waitFor("the reading in the library", () => document.querySelector('.rd-library-row[data-id="r1"] .rd-library-open'))).click();
  const link = await waitFor("Sort again", () => document.querySelector(".gd-sort-again"));
  const scroller = await waitFor("the article's scroller", () => document.querySelector(".rd-scroller"));
  await waitFor("the article drawn", () => scroller.scrollHeight > scroller.clientHeight * 2);
  // (the question's link kept in sight, near the top)
  scroller.scrollTop += Math.round(link.getBoundingClientRect().top - scroller.getBoundingClientRect().top - 40);
  await painted();
  // the test clicks "Sort again" and waits for the question
  await post("/shot", { name: "question", click: placeOf(link) });
  await waitFor("the question asked", () => asked);
  // while it is open the article scrolls on, so a place read up to is always waiting for its save
  scrolling = setInterval(() => (scroller.scrollTop += 40), 100);
  await new Promise((r) => setTimeout(r, 300));
  await post("/shot", { name: "quit", quit: "ctrl+q", inQuestion: true });
}

async function main() {
  const run = await pageRun();
  try {
    await { paste, names, guide }[run.orders.case](run);
  } catch (err) {
    await run.post("/report", { error: String(err && err.message) + " " + String(err && err.stack) });
  }
}

main();
