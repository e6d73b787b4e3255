// What belongs to the page rather than to one opening of the knowledge-base
// panel: the running add and the questions (the history, the one on its way,
// the box's text). The panel is made afresh at every opening; an add or a
// question it started goes on when it is closed, and a panel opened later
// shows where they stand.

/** A small observable record: `get()`, `set(patch)`, `subscribe(fn)` → unsubscribe. */
export function makeState(initial) {
  let value = { ...initial };
  const listeners = new Set();
  return {
    get: () => value,
    set(patch) {
      value = { ...value, ...(typeof patch === "function" ? patch(value) : patch) };
      for (const fn of [...listeners]) fn(value);
    },
    subscribe(fn) {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
  };
}
