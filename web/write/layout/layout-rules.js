// The workspace's geometry as plain numbers: when the three columns show, where
// the dock may stand, where a panel opened from it goes, and where the
// formatting bar floats over a selection. No React, no DOM.

/** From this inner width the workspace has three columns. */
export const WIDE_MIN = 1180;
/** The mode bar's height above Write mode's sticky header. */
export const MODE_BAR_H = 44;
/** The header's height until it is first measured. */
export const DEFAULT_HEADER_H = 95;
/** The dock's size until it is measured. */
export const DOCK_DEFAULT = { width: 100, height: 52 };

const EDGE = 8;

export const isWide = (innerWidth) => innerWidth >= WIDE_MIN;

/** The dock kept at least 8 px inside a window of `win` { width, height }. */
export function clampDockPos(left, top, win, dock = DOCK_DEFAULT) {
  const maxLeft = Math.max(EDGE, win.width - dock.width - EDGE);
  const maxTop = Math.max(EDGE, win.height - dock.height - EDGE);
  return {
    left: Math.min(Math.max(left, EDGE), maxLeft),
    top: Math.min(Math.max(top, EDGE), maxTop),
  };
}

/** The dock's place: the stored position clamped, else 24 px in from the bottom-right corner. */
export function dockRect(stored, win, dock = DOCK_DEFAULT) {
  const pos = stored
    ? clampDockPos(stored.left, stored.top, win, dock)
    : { left: win.width - dock.width - 24, top: win.height - dock.height - 24 };
  return { ...pos, width: dock.width, height: dock.height };
}

/** A stored dock position (JSON of { left, top }), or null when absent or unreadable. */
export function parseDockPos(text) {
  try {
    const v = JSON.parse(text);
    return v && Number.isFinite(v.left) && Number.isFinite(v.top) ? { left: v.left, top: v.top } : null;
  } catch {
    return null;
  }
}

/**
 * Where a panel of `panelWidth` opened from the dock goes: right edges lined
 * up, kept 8 px inside the window. Near the top (dock top under 200) it opens
 * below the dock and is no taller than the room down to the window's bottom
 * less 8; otherwise it grows upward from 10 px above the dock, no taller than
 * the room up to the window's top less 8.
 */
export function panelAnchor(panelWidth, rect, win) {
  let left = rect.left + rect.width - panelWidth;
  if (left + panelWidth > win.width - EDGE) left = win.width - panelWidth - EDGE;
  if (left < EDGE) left = EDGE;
  if (rect.top < 200) {
    const top = rect.top + rect.height + 10;
    return { left, top, maxHeight: Math.max(0, win.height - top - EDGE) };
  }
  // Growing upward, it is likewise no taller than the room up to the window's top less 8.
  return { left, bottom: win.height - rect.top + 10, maxHeight: Math.max(0, rect.top - 10 - EDGE) };
}

/** A panel's width: at window widths of 520 or less, no wider than the window less 24. */
export function panelWidth(width, winWidth) {
  return winWidth <= 520 ? Math.min(width, winWidth - 24) : width;
}

export const SELBAR_W = 300;

/** The formatting bar's place over a selection's box, or null when there is nothing to float over. */
export function selectionBarPlace(rect, stickyTop, winWidth) {
  if (!rect || (!rect.width && !rect.height)) return null;
  const top = rect.top - 46 > stickyTop + 6 ? rect.top - 46 : rect.bottom + 8;
  const centre = rect.left + rect.width / 2;
  const left = Math.min(Math.max(centre - SELBAR_W / 2, EDGE), winWidth - SELBAR_W - EDGE);
  return { top, left };
}

/** A badge's count: "9+" above 9. */
export const badgeText = (n) => (n > 9 ? "9+" : String(n));
