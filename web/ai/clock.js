// The time source of the AI layer: the no-progress limit of a call and the
// usage book's delayed save read the time and set their timers through this
// one object, so that tests can drive minutes of waiting in an instant.

const realClock = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (id) => clearTimeout(id),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (id) => clearInterval(id),
};

/** The clock in use; its methods are looked up at every use. */
export const aiClock = { ...realClock };

/** Puts `clock` (any of the five methods) in place; returns the function that puts the real one back. */
export function setAiClock(clock) {
  Object.assign(aiClock, realClock, clock);
  return () => Object.assign(aiClock, realClock);
}
