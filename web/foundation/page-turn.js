// Long work in slices, so the page keeps drawing: a slicer says when the
// current slice has run its time and lets the page have a turn.

const now = () => (typeof performance !== "undefined" && performance.now ? performance.now() : Date.now());

// One channel serves every turn: a channel made per turn leaves thousands of
// ports behind a long add, and the engine's own collector then holds the page
// for frames to clear them away. Messages come back in the order they went, so
// the oldest waiting turn is the one each message ends.
let channel = null;
const waiting = [];

function turnChannel() {
  if (!channel) {
    channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const resolve = waiting.shift();
      // (where a port keeps the process alive, as in Node, only while a turn waits)
      if (!waiting.length && typeof channel.port1.unref === "function") channel.port1.unref();
      if (resolve) resolve();
    };
  }
  return channel;
}

/** Gives the page a turn: a task of its own after whatever is waiting (drawing, input). */
export function yieldToPage() {
  if (typeof MessageChannel === "function") {
    return new Promise((resolve) => {
      const ch = turnChannel();
      if (!waiting.length && typeof ch.port1.ref === "function") ch.port1.ref();
      waiting.push(resolve);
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

/**
 * `items.join(separator)`, joined a few thousand items at a time with `pause`
 * between (a list of a hundred thousand paragraphs joined at once holds the
 * page); the pieces are put together by concatenation, which copies nothing.
 */
export async function joinedInSlices(items, separator, pause, per = 2048) {
  let text = "";
  for (let i = 0; i < items.length; i += per) {
    text += (i ? separator : "") + items.slice(i, i + per).join(separator);
    if (pause) await pause();
  }
  return text;
}

/**
 * `fn` called at most once every `ms` milliseconds: a call after a quiet
 * spell runs at once, and calls that follow within `ms` run it once more when
 * that time is up (so the last call always has its run). `cancel()` drops a
 * run still waiting. The clock and timers can be given (tests).
 */
export function atMostEvery(ms, fn, { now: clockNow = now, later = setTimeout, drop = clearTimeout } = {}) {
  let last = -Infinity;
  let waiting = null;
  const run = () => {
    last = clockNow();
    fn();
  };
  return {
    call() {
      const wait = last + ms - clockNow();
      if (wait <= 0 && waiting === null) run();
      else if (waiting === null)
        waiting = later(() => {
          waiting = null;
          run();
        }, Math.max(0, wait));
    },
    cancel() {
      if (waiting !== null) drop(waiting);
      waiting = null;
    },
  };
}
