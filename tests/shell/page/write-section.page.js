// Naming a new section in Write mode inside the real desktop program (the
// test build shows this as write-section.html): the application's root on a
// blog-post document; "+ Add a section here", then the name and the words
// after it typed by the test with xdotool, the naming ended by Enter, by a
// click beside the field, or by Escape. Reported: where the typing landed and
// whether anything scrolled while it was typed.
import { e } from "../../../web/foundation/react.js";
import { RootApp } from "../../../web/app/root.js";
import { pageRun, waitFor, sleep, startAsWriter, drawn, placeOf } from "./page-kit.js";

// Every scroll on the page: the window's and each scrolled element's.
const scrolls = () => [window.scrollY, ...[...document.querySelectorAll("*")].filter((el) => el.scrollTop > 0).map((el) => el.scrollTop)].join(",");

const sectionIds = () => [...document.querySelectorAll(".wr-section")].map((el) => el.dataset.section);
const sectionOfFocus = () => {
  const at = document.activeElement && document.activeElement.closest("[data-section]");
  return at ? at.dataset.section : null;
};

async function main() {
  const { post, ask } = await pageRun();
  const report = { cases: [] };
  try {
    await startAsWriter();
    drawn(e(RootApp));
    (await waitFor("the template picker", () => document.querySelector('[data-template="blogpost"]'))).click();
    await waitFor("the sections", () => document.querySelector('[data-section="body2"] .wr-box'));

    for (const how of ["Return", "click", "Escape"]) {
      const before = sectionIds();
      document.querySelector('[data-section="body2"] .wr-add-sec').click();
      const field = await waitFor("the name field", () => document.querySelector(".wr-sec-rename"));
      await waitFor("the field's focus", () => document.activeElement === field);
      const added = sectionIds().find((id) => !before.includes(id));
      if (how === "click") {
        // a spot of the page's background right of the section's head: it takes no focus
        const head = placeOf(document.querySelector(`[data-section="${added}"] .wr-sec-head`));
        const at = { x: head.left + head.width + 12, y: head.top + Math.round(head.height / 2) };
        const el = document.elementFromPoint(at.x, at.y);
        const takesFocus = !el || !!el.closest("button, input, textarea, select, a, [contenteditable], [tabindex]");
        await ask("keys", { type: "Methods" });
        await ask("click", { click: { ...at, innerHeight: window.innerHeight } });
        report.cases.push({ how, takesFocus });
      } else {
        await ask("keys", { type: "Methods", keys: [how] });
        report.cases.push({ how });
      }
      const c = report.cases[report.cases.length - 1];
      await waitFor("the field gone", () => !document.querySelector(".wr-sec-rename"));
      await sleep(400);
      c.focusIn = sectionOfFocus() === added ? "the new section" : sectionOfFocus() || (document.activeElement && document.activeElement.tagName);
      const scrolledBefore = scrolls();
      await ask("keys", { type: "The first words of it" });
      const box = document.querySelector(`[data-section="${added}"] .wr-box`);
      // the keys reach the page after the test has sent them: waited for (what did land is reported either way)
      await waitFor("the typed words", () => box.textContent === "The first words of it", 15000).catch(() => null);
      await sleep(300);
      c.text = box.innerHTML;
      c.scrolled = scrolls() !== scrolledBefore;
      c.title = (document.querySelector(`[data-section="${added}"] .wr-sec-title`) || {}).textContent;
      // the next case starts from the same page (an empty section goes without a question)
      document.querySelector(`[data-section="${added}"] .wr-tool-btn.danger`).click();
      await waitFor("the section gone", () => {
        const confirm = document.querySelector(".wr-confirm .wr-danger-btn");
        if (confirm) confirm.click();
        return !document.querySelector(`[data-section="${added}"]`);
      });
    }
  } catch (err) {
    report.error = String(err && err.message) + " " + String(err && err.stack);
  }
  await post("/report", report);
}

main();
