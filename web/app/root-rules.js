// The root view's rules that need no screen: which mode shows at start, which
// side a new mode comes from, what a request to open the knowledge base means,
// how far the day/night circle spreads, and whether release notes show.

/** The modes in mode-bar order, left to right. */
export const MODES = ["write", "read", "think"];

/** Local-storage key of the mode showing (written without the settings event). */
export const MODE_KEY = "pm:app-mode";
/** Session-storage key set once the first-run guide was closed in this run. */
export const WELCOME_SEEN_KEY = "pm:welcome-seen";
/** Local-storage key of the last application version that was opened. */
export const SEEN_VERSION_KEY = "pm:seen-version";

/** The mode to show at start: the stored one when it is a mode, else Write (also when storage cannot be read). */
export function startMode(ls) {
  try {
    const stored = ls ? ls.getItem(MODE_KEY) : null;
    return MODES.includes(stored) ? stored : "write";
  } catch {
    return "write";
  }
}

/** "1" when `next` lies to the right of `current` in the mode bar, else "-1": the side the new screen comes from. */
export function modeDirection(current, next) {
  return MODES.indexOf(next) > MODES.indexOf(current) ? "1" : "-1";
}

/**
 * A "pm-open-kb" detail made concrete: a record gives its `tab` ("all" when
 * missing), `open` and `words`; anything else is the tab itself ("all" when
 * empty). `n` grows with every opening, so each opening starts the panel afresh.
 */
export function kbRequest(detail, lastN = 0, now = Date.now()) {
  const n = Math.max(now, lastN + 1);
  if (detail && typeof detail === "object") {
    return { tab: detail.tab || "all", open: detail.open ?? null, words: detail.words ?? null, n };
  }
  return { tab: detail ? String(detail) : "all", open: null, words: null, n };
}

/** The radius from (x, y) to the window's farthest corner. */
export function revealRadius(x, y, width, height) {
  return Math.sqrt(Math.max(x, width - x) ** 2 + Math.max(y, height - y) ** 2);
}

/**
 * What the release-notes check does at start: `record` the version when it
 * differs from the one last seen, and `show` its notes when the start is an
 * upgrade (newer than the version last seen; with none seen, an installation
 * that already has a key) and the notes have an entry for it.
 */
export function releaseNotesPlan({ version, seen, anyKey, isNewerVersion, notes }) {
  if (!version || version === seen) return { record: false, show: false };
  const upgrade = seen ? !!isNewerVersion(version, seen) : !!anyKey;
  const hasNotes = Array.isArray(notes) && notes.some((n) => n && n.version === version);
  return { record: true, show: upgrade && hasNotes };
}

/**
 * The mode screen among the root element's children: the first that is not
 * the mode bar or the notice strip and whose class names no overlay or panel.
 */
export function findStage(rootEl) {
  if (!rootEl) return null;
  for (const child of rootEl.children) {
    const cls = typeof child.className === "string" ? child.className : child.getAttribute("class") || "";
    const names = cls.split(/\s+/);
    if (names.includes("mode-switch") || names.includes("update-bar")) continue;
    if (/overlay|panel/.test(cls)) continue;
    return child;
  }
  return null;
}
