// What the page has not written yet when the program is about to end. Saves
// wait in the store's queues, in work that makes a long record's text before
// it is queued, and behind timers that gather several changes into one write.
// Each module that keeps such work registers how to finish it now
// (`finishBeforeQuit`); `writePendingSaves` runs them all and waits until the
// store has nothing left on its way.
import { storeSettled } from "./store.js";

const finishers = new Set();

/**
 * `finish()` starts what its module has waiting (a timer's save, made now)
 * and may return a promise of it. Gives the function that takes it back.
 */
export function finishBeforeQuit(finish) {
  const own = { finish };
  finishers.add(own);
  return () => {
    finishers.delete(own);
  };
}

// A finisher's work may queue more (a save that starts another's write): a few rounds take that in.
const ROUNDS = 3;

/**
 * Finishes every waiting save and resolves once the store has written them
 * (failed writes count as ended: there is nothing more to wait for).
 */
export async function writePendingSaves() {
  for (let round = 0; round < ROUNDS; round++) {
    await Promise.allSettled([...finishers].map(async ({ finish }) => finish()));
    await storeSettled();
  }
}
