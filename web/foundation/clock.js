// A time source that tests can replace: the parts of the page that read the
// time or set timers by a rule (the AI calls' no-progress limit, the usage
// book's delayed save, the daily backup) each keep one such clock, so that a
// test can drive minutes or hours of waiting in an instant.

const realClock = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (id) => clearTimeout(id),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (id) => clearInterval(id),
};

/**
 * A clock on the real time, whose methods are looked up at every use, and the
 * function that puts another in its place (any of the five methods) and
 * returns the function that puts the real one back.
 */
export function settableClock() {
  const clock = { ...realClock };
  const set = (other) => {
    Object.assign(clock, realClock, other);
    return () => Object.assign(clock, realClock);
  };
  return [clock, set];
}
