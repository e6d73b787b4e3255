// A menu from the keyboard inside the real desktop program (the test build
// shows this as menu-keys.html): Write mode on a blank document, and the keys
// and clicks a person gives "Document ▾", sent by the test with xdotool when
// the page asks. Opened by Enter and by a click, Down, Down: the item the keys
// are on is drawn shaded, and Enter runs it; after the template picker
// closes, the button shows its focus ring; its hover text in Chinese.
import { e } from "../../../web/foundation/react.js";
import { RootApp, switchLang } from "../../../web/app/root.js";
import { pageRun, waitFor, painted, placeOf, startAsWriter, drawn } from "./page-kit.js";

// The menu as drawn: which item has the focus, which are shaded (a background
// of their own), and the shade against the menu's own background.
async function menuState() {
  const items = [...document.querySelectorAll(".pm-menu-item")];
  await Promise.all(items.flatMap((el) => el.getAnimations()).map((a) => a.finished.catch(() => {})));
  const menu = document.querySelector(".pm-menu");
  const bare = menu ? getComputedStyle(menu).backgroundColor : "";
  const title = (el) => el.querySelector(".pm-menu-item-title").textContent;
  const focused = document.activeElement && document.activeElement.closest(".pm-menu-item");
  return {
    open: !!menu,
    focused: focused ? title(focused) : null,
    shaded: items.filter((el) => !["rgba(0, 0, 0, 0)", bare].includes(getComputedStyle(el).backgroundColor)).map(title),
  };
}

// A place a little larger than the element, so that a ring drawn around it is inside.
const around = (el, by) => {
  const at = placeOf(el);
  return { ...at, left: at.left - by, top: at.top - by, width: at.width + 2 * by, height: at.height + 2 * by };
};

async function main() {
  const { post, ask } = await pageRun();
  const report = {};
  try {
    await startAsWriter();
    drawn(e(RootApp));
    // the person's first click: a template
    await ask("click", { at: placeOf(await waitFor("the template picker", () => document.querySelector('[data-template="blank"]'))) });
    const button = () => document.querySelector(".wr-doc-menu");
    await waitFor("the Document menu", button);
    await waitFor("the section", () => document.querySelector(".wr-box"));
    await painted();

    // Tab to the button, Enter: the first item has the keys at once; Down, Down.
    document.querySelector(".wr-find-btn").focus();
    await ask("keys", { keys: ["Tab"] });
    report.tabbedTo = document.activeElement === button();
    await ask("keys", { keys: ["Return", "Down", "Down"] });
    report.byEnter = await menuState();
    await ask("look", { look: "menu-by-enter", at: placeOf(document.querySelector(".pm-menu")) });
    await ask("save-dialog", { keys: ["Return"] });
    await waitFor("the menu closed", () => !document.querySelector(".pm-menu"));

    // Enter again on the button the focus came back to, Down: "New document",
    // and Enter; Escape closes the picker, which gives the focus back to the button.
    report.backOnButton = document.activeElement === button();
    await ask("keys", { keys: ["Return", "Down"] });
    report.second = await menuState();
    await ask("keys", { keys: ["Return"] });
    report.picker = await waitFor("the template picker", () => document.querySelector(".wr-picker"), 5000).then(() => true, () => false);
    await ask("keys", { keys: ["Escape"] });
    await waitFor("the picker closed", () => !document.querySelector(".wr-picker") && !document.querySelector(".pm-menu"));
    await waitFor("the focus on the menu's button", () => document.activeElement === button(), 5000).catch(() => {});
    await painted();
    const ring = getComputedStyle(button());
    report.afterPicker = {
      focused: document.activeElement === button(),
      outline: ring.outlineStyle + " " + ring.outlineWidth,
    };
    await ask("look", { look: "ring-after-picker", at: around(button(), 6) });

    // The picker again, closed by Enter on its ✕ (the focus is on it when it opens).
    await ask("keys", { keys: ["Return", "Down", "Return"] });
    await waitFor("the template picker", () => document.querySelector(".wr-picker"));
    report.closeHasFocus = !!document.activeElement && document.activeElement.classList.contains("wr-picker-close");
    await ask("keys", { keys: ["Return"] });
    await waitFor("the picker closed", () => !document.querySelector(".wr-picker"));
    await waitFor("the focus on the menu's button", () => document.activeElement === button(), 5000).catch(() => {});
    await painted();
    const ring2 = getComputedStyle(button());
    report.afterClose = { focused: document.activeElement === button(), outline: ring2.outlineStyle + " " + ring2.outlineWidth };
    await ask("look", { look: "ring-after-picker-close", at: around(button(), 6) });

    // By a click, the pointer then left on the button: Down, Down, and Enter.
    await ask("click", { at: placeOf(button()) });
    await waitFor("the menu open", () => document.querySelector(".pm-menu"));
    report.byClickTitle = button().getAttribute("title");
    await ask("look", { look: "menu-by-click-pointer-resting", at: around(document.querySelector(".pm-menu-wrap"), 0), hover: 1500 });
    await ask("keys", { keys: ["Down", "Down"] });
    report.byClick = await menuState();
    await ask("look", { look: "menu-by-click", at: placeOf(document.querySelector(".pm-menu")) });
    await ask("keys", { keys: ["Return"] });
    report.pickerByClick = await waitFor("the template picker", () => document.querySelector(".wr-picker"), 5000).then(() => true, () => false);
    await ask("keys", { keys: ["Escape"] });
    await waitFor("the picker and the menu closed", () => !document.querySelector(".wr-picker") && !document.querySelector(".pm-menu"));

    // In Chinese, the pointer resting on the closed menu's button: its hover
    // text on one line.
    switchLang("zh");
    await waitFor("the menu in Chinese", () => button().textContent.includes("文档"));
    await ask("hover", { at: placeOf(button()), look: "tip-zh" });
    const tip = getComputedStyle(button(), "::after");
    report.tipZh = { text: tip.content, lines: Math.round(parseFloat(tip.height) / parseFloat(tip.lineHeight)) };

    // A hover text the desktop program draws itself ("目录", the contents
    // column's switch): the test measures its window.
    await ask("hover", { at: placeOf(document.querySelector(".wr-toggle")), look: "native-tip-zh", native: true });
  } catch (err) {
    report.error = String(err && err.message) + " " + String(err && err.stack);
  }
  await post("/report", report);
}

main();
