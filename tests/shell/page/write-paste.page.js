// A long plain text pasted into Write inside the real desktop program (the
// test build shows this as write-paste.html): an empty one-page document, the
// caret in it, and the keys a person presses (sent by the
// test with xdotool when the page asks for them, the text on the X clipboard):
// Ctrl+V, Ctrl+Z, Shift+Ctrl+Z, a letter, and Ctrl+Z twice; then Ctrl+V
// with keys right behind it, and Ctrl+Z until the paste is gone; then, for
// each of Redo's keys, Ctrl+V, a word, Ctrl+Z twice, Redo twice, Ctrl+Z twice. The page
// reports what the store holds after each and how many saves each made, and
// whether the paste was all in at the first turn the page gave after Ctrl+V.
import { e } from "../../../web/foundation/react.js";
import { storage } from "../../../web/storage/store.js";
import { RootApp } from "../../../web/app/root.js";
import { DOC_INDEX_KEY, CURRENT_DOC_ID_KEY } from "../../../web/write/document/model.js";
import { writeDocument, readDocument } from "../../../web/write/document/records.js";
import { pageRun, waitFor, painted, startAsWriter, drawn } from "./page-kit.js";

const START = "";

async function main() {
  const { post, ask, orders } = await pageRun();
  const report = {};
  try {
    await startAsWriter();
    const doc = { docId: "paste-doc", templateId: "blank", customTitle: "Paste", refFiles: [], sections: [{ id: "s1", title: "", hint: "", text: START }] };
    await storage.set(DOC_INDEX_KEY, JSON.stringify([{ docId: doc.docId, title: "Paste", updatedAt: 1 }]), true);
    await storage.set(CURRENT_DOC_ID_KEY, doc.docId, true);
    await writeDocument(doc, 1);
    // every save of the document, counted as it is issued
    let saves = 0;
    const set = storage.set;
    storage.set = function (key, ...rest) {
      if (String(key).includes(doc.docId)) saves++;
      return set.call(this, key, ...rest);
    };
    drawn(e(RootApp));
    const box = await waitFor("the section", () => document.querySelector(".wr-box"));
    const stored = async () => (await readDocument(doc.docId)).doc.sections[0].text;
    // what the store holds once `ok` says it is there (within `ms`), and the saves made since `from`
    const storedOnce = async (what, ok, ms = 30000) => {
      const end = Date.now() + ms;
      for (;;) {
        const text = await stored();
        if (ok(text)) return text;
        if (Date.now() > end) throw new Error("never stored: " + what + "; the store holds " + text.slice(0, 200) + "…" + text.slice(-200));
        await new Promise((r) => setTimeout(r, 200));
      }
    };

    box.focus();
    await painted();

    const first = orders.lines[0];
    const last = orders.lines[orders.lines.length - 1];
    // the first turn the page gives after the first Ctrl+V: is the paste all in by then?
    let turn = null;
    window.addEventListener(
      "keydown",
      (ev) => {
        if ((ev.key === "v" || ev.key === "V") && ev.ctrlKey && !turn) {
          turn = "asked";
          setTimeout(() => (turn = { allIn: box.textContent.includes(last) }), 0);
        }
      },
      true,
    );
    let from = saves;
    await ask("keys", { keys: ["ctrl+v"] });
    // the engine's own paste of these lines took minutes
    const pasted = await storedOnce("the paste", (t) => t.includes(last), 90000);
    await painted();
    report.pasted = { head: pasted.slice(0, 300), tail: pasted.slice(-300), paras: pasted.split("</p>").length - 1, saves: saves - from };
    report.shown = box.textContent.includes(last) && box.textContent.startsWith(first);
    report.turn = turn;

    from = saves;
    await ask("keys", { keys: ["ctrl+z"] });
    report.undone = { text: await storedOnce("the undo", (t) => t === START), saves: saves - from };

    await ask("keys", { keys: ["ctrl+shift+z"] });
    report.redone = (await storedOnce("the redo", (t) => t.includes(last))) === pasted;

    // typing after the paste, then Ctrl+Z twice: the letter, then the paste
    await ask("keys", { type: "X" });
    report.typed = (await storedOnce("the letter", (t) => t.includes(last + "X"))).slice(-300);
    await ask("keys", { keys: ["ctrl+z"] });
    report.letterUndone = (await storedOnce("the letter's undo", (t) => !t.includes(last + "X"))) === pasted;
    await ask("keys", { keys: ["ctrl+z"] });
    report.pasteUndoneAgain = (await storedOnce("the paste's undo after the letter's", (t) => t === START)) === START;

    // pasted again with keys sent right behind it: they land after it, the paste whole; Ctrl+Z takes the typing, then the paste
    await ask("keys", { keys: ["ctrl+v", "k", "e", "y", "s"] });
    const keyed = await storedOnce("the keys after the paste", (t) => t.includes(last + "keys"), 90000);
    report.keyed = { whole: keyed === pasted.slice(0, -"</p>".length) + "keys</p>", tail: keyed.slice(-300) };
    let undos = 0;
    while (undos < 4 && (await stored()) !== pasted) {
      await ask("keys", { keys: ["ctrl+z"] });
      undos++;
      await storedOnce("the typing's undo", (t) => !t.includes(last + "keys"), 3000).catch(() => {});
    }
    report.keysUndone = (await storedOnce("the keys' undo", (t) => t === pasted)) === pasted;
    await ask("keys", { keys: ["ctrl+z"] });
    report.keyedPasteUndone = (await storedOnce("the paste's undo after the keys'", (t) => t === START)) === START;

    // paste, a word typed, Ctrl+Z twice (the word, the paste), then redo twice
    // by either of its keys: the paste, then the word; and Ctrl+Z twice again
    report.walks = {};
    for (const redo of ["ctrl+y", "ctrl+shift+z"]) {
      const walk = (report.walks[redo] = []);
      await ask("keys", { keys: ["ctrl+v"] });
      await storedOnce("the paste for the walk", (t) => t === pasted, 90000);
      await ask("keys", { type: " word" });
      const typed = await storedOnce("the word after it", (t) => t.endsWith(" word</p>"));
      for (const [key, want] of [
        ["ctrl+z", pasted],
        ["ctrl+z", START],
        [redo, pasted],
        [redo, typed],
        ["ctrl+z", pasted],
        ["ctrl+z", START],
      ]) {
        await ask("keys", { keys: [key] });
        walk.push((await storedOnce(`${key} back to ${want === START ? "the start" : want === pasted ? "the paste" : "the word"}`, (t) => t === want, 5000).catch(() => null)) === want);
      }
    }
  } catch (err) {
    report.error = String(err && err.message) + " " + String(err && err.stack);
  }
  await post("/report", report);
}

main();
