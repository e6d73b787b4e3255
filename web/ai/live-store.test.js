import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { liveReplies, liveReplyFor } from "./live-store.js";

const nextFrame = () => new Promise((ok) => setTimeout(ok, 5));

describe("the live-reply store", () => {
  test("an entry shows empty text when asked for, then the reply taken out of the JSON so far, then goes", async () => {
    const ada = { id: "ada" };
    const live = liveReplyFor("write", ada);
    assert.equal(liveReplies.get("write", "ada"), "");
    assert.equal(liveReplies.get("read", "ada"), undefined, "each mode has its own scope");
    assert.equal(live.opts.feature, "chat");
    live.opts.onText('{"reply": "Hello wor');
    assert.equal(liveReplies.get("write", "ada"), "Hello wor");
    live.opts.onText('{"search": "x"}');
    assert.equal(liveReplies.get("write", "ada"), "", "a search request shows nothing");
    live.stop();
    assert.equal(liveReplies.get("write", "ada"), undefined);
    live.opts.onText('{"reply": "late text after the end"');
    assert.equal(liveReplies.get("write", "ada"), undefined, "text after stop() is ignored");
  });

  test("two answers of one AI in one scope neither mix nor end each other", () => {
    const bo = { id: "bo" };
    const first = liveReplyFor("read", bo);
    first.opts.onText('{"reply": "first answer');
    const second = liveReplyFor("read", bo);
    assert.equal(liveReplies.get("read", "bo"), "", "the newer answer shows");
    first.opts.onText('{"reply": "first answer goes on');
    assert.equal(liveReplies.get("read", "bo"), "", "the older one does not write into the newer");
    second.opts.onText('{"reply": "second');
    first.stop();
    assert.equal(liveReplies.get("read", "bo"), "second", "the first one's end leaves the second");
    second.opts.onText('{"reply": "second, growing');
    assert.equal(liveReplies.get("read", "bo"), "second, growing");
    second.stop();
    assert.equal(liveReplies.get("read", "bo"), undefined);
  });

  test("when the newer answer ends first, the older one still being written shows again", () => {
    const cy = { id: "cy" };
    const older = liveReplyFor("think", cy);
    const newer = liveReplyFor("think", cy);
    older.opts.onText('{"reply": "older text');
    newer.stop();
    assert.equal(liveReplies.get("think", "cy"), "older text");
    older.stop();
    assert.equal(liveReplies.get("think", "cy"), undefined);
  });

  test("plain start, set and end: set only while the entry exists, start again resets it", () => {
    liveReplies.set("write", "dee", "nothing yet");
    assert.equal(liveReplies.get("write", "dee"), undefined);
    liveReplies.start("write", "dee");
    liveReplies.set("write", "dee", "some");
    liveReplies.start("write", "dee");
    assert.equal(liveReplies.get("write", "dee"), "");
    liveReplies.end("write", "dee");
    assert.equal(liveReplies.get("write", "dee"), undefined);
  });

  test("a burst of changes notifies every subscriber once; unsubscribing stops it", async () => {
    let a = 0;
    let b = 0;
    const offA = liveReplies.subscribe(() => a++);
    const offB = liveReplies.subscribe(() => {
      b++;
      throw new Error("a broken view");
    });
    const live = liveReplyFor("write", { id: "eve" });
    for (let i = 0; i < 100; i++) live.opts.onText(`{"reply": "${"x".repeat(i)}`);
    await nextFrame();
    assert.deepEqual([a, b], [1, 1]);
    offA();
    live.stop();
    await nextFrame();
    assert.deepEqual([a, b], [1, 2]);
    offB();
  });
});
