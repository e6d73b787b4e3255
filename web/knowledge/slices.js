// Long work in slices, so the page keeps drawing: a slicer says when the
// current slice has run its time and lets the page have a turn.

import { yieldToPage, makeSlicer } from "../foundation/page-turn.js";

export { yieldToPage, makeSlicer };

/** Runs a generator to its end at once and gives its return value. */
export function drain(gen) {
  for (;;) {
    const step = gen.next();
    if (step.done) return step.value;
  }
}

/** Runs a generator to its end, letting `pause` give the page a turn at each of its yields. */
export async function drainSliced(gen, pause) {
  for (;;) {
    const step = gen.next();
    if (step.done) return step.value;
    if (pause) await pause();
  }
}
