// Typing fast in Settings inside the real desktop program (the test build
// shows this as settings-typing.html): the application's root as it starts,
// Write mode open behind the drawer, and a person typing at 20 ms a key into a
// collaborator's name, key and personality, clicking straight into the next
// field after each (the test types with xdotool).
// The page is made slow, as a loaded machine makes it, so that keys queue up
// and a click overtakes them, and slow to follow the pointer, so that a click
// arrives after the first keys typed after it. It reports what the fields and the settings hold
// afterwards, and how many keys arrived after a click made after them.
import { shellBridge } from "../../../web/storage/store.js";
import { startApp } from "../../../web/app/start.js";
import { keyWritesSettled } from "../../../web/storage/credentials.js";
import { loadCollaborators } from "../../../web/ai/providers.js";
import { waitFor, readOrders, poster, painted, sleep, placeOf, asReturningWriter } from "./page-kit.js";

async function main() {
  const bridge = shellBridge();
  const orders = await readOrders(bridge);
  const post = poster(orders);
  const report = {};
  // keys that arrive after a press of the mouse made after them
  let press = 0;
  report.lateKeys = 0;
  window.addEventListener("mousedown", (ev) => (press = ev.timeStamp), true);
  window.addEventListener("keydown", (ev) => ev.timeStamp < press && report.lateKeys++, true);
  // the order events arrived in, printed by the test when a field is wrong
  report.log = [];
  const t0 = performance.now();
  const tag = (el) => (el ? el.tagName + "." + String(el.className).slice(0, 20) : "-");
  for (const type of ["keydown", "mousedown", "mouseup", "focusin", "mousemove"]) window.addEventListener(type, (ev) => report.log.length < 400 && report.log.push([type, ev.key || "", Math.round(ev.timeStamp), Math.round(performance.now() - t0), tag(ev.target), tag(document.activeElement)].join(" ")), true);
  try {
    asReturningWriter();
    await startApp(document.getElementById("root"));
    (await waitFor("the template picker", () => document.querySelector('[data-template="blank"]'))).click();
    await waitFor("the section", () => document.querySelector(".wr-box"));
    document.querySelector(".settings-btn").click();
    const card = await waitFor("an open card", () => document.querySelector(".st-card.st-open"));
    const field = (sel) => card.querySelector(sel);
    card.scrollIntoView({ block: "nearest" });
    // the drawer slides in: its fields are measured once it stands still, inside the window
    let last = "";
    await waitFor("the drawer to settle", () => {
      const at = placeOf(card);
      const now = JSON.stringify(at);
      const still = now === last && at.left + at.width <= window.innerWidth;
      last = now;
      return still;
    });
    const steps = [];
    for (const [sel, text] of orders.typing) steps.push({ click: placeOf(field(sel)) }, { type: text });
    // the last field is left by a click into the first one
    steps.push({ click: placeOf(field(orders.typing[0][0])) });
    // A page as slow as a loaded machine makes it (25 ms a key), so that keys
    // queue up behind it and a click arrives before the last of them.
    window.addEventListener("input", () => {
      const end = performance.now() + 25;
      while (performance.now() < end);
    });
    // A pointer slow to follow (80 ms a move), so that a click can also
    // arrive after the first keys typed after it.
    window.addEventListener("mousemove", () => {
      const end = performance.now() + 80;
      while (performance.now() < end);
    });
    await painted();
    await post("/shot", { name: "typing", steps });
    // Keys queued behind the slow page still arrive for a while on a loaded
    // machine: wait until every field holds what was typed into it (a key that
    // went astray never lets that happen), then report what the fields hold.
    const typed = () => orders.typing.every(([sel, text]) => field(sel).value === text);
    for (const until = performance.now() + 30000; !typed() && performance.now() < until; ) await sleep(100);
    await sleep(500);
    await keyWritesSettled();
    report.fields = Object.fromEntries(orders.typing.map(([sel]) => [sel, field(sel).value]));
    const stored = loadCollaborators()[0];
    report.stored = { ".st-name": stored.name, ".st-key": stored.apiKey, ".st-persona": stored.persona };
  } catch (err) {
    report.error = String(err && err.message) + " " + String(err && err.stack);
  }
  await post("/report", report);
}

main();
