// Several parts of Read mode may draw into one place of the view (the dialogs
// above the reading, the buttons of a note card). `joinSlot` lets each add
// its own piece under a name of its own; the place then draws every piece, in
// the order they were first added. A piece some part set straight into
// `rc.slots` before is kept as the first.
import { e, Fragment } from "../foundation/react.js";

export function joinSlot(rc, name, key, draw) {
  const all = rc.slotParts || (rc.slotParts = {});
  const parts = all[name] || (all[name] = new Map());
  const current = rc.slots[name];
  if (current && !current.joined) parts.set("(set)", current);
  parts.set(key, draw);
  if (current && current.joined) return;
  const joined = (...args) => [...parts.entries()].map(([k, fn]) => e(Fragment, { key: k }, fn(...args)));
  joined.joined = true;
  rc.slots[name] = joined;
}
