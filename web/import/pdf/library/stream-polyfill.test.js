import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";

const SOURCE = readFileSync(new URL("./stream-polyfill.js", import.meta.url), "utf8");

/** A readable-stream class without async iteration, with the polyfill run over it. */
function polyfilledStreams() {
  class Stream extends ReadableStream {}
  Object.defineProperty(Stream.prototype, "values", { value: undefined, configurable: true, writable: true });
  Object.defineProperty(Stream.prototype, Symbol.asyncIterator, { value: undefined, configurable: true, writable: true });
  new Function("ReadableStream", SOURCE)(Stream);
  return Stream;
}

function source(chunks, log) {
  let i = 0;
  return {
    pull(controller) {
      if (i < chunks.length) controller.enqueue(chunks[i++]);
      else controller.close();
    },
    cancel(reason) {
      log.push(["cancel", reason]);
    },
  };
}

test("streams gain async iteration that reads every chunk and releases the lock", async () => {
  const Stream = polyfilledStreams();
  assert.equal(typeof Stream.prototype.values, "function");
  assert.equal(Stream.prototype[Symbol.asyncIterator], Stream.prototype.values);
  const log = [];
  const s = new Stream(source(["a", "b", "c"], log));
  const seen = [];
  for await (const chunk of s) seen.push(chunk);
  assert.deepEqual(seen, ["a", "b", "c"]);
  assert.equal(s.locked, false);
  assert.deepEqual(log, []);
  const it = new Stream(source([], log)).values();
  assert.deepEqual(await it.next(), { value: undefined, done: true });
  assert.deepEqual(await it.next(), { value: undefined, done: true });
});

test("leaving the loop early cancels the stream, unless cancelling was prevented", async () => {
  const Stream = polyfilledStreams();
  const log = [];
  const s = new Stream(source(["a", "b", "c"], log));
  for await (const chunk of s) if (chunk === "a") break;
  assert.deepEqual(log, [["cancel", undefined]]);
  assert.equal(s.locked, false);

  const kept = new Stream(source(["a", "b", "c"], log));
  for await (const chunk of kept.values({ preventCancel: true })) if (chunk === "a") break;
  assert.equal(kept.locked, false);
  const reader = kept.getReader();
  assert.deepEqual(await reader.read(), { value: "b", done: false });
  assert.equal(log.length, 1);

  // A throw out of the loop cancels too.
  const thrown = new Stream(source(["a", "b"], log));
  await assert.rejects(
    (async () => {
      for await (const chunk of thrown) throw new Error(`stop at ${chunk}`);
    })(),
    /stop at a/,
  );
  assert.equal(log.length, 2);
  assert.equal(thrown.locked, false);
});

test("a failing stream rejects the loop and gives up its lock; calls are served in order", async () => {
  const Stream = polyfilledStreams();
  const failing = new Stream({
    pull(controller) {
      controller.error(new Error("broken stream"));
    },
  });
  await assert.rejects(
    (async () => {
      for await (const chunk of failing) void chunk;
    })(),
    /broken stream/,
  );
  assert.equal(failing.locked, false);

  const s = new Stream(source(["a", "b"], []));
  const it = s.values();
  const results = await Promise.all([it.next(), it.next(), it.next()]);
  assert.deepEqual(results.map((r) => r.value), ["a", "b", undefined]);
});

test("a stream that iterates already is left as it is", () => {
  class Stream extends ReadableStream {}
  const native = Stream.prototype.values;
  new Function("ReadableStream", SOURCE)(Stream);
  assert.equal(Stream.prototype.values, native);
});
