// Day and night, and motion. The page follows the computer's light or dark
// appearance unless the person flips the day/night switch, which holds for
// this run only (session storage). Motion is cut when the system asks for
// reduced motion, and view transitions never hold a change back for long.
import { flushSync } from "./react.js";
import { IS_MAC } from "./lang.js";

/** Session-storage key of this run's day/night override ("light" or "dark"). */
export const THEME_KEY = "pm:theme";

/** Functions told of every theme change, with the new theme. */
export const themeListeners = new Set();

/** Note ids added a moment ago, so that their marks are drawn on (Read mode). */
export const FRESH_ANN = new Set();

/** True when the system asks for reduced motion; read once by `settleReducedMotion`. */
export let REDUCED_MOTION = false;

/** How long the cross-fade class stays after the last switch, and the longest a transition may hold a change. */
export const THEME_FADE_MS = 520;
export const VIEW_TRANSITION_LIMIT_MS = 400;
/** How long a send button keeps its `launch` class. */
export const LAUNCH_MS = 600;

const DARK_QUERY = "(prefers-color-scheme: dark)";
const REDUCED_QUERY = "(prefers-reduced-motion: reduce)";

let override = null;
let fadeTimer = 0;
let stopFollowing = null;

const validTheme = (v) => (v === "light" || v === "dark" ? v : null);

function rootElement() {
  return typeof document !== "undefined" ? document.documentElement : null;
}

function media(query) {
  try {
    return typeof matchMedia === "function" ? matchMedia(query) : null;
  } catch {
    return null;
  }
}

function session() {
  try {
    return typeof sessionStorage !== "undefined" ? sessionStorage : null;
  } catch {
    return null;
  }
}

/** The theme to show: the run's override, else the system's appearance, else "light". */
export function currentTheme() {
  if (override) return override;
  const mq = media(DARK_QUERY);
  return mq && mq.matches ? "dark" : "light";
}

/** Puts the current theme on the root element and tells every listener. */
export function applyTheme() {
  const theme = currentTheme();
  const root = rootElement();
  if (root) root.setAttribute("data-theme", theme);
  for (const fn of [...themeListeners]) {
    try {
      fn(theme);
    } catch {
      // one broken listener does not keep the others in the old theme
    }
  }
  return theme;
}

/**
 * The day/night switch: sets the override for this run and applies it. Without
 * `instant` every colour cross-fades; with it (a view transition animates the
 * change) the theme is applied at once.
 */
export function setThemeOverride(theme, instant = false) {
  const next = validTheme(theme);
  if (!next) return currentTheme();
  override = next;
  try {
    session()?.setItem(THEME_KEY, next);
  } catch {
    // refused session storage: the override lives in memory for the run
  }
  const root = rootElement();
  if (!instant && root) {
    root.classList.add("theme-fading");
    clearTimeout(fadeTimer);
    fadeTimer = setTimeout(() => root.classList.remove("theme-fading"), THEME_FADE_MS);
  }
  return applyTheme();
}

/**
 * Start of the run: reads the override, applies the theme, then follows the
 * system appearance (while there is no override) and `pm:theme` changes made
 * by other pages of this origin. Returns a function that stops following.
 */
export function startTheme() {
  if (stopFollowing) stopFollowing();
  override = null;
  try {
    override = validTheme(session()?.getItem(THEME_KEY));
  } catch {
    override = null;
  }
  applyTheme();

  const mq = media(DARK_QUERY);
  const onSystem = () => {
    if (!override) applyTheme();
  };
  if (mq) {
    if (typeof mq.addEventListener === "function") mq.addEventListener("change", onSystem);
    else if (typeof mq.addListener === "function") mq.addListener(onSystem);
  }
  const onStorage = (ev) => {
    if (!ev || ev.key !== THEME_KEY) return;
    override = validTheme(ev.newValue);
    applyTheme();
  };
  const win = typeof window !== "undefined" ? window : null;
  if (win) win.addEventListener("storage", onStorage);

  stopFollowing = () => {
    if (mq) {
      if (typeof mq.removeEventListener === "function") mq.removeEventListener("change", onSystem);
      else if (typeof mq.removeListener === "function") mq.removeListener(onSystem);
    }
    if (win) win.removeEventListener("storage", onStorage);
    stopFollowing = null;
  };
  return stopFollowing;
}

/** Reads the system's reduced-motion wish once, at start. */
export function settleReducedMotion() {
  const mq = media(REDUCED_QUERY);
  REDUCED_MOTION = !!(mq && mq.matches);
  return REDUCED_MOTION;
}

/** Thin scroll bars and other non-Mac touches hang off `pm-not-mac` on the root element. */
export function applyPlatformClass(isMac = IS_MAC) {
  const root = rootElement();
  if (root) root.classList.toggle("pm-not-mac", !isMac);
}

/** Whether view transitions would run now (the root view asks before naming its stage). */
export function viewTransitionsAvailable() {
  return !REDUCED_MOTION && typeof document !== "undefined" && typeof document.startViewTransition === "function";
}

/**
 * Runs the state change `update` inside a view transition whose look is the
 * root class `kind` ("vt-mode", "vt-theme"). `afterFlush` runs once the new
 * state is drawn, `cleanup` once it is all over. Without view transitions,
 * under reduced motion or in a hidden page the change is applied directly.
 */
export function withViewTransition(kind, update, afterFlush, cleanup) {
  const finish = () => {
    if (cleanup) cleanup();
  };
  const doc = typeof document !== "undefined" ? document : null;
  if (REDUCED_MOTION || !doc || typeof doc.startViewTransition !== "function" || doc.hidden) {
    update();
    finish();
    return;
  }
  const root = doc.documentElement;
  root.classList.add(kind);

  let changed = false;
  let ended = false;
  let transition = null;
  let timer = 0;
  const change = () => {
    if (changed) return;
    changed = true;
    flushSync(() => update());
    if (afterFlush) afterFlush();
  };
  const end = () => {
    if (ended) return;
    ended = true;
    clearTimeout(timer);
    root.classList.remove(kind);
    finish();
  };

  // An animation never holds a change back longer than the limit.
  timer = setTimeout(() => {
    if (changed) return;
    try {
      transition?.skipTransition?.();
    } catch {
      // already over
    }
    change();
    end();
  }, VIEW_TRANSITION_LIMIT_MS);

  try {
    transition = doc.startViewTransition(change);
  } catch {
    change();
    end();
    return;
  }
  const ignore = () => {};
  transition.ready?.catch?.(ignore);
  transition.updateCallbackDone?.catch?.(ignore);
  if (transition.finished && typeof transition.finished.then === "function") transition.finished.then(end, end);
  else end();
}

/**
 * The send buttons' take-off: a click on any enabled send button (caught for
 * the whole document before other handlers) restarts its `launch` class for
 * 600 ms. Returns a function that removes the listener.
 */
export function installSendLaunch(doc = typeof document !== "undefined" ? document : null) {
  if (!doc) return () => {};
  const timers = new WeakMap();
  const onClick = (ev) => {
    const target = ev.target;
    const btn = target && typeof target.closest === "function" ? target.closest(".pm-send-btn") : null;
    if (!btn || btn.disabled) return;
    btn.classList.remove("launch");
    void btn.offsetWidth; // a fresh start when it is already flying
    btn.classList.add("launch");
    clearTimeout(timers.get(btn));
    timers.set(
      btn,
      setTimeout(() => btn.classList.remove("launch"), LAUNCH_MS),
    );
  };
  doc.addEventListener("click", onClick, true);
  return () => doc.removeEventListener("click", onClick, true);
}
