// The time source of the AI layer: the no-progress limit of a call and the
// usage book's delayed save read the time and set their timers through this
// one object, so that tests can drive minutes of waiting in an instant.
import { settableClock } from "../foundation/clock.js";

const [clock, setClock] = settableClock();

/** The clock in use; its methods are looked up at every use. */
export const aiClock = clock;

/** Puts `clock` (any of the five methods) in place; returns the function that puts the real one back. */
export function setAiClock(other) {
  return setClock(other);
}
