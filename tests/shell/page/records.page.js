// Records that cannot be read, inside the real desktop program (the test build
// shows this as records.html): the page starts as the application does, with
// local storage that lost the collaborator list and two records the test made
// unreadable, then a person opens Settings and forgets one note of the AI's
// memory, a save of another record. The test checks the disk; the page reports
// what it showed and asks for screenshots (answered once they are taken).
import { e } from "../../../web/foundation/react.js";
import { setLang } from "../../../web/foundation/lang.js";
import { chooseStorage, shellBridge } from "../../../web/storage/store.js";
import { beforeFirstRender } from "../../../web/app/start.js";
import { RootApp } from "../../../web/app/root.js";
import { waitFor, readOrders, poster, drawn, errorText, shooter } from "./page-kit.js";


const text = (sel) => {
  const el = document.querySelector(sel);
  return el ? el.textContent : null;
};

async function main() {
  const bridge = shellBridge();
  const orders = await readOrders(bridge);
  const post = poster(orders);
  const shot = shooter(post);
  const report = {};
  try {
    // Local storage lost the list; the first-run guide and the release notes stay shut.
    for (const k of Object.keys(localStorage)) if (k.startsWith("pm:")) localStorage.removeItem(k);
    for (const [k, v] of Object.entries(orders.local)) localStorage.setItem(k, v);
    sessionStorage.setItem("pm:welcome-seen", "1");

    // The start, as the application's: store chosen, list restored (or not), first render.
    setLang("en");
    chooseStorage();
    await beforeFirstRender();
    drawn(e(RootApp));

    report.notice = (await waitFor("the notice", () => document.querySelector(".store-read-notice"))).textContent;
    report.listAfterStart = localStorage.getItem("pm:collaborators");
    await shot("records-shell-start");

    // Settings: the usage book says why it is empty; the memory is listed; one note is forgotten.
    document.querySelector(".settings-btn").click();
    report.usage = (await waitFor("the usage warning", () => document.querySelector(".st-usage-unread"))).textContent;
    await waitFor("the memory", () => document.querySelectorAll(".st-memory-note").length === 2);
    document.querySelector(".st-memory-note .st-forget").click();
    await waitFor("one note left", () => document.querySelectorAll(".st-memory-note").length === 1);
    report.memoryShown = [...document.querySelectorAll(".st-memory-text")].map((n) => n.textContent);
    report.noticeAfterSave = text(".store-read-notice");
    document.querySelector(".st-usage-unread").scrollIntoView({ block: "center" });
    await shot("records-shell-settings");
  } catch (err) {
    report.error = errorText(err);
  }
  await post("/report", report);
}

main();
