// What the test build's pages share: waiting for something on the page, the
// test's orders from the data folder, and the report server they post to.
import { netFetch } from "../../../web/ai/call.js";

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

/** The test's orders, written into the data folder as shell-test.json. */
export async function readOrders(bridge) {
  return JSON.parse(await bridge.fs.readTextFile((await bridge.path.appDataDir()) + "/shell-test.json"));
}

/** Posts `body` as JSON to the test's report server at `path`; resolves to the answer's text. */
export const poster = (orders) => async (path, body) =>
  (await netFetch(`https://127.0.0.1:${orders.port}` + path, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) })).text();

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
