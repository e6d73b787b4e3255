// Keys in Write mode inside the real desktop program (the test build shows
// this as write-keys.html): the application's root as it starts, Write mode on
// a blank document, and the keys a person presses, sent by the test with
// xdotool when the page asks for them (a "/shot" with the keys to press).
// Undo and Redo from the keyboard in a section, a page's own Ctrl+Z left to
// the page, and the find's paint following the current match and going with
// Escape (the test compares the pixels of the section at each step).
import { e } from "../../../web/foundation/react.js";
import { RootApp } from "../../../web/app/root.js";
import { pageRun, waitFor, painted, sleep, placeOf, startAsWriter, drawn } from "./page-kit.js";

async function main() {
  const { post, ask } = await pageRun();
  const report = {};
  try {
    await startAsWriter();
    drawn(e(RootApp));
    (await waitFor("the template picker", () => document.querySelector('[data-template="blank"]'))).click();
    const box = await waitFor("the section", () => document.querySelector(".wr-box"));
    const text = () => box.textContent;

    // Undo and Redo from the keyboard, in the section.
    box.focus();
    await ask("keys", { type: "Hello rain world" });
    await waitFor("the typed line", () => text() === "Hello rain world", 15000, text);
    await ask("keys", { keys: ["ctrl+z"] });
    await sleep(800);
    report.afterUndo = text();
    await ask("keys", { keys: ["ctrl+shift+z"] });
    await sleep(800);
    report.afterRedo = text();

    // A page that keeps its own undo (as the mind map does) has Ctrl+Z to itself.
    let ownUndo = 0;
    const own = (ev) => {
      if (ev.ctrlKey && (ev.key === "z" || ev.key === "Z")) {
        ev.preventDefault();
        ownUndo++;
      }
    };
    window.addEventListener("keydown", own);
    await ask("keys", { keys: ["ctrl+z"] });
    await sleep(800);
    window.removeEventListener("keydown", own);
    report.ownUndo = ownUndo;
    report.afterOwnUndo = text();

    // Find: two matches painted, the current one stepped round and back, then
    // Escape in the field.
    box.focus();
    getSelection().collapse(box.lastChild, box.lastChild.childNodes.length);
    await ask("keys", { type: " and rain" });
    await waitFor("the second line", () => text() === "Hello rain world and rain", 15000, text);
    box.blur();
    await ask("look", { look: "before", at: placeOf(box) });
    await ask("keys", { keys: ["ctrl+f"] });
    await waitFor("the find field", () => document.activeElement && document.activeElement.classList.contains("wr-find-field"));
    await ask("keys", { type: "rain" });
    const count = (want) => waitFor("the count " + want, () => (document.querySelector(".wr-find-count") || {}).textContent === want);
    await count("1 / 2");
    report.paintedWhileFinding = CSS.highlights.has("pm-find") && CSS.highlights.get("pm-find").size;
    await ask("look", { look: "first", at: placeOf(box) });
    await ask("keys", { keys: ["Return"] });
    await count("2 / 2");
    await ask("look", { look: "second", at: placeOf(box) });
    await ask("keys", { keys: ["Return"] });
    await count("1 / 2");
    await ask("look", { look: "round", at: placeOf(box) });
    await ask("keys", { keys: ["Escape"] });
    await waitFor("the field folded", () => document.querySelector(".wr-find-btn"));
    report.highlightsAfterEscape = [...CSS.highlights.keys()];
    await ask("look", { look: "after", at: placeOf(box) });
  } catch (err) {
    report.error = String(err && err.message) + " " + String(err && err.stack);
  }
  await post("/report", report);
}

main();
