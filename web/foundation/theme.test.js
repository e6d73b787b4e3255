import { test, before, after, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import * as theme from "./theme.js";

const { currentTheme, applyTheme, setThemeOverride, startTheme, themeListeners, withViewTransition, settleReducedMotion, installSendLaunch } = theme;

// A small stand-in for the parts of the page the theme touches.
function classList() {
  const s = new Set();
  return {
    add: (c) => s.add(c),
    remove: (c) => s.delete(c),
    contains: (c) => s.has(c),
    toggle: (c, on) => (on ? s.add(c) : s.delete(c)),
    set: s,
  };
}

function mediaQuery(matches) {
  const listeners = new Set();
  return {
    matches,
    addEventListener: (_, fn) => listeners.add(fn),
    removeEventListener: (_, fn) => listeners.delete(fn),
    set(v) {
      this.matches = v;
      for (const fn of listeners) fn({ matches: v });
    },
  };
}

let env;
function install({ dark = false, reduced = false, session = {}, sessionRefuses = false, viewTransitions = false, hidden = false } = {}) {
  const root = { attrs: {}, classList: classList(), setAttribute(k, v) { this.attrs[k] = v; } };
  const queries = { "(prefers-color-scheme: dark)": mediaQuery(dark), "(prefers-reduced-motion: reduce)": mediaQuery(reduced) };
  const store = new Map(Object.entries(session));
  const winListeners = new Map();
  const doc = {
    documentElement: root,
    hidden,
    transitions: [],
  };
  if (viewTransitions) {
    doc.startViewTransition = (cb) => {
      let finish, fail;
      const t = {
        cb,
        finished: new Promise((ok, no) => { finish = ok; fail = no; }),
        ready: Promise.resolve(),
        updateCallbackDone: Promise.resolve(),
        skipped: false,
        skipTransition() { this.skipped = true; },
        finish: () => finish(),
        fail: () => fail(new Error("aborted")),
      };
      doc.transitions.push(t);
      return t;
    };
  }
  globalThis.document = doc;
  globalThis.matchMedia = (q) => queries[q];
  globalThis.sessionStorage = {
    getItem: (k) => (store.has(k) ? store.get(k) : null),
    setItem: (k, v) => {
      if (sessionRefuses) throw new Error("refused");
      store.set(k, String(v));
    },
  };
  globalThis.window = {
    addEventListener: (t, fn) => winListeners.set(fn, t),
    removeEventListener: (t, fn) => winListeners.delete(fn),
    dispatch(type, ev) {
      for (const [fn, t] of winListeners) if (t === type) fn(ev);
    },
  };
  env = { root, queries, store, doc };
  return env;
}

let stop;
// One mocked clock for the whole file: the module keeps its cross-fade timer between tests.
before(() => mock.timers.enable({ apis: ["setTimeout"] }));
after(() => mock.timers.reset());
afterEach(() => {
  stop?.();
  stop = null;
  themeListeners.clear();
  mock.timers.tick(10_000); // let every pending timer of the test run out
  for (const k of ["document", "matchMedia", "sessionStorage", "window"]) delete globalThis[k];
});

test("the theme follows the system until the switch overrides it for the run", () => {
  install({ dark: true });
  stop = startTheme();
  assert.equal(env.root.attrs["data-theme"], "dark");

  const heard = [];
  themeListeners.add((t) => heard.push(t));
  env.queries["(prefers-color-scheme: dark)"].set(false);
  assert.equal(env.root.attrs["data-theme"], "light");

  setThemeOverride("dark");
  assert.equal(env.store.get("pm:theme"), "dark");
  env.queries["(prefers-color-scheme: dark)"].set(false); // the system no longer decides
  assert.equal(currentTheme(), "dark");
  assert.deepEqual(heard, ["light", "dark"]);
});

test("a start reads only a valid override from session storage", () => {
  for (const [stored, system, want] of [
    ["light", true, "light"],
    ["dark", false, "dark"],
    ["sepia", true, "dark"],
    [null, false, "light"],
  ]) {
    install({ dark: system, session: stored ? { "pm:theme": stored } : {} });
    stop = startTheme();
    assert.equal(env.root.attrs["data-theme"], want, `${stored} over ${system}`);
    stop();
  }
});

test("another page's pm:theme change becomes the override, anything else drops it", () => {
  install({ dark: false });
  stop = startTheme();
  window.dispatch("storage", { key: "pm:theme", newValue: "dark" });
  assert.equal(env.root.attrs["data-theme"], "dark");
  window.dispatch("storage", { key: "pm:other", newValue: "light" });
  assert.equal(env.root.attrs["data-theme"], "dark");
  window.dispatch("storage", { key: "pm:theme", newValue: "blue" });
  assert.equal(env.root.attrs["data-theme"], "light");
  env.queries["(prefers-color-scheme: dark)"].set(true);
  assert.equal(env.root.attrs["data-theme"], "dark", "the system decides again");
});

test("without a preference query the page is light; a refused session keeps the override in memory", () => {
  install({ sessionRefuses: true });
  globalThis.matchMedia = undefined;
  stop = startTheme();
  assert.equal(env.root.attrs["data-theme"], "light");
  setThemeOverride("dark", true);
  assert.equal(env.root.attrs["data-theme"], "dark");
  assert.equal(env.store.size, 0);
});

test("the cross-fade class stays until 520 ms after the last of two quick switches; instant switches add none", () => {
  install();
  stop = startTheme();
  setThemeOverride("dark");
  assert.ok(env.root.classList.contains("theme-fading"));
  mock.timers.tick(300);
  setThemeOverride("light");
  mock.timers.tick(500);
  assert.ok(env.root.classList.contains("theme-fading"), "still on 500 ms after the second switch");
  mock.timers.tick(20);
  assert.ok(!env.root.classList.contains("theme-fading"));
  setThemeOverride("dark", true);
  assert.ok(!env.root.classList.contains("theme-fading"));
});

test("withViewTransition applies directly without view transitions, in a hidden page and under reduced motion", () => {
  for (const opts of [{}, { viewTransitions: true, hidden: true }, { viewTransitions: true, reduced: true }]) {
    install(opts);
    settleReducedMotion();
    const order = [];
    withViewTransition("vt-mode", () => order.push("update"), () => order.push("after"), () => order.push("cleanup"));
    assert.deepEqual(order, ["update", "cleanup"], JSON.stringify(opts));
    assert.ok(!env.root.classList.contains("vt-mode"));
    assert.equal(env.doc.transitions.length, 0);
  }
});

test("withViewTransition: the change runs once, the end once, and the class goes when it is over", async () => {
  install({ viewTransitions: true });
  settleReducedMotion();
  const order = [];
  withViewTransition("vt-theme", () => order.push("update"), () => order.push("after"), () => order.push("cleanup"));
  assert.ok(env.root.classList.contains("vt-theme"));
  const t = env.doc.transitions[0];
  t.cb();
  t.cb();
  assert.deepEqual(order, ["update", "after"]);
  mock.timers.tick(400); // the change was drawn: nothing is skipped
  assert.equal(t.skipped, false);
  t.finish();
  await t.finished;
  await null;
  assert.deepEqual(order, ["update", "after", "cleanup"]);
  assert.ok(!env.root.classList.contains("vt-theme"));
});

test("withViewTransition: a change not drawn within 400 ms is applied and the transition skipped", async () => {
  install({ viewTransitions: true });
  settleReducedMotion();
  const order = [];
  withViewTransition("vt-mode", () => order.push("update"), () => order.push("after"), () => order.push("cleanup"));
  const t = env.doc.transitions[0];
  mock.timers.tick(399);
  assert.deepEqual(order, []);
  mock.timers.tick(1);
  assert.deepEqual(order, ["update", "after", "cleanup"]);
  assert.ok(t.skipped);
  assert.ok(!env.root.classList.contains("vt-mode"));
  // the transition's own late callback and its failure change nothing more
  t.cb();
  t.fail();
  await t.finished.catch(() => {});
  await null;
  assert.deepEqual(order, ["update", "after", "cleanup"]);
});

test("withViewTransition: a transition that cannot start applies the change and ends at once", () => {
  install({ viewTransitions: true });
  settleReducedMotion();
  env.doc.startViewTransition = () => {
    throw new Error("InvalidStateError");
  };
  const order = [];
  withViewTransition("vt-mode", () => order.push("update"), () => order.push("after"), () => order.push("cleanup"));
  assert.deepEqual(order, ["update", "after", "cleanup"]);
  assert.ok(!env.root.classList.contains("vt-mode"));
});

test("send buttons take off on click for 600 ms, restarted by a second click; disabled ones do not", () => {
  const listeners = [];
  const doc = { addEventListener: (t, fn, capture) => listeners.push({ t, fn, capture }), removeEventListener() {} };
  const remove = installSendLaunch(doc);
  assert.equal(listeners[0].t, "click");
  assert.equal(listeners[0].capture, true);
  const btn = { disabled: false, classList: classList(), offsetWidth: 30 };
  const icon = { closest: (sel) => (sel === ".pm-send-btn" ? btn : null) };
  listeners[0].fn({ target: icon });
  assert.ok(btn.classList.contains("launch"));
  mock.timers.tick(400);
  listeners[0].fn({ target: icon });
  mock.timers.tick(400);
  assert.ok(btn.classList.contains("launch"), "the second click restarted the 600 ms");
  mock.timers.tick(200);
  assert.ok(!btn.classList.contains("launch"));
  const off = { disabled: true, classList: classList(), offsetWidth: 30 };
  listeners[0].fn({ target: { closest: () => off } });
  assert.ok(!off.classList.contains("launch"));
  remove();
});
