// What the test build's pages share: waiting for something on the page, the
// test's orders from the data folder, and the report server they post to.
import { netFetch } from "../../../web/ai/call.js";
import { createRoot, flushSync } from "../../../web/foundation/react.js";
import { beforeFirstRender } from "../../../web/app/start.js";
import { setLang } from "../../../web/foundation/lang.js";
import { chooseStorage, shellBridge } from "../../../web/storage/store.js";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Waits until `fn()` gives something; past `timeout` fails with `says()` (the page's text) in the message. */
export async function waitFor(what, fn, timeout = 20000, says = () => document.body.innerText.slice(0, 2000)) {
  const end = Date.now() + timeout;
  for (;;) {
    const got = fn();
    if (got) return got;
    if (Date.now() > end) throw new Error("timed out waiting for " + what + "; the page says: " + says());
    await sleep(50);
  }
}

/** An error as the report gives it: WebKit's stack names the frames only, so the message goes first. */
export const errorText = (err) => String(err) + (err && err.stack ? "\n" + err.stack : "");

/** The test's orders, written into the data folder as shell-test.json. */
export async function readOrders(bridge) {
  return JSON.parse(await bridge.fs.readTextFile((await bridge.path.appDataDir()) + "/shell-test.json"));
}

/** Posts `body` as JSON to the test's report server at `path`; resolves to the answer's text. */
export const poster = (orders) => async (path, body) => {
  // the shell's HTTP service itself: a bench page hides the bridge from the
  // page's modules while the application chooses its store
  const http = window.__PENMOOR__ && window.__PENMOOR__.http;
  const send = http && typeof http.fetch === "function" ? http.fetch : netFetch;
  return (await send(`https://127.0.0.1:${orders.port}` + path, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) })).text();
};

/**
 * A bench page's first report, { started: what }: its script runs. It ends
 * the first script's watch for errors (page-start.js); the bench gives the
 * page a minute to say it.
 */
export async function pageStarted(post, what = true) {
  if (window.__pageStart) window.__pageStart.started();
  await post("/report", { started: what });
}

/**
 * The test's orders, kept in the session under `key` for a page that reloads
 * after its data folder (the orders' file with it) was replaced.
 */
export async function readOrdersKept(bridge, key) {
  const kept = JSON.parse(sessionStorage.getItem(key) || "null");
  if (kept) return kept;
  const orders = await readOrders(bridge);
  sessionStorage.setItem(key, JSON.stringify(orders));
  return orders;
}

/** Asks the test for a picture named `name` once the window has painted what the page just drew. */
export const shooter = (post) => async (name) => {
  await painted();
  await post("/shot", { name });
};

/** Resolves once the window has painted what the page just drew. */
export const painted = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 400))));

/** What a promise came to, without throwing: { ok, value } or { ok: false, error }. */
export async function settle(promise) {
  try {
    return { ok: true, value: await promise };
  } catch (e) {
    return { ok: false, error: String(e && e.message ? e.message : e) };
  }
}

/** The element's place in the window's content, in CSS pixels. */
export const placeOf = (el) => {
  const r = el.getBoundingClientRect();
  return { left: Math.round(r.left), top: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height), innerHeight: window.innerHeight };
};

/** A page that asks the test for a person's keys (or a look at the screen) once it has painted: ask(name, more). */
export const asker = (post) => async (name, more = {}) => {
  await painted();
  await post("/shot", { name, ...more });
};

/**
 * The settings of a person who has used the program before, in English, with
 * Write mode open (and `more` local settings), and the store chosen: what a
 * Write page does before the application starts.
 */
export function asReturningWriter(more = {}) {
  localStorage.setItem("pm:ui-lang", "en");
  localStorage.setItem("pm:app-mode", "write");
  localStorage.setItem("pm:seen-version", "0.4.1");
  for (const [key, value] of Object.entries(more)) localStorage.setItem(key, value);
  sessionStorage.setItem("pm:welcome-seen", "1");
  setLang("en");
  chooseStorage();
}

/** A returning writer whose collaborators act only when asked, with the application's start-up done, ready to draw. */
export async function startAsWriter() {
  asReturningWriter({ "pm:autonomy": "off" });
  await beforeFirstRender();
}

/** What a page's run starts with: the bridge, the test's orders, posting to its report server and asking it for keys. */
export async function pageRun() {
  const bridge = shellBridge();
  const orders = await readOrders(bridge);
  const post = poster(orders);
  return { bridge, orders, post, ask: asker(post) };
}

/** Draws `element` into the page's #root at once (not on a later frame); gives the root, to draw into again. */
export function drawn(element) {
  const root = createRoot(document.getElementById("root"));
  flushSync(() => root.render(element));
  return root;
}
