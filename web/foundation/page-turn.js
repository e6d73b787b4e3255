// Long work in slices, so the page keeps drawing: a slicer says when the
// current slice has run its time and lets the page have a turn.

const now = () => (typeof performance !== "undefined" && performance.now ? performance.now() : Date.now());

/** Gives the page a turn: a task of its own after whatever is waiting (drawing, input). */
export function yieldToPage() {
  if (typeof MessageChannel === "function") {
    return new Promise((resolve) => {
      const ch = new MessageChannel();
      ch.port1.onmessage = () => {
        ch.port1.close();
        resolve();
      };
      ch.port2.postMessage(null);
    });
  }
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * A slicer of `budget` milliseconds: `pause()` resolves at once while the
 * slice still has time, else after giving the page a turn.
 */
export function makeSlicer(budget = 8) {
  let start = now();
  return {
    due: () => now() - start >= budget,
    async pause() {
      if (now() - start < budget) return;
      await yieldToPage();
      start = now();
    },
  };
}
