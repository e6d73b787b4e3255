// The focus as a person moves it with the keyboard, inside the real desktop
// program (the test build shows this as focus-keys.html): the application as
// it starts, and the keys sent by the test with xdotool when the page asks.
// Tab and Shift+Tab past every control of each mode's page never leave it
// for the window; Escape in Write's find gives the focus back to the section and the
// caret it came from.
import { e } from "../../../web/foundation/react.js";
import { RootApp } from "../../../web/app/root.js";
import { beforeFirstRender } from "../../../web/app/start.js";
import { tabbables } from "../../../web/foundation/dialog.js";
import { pageRun, waitFor, painted, asReturningWriter, drawn } from "./page-kit.js";

const name = (el) => (el ? el.tagName.toLowerCase() + "." + String(el.className).split(" ")[0] : "nothing");

async function main() {
  const { post, ask } = await pageRun();
  const report = { rounds: [] };
  try {
    asReturningWriter({ "pm:autonomy": "off", "pm:app-mode": "think" });
    await beforeFirstRender();
    drawn(e(RootApp));

    // Tab and Shift+Tab past every control of a mode's page, from its first
    // field: the focus stays on something in the page, and a letter typed
    // into the field, given the focus again, lands there.
    const round = async (mode, selector) => {
      // looked up afresh each time: a mode may draw its field anew as its records come in
      const field = () => document.querySelector(selector);
      await waitFor(mode + "'s field", field);
      await painted();
      field().focus();
      const n = tabbables(document.body).length + 2;
      const out = { mode, n };
      await ask("keys", { keys: Array(n).fill("Tab") });
      out.forward = name(document.activeElement);
      field().focus();
      await ask("keys", { keys: Array(n).fill("shift+Tab") });
      out.back = name(document.activeElement);
      field().focus();
      await ask("keys", { type: "q" });
      const typed = () => (field().value !== undefined ? field().value : field().textContent);
      await waitFor("the letter in " + mode + "'s field", () => typed().includes("q"), 5000).catch(() => {});
      out.typed = typed();
      report.rounds.push(out);
    };
    const toMode = async (label) => {
      const button = [...document.querySelectorAll(".mode-switch-btn")].find((b) => b.textContent.includes(label));
      button.click();
    };
    await round("think", ".tk-start-input");
    await toMode("Read");
    await round("read", ".rd-import-box");
    await toMode("Write");
    (await waitFor("the template picker", () => document.querySelector('[data-template="blank"]'))).click();
    await round("write", ".wr-box");

    // Find from inside the section: Escape gives the caret back
    const box = document.querySelector(".wr-box");
    box.focus();
    await ask("keys", { type: "Hello world" });
    await waitFor("the typed line", () => box.textContent.includes("Hello world"));
    const t = box.querySelector("p").firstChild;
    getSelection().collapse(t, t.data.indexOf("Hello") + 5);
    await ask("keys", { keys: ["ctrl+f"] });
    await waitFor("the find field", () => document.activeElement && document.activeElement.classList.contains("wr-find-field"));
    await ask("keys", { type: "wor" });
    await waitFor("the count", () => (document.querySelector(".wr-find-count") || {}).textContent === "1 / 1");
    await ask("keys", { keys: ["Escape"] });
    await waitFor("the field folded", () => document.querySelector(".wr-find-btn"));
    report.afterFind = name(document.activeElement);
    await ask("keys", { type: "X" });
    await painted();
    report.findTyped = box.textContent;
  } catch (err) {
    report.error = String(err && err.message) + " (rounds so far: " + JSON.stringify(report.rounds) + ") " + String(err && err.stack);
  }
  await post("/report", report);
}

main();
