// A whole answer round against the fake services: three AIs on three
// services answer one after another, each later one shown the earlier answers.
import { test, before, after, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../foundation/lang.js";
import { installPageGlobals } from "../../tests/support/web-storage.js";
import { startFakeAi, gate } from "../../tests/support/fake-ai.js";
import { callProvider } from "./call.js";
import { extractJson, replyText } from "./replies.js";
import { liveReplies, liveReplyFor } from "./live-store.js";
import { resetUsageBook, loadUsage, monthKey } from "./usage.js";
import { answerInTurn, othersAskNote, followUpNote, earlierAnswersBlock, repeatsEarlier, nothingToAddMessage, resetOneAnswerHint } from "./rounds.js";

const nodeFetch = globalThis.fetch;
let ai, page;
before(async () => (ai = await startFakeAi()));
after(async () => ai.close());
beforeEach(() => {
  page = installPageGlobals();
  // The usage book's store: calls are saved as they leave, and read back.
  const kept = new Map();
  resetUsageBook({
    store: {
      get: async (key) => (kept.has(key) ? { key, value: kept.get(key) } : null),
      set: async (key, value) => void kept.set(key, value),
      delete: async (key) => void kept.delete(key),
    },
  });
  resetOneAnswerHint();
  ai.reset();
  globalThis.fetch = ai.fetch;
  setLang("en");
});
afterEach(() => {
  globalThis.fetch = nodeFetch;
  page.restore();
});

const claude = { id: "a1", providerId: "anthropic", modelId: "claude-haiku-4-5", apiKey: "sk-ant-1", name: "", enabled: true };
const deepseek = { id: "a2", providerId: "deepseek", modelId: "deepseek-flash", apiKey: "sk-ds-2", name: "", enabled: true };
const gpt = { id: "a3", providerId: "openai", modelId: "gpt-6-sol", apiKey: "sk-oa-3", name: "", enabled: true };

/** A chat's answer, the way the modes give one: live reply, prompt pieces, lenient reading, repeat test. */
function chatRespond(posted) {
  return async (collab, text, askNames, earlier) => {
    const live = liveReplyFor("think", collab);
    try {
      const system = "You are in a chat." + othersAskNote(askNames) + followUpNote(earlier);
      const prompt = "Latest from You: " + text + earlierAnswersBlock(earlier);
      const raw = await callProvider(collab, system, prompt, live.opts);
      const parsed = extractJson(raw);
      const reply = replyText(raw, parsed);
      if (earlier.length && (!reply.trim() || repeatsEarlier(reply, earlier))) {
        posted.push(nothingToAddMessage(collab, earlier));
        return { others: null, reply: "" };
      }
      posted.push({ role: "ai", collabId: collab.id, text: reply });
      return { others: typeof parsed?.others === "boolean" ? parsed.others : null, reply };
    } catch (err) {
      posted.push({ role: "ai", collabId: collab.id, text: "API error: " + err.message });
      return undefined;
    } finally {
      live.stop();
    }
  };
}

test("three AIs answer strictly one after another, each later prompt carrying the earlier answers", async () => {
  const firstDone = gate();
  const first = "Memory is built from what we retell, so identity follows the stories we keep.";
  ai.replyFor("anthropic", { steps: ['{"reply": "Memory is built ', { wait: firstDone }, 'from what we retell, so identity follows the stories we keep."}'] });
  ai.replyFor("deepseek", { text: '{"reply": "To add: forgetting shapes identity as much as remembering."}', usage: null });
  ai.replyFor("openai", { text: '```json\n{"reply": "Memory is built from what we retell, so identity follows the stories we keep!"}\n```' });

  const posted = [];
  const round = answerInTurn("What do you think about memory and identity?", [claude, deepseek, gpt], {
    respond: chatRespond(posted),
    stillCurrent: () => true,
    notice: (t) => posted.push({ role: "notice", text: t }),
  });

  await ai.waitForRequests(1);
  // The first piece of the answer has been shown once the live reply holds it.
  for (let waited = 0; liveReplies.get("think", "a1") !== "Memory is built "; waited += 10) {
    assert.ok(waited < 10_000, "the first piece of the answer never showed");
    await new Promise((ok) => setTimeout(ok, 10));
  }
  assert.equal(ai.requests.length, 1, "nobody else is asked while the first answer is still being written");
  firstDone.open();
  await round;

  assert.deepEqual(ai.requests.map((r) => r.service), ["anthropic", "deepseek", "openai"]);
  const [r1, r2, r3] = ai.requests;
  assert.ok(r2.time >= r1.time);
  assert.doesNotMatch(r1.prompt, /ALREADY ANSWERED/);
  assert.equal(r1.system, "You are in a chat.");
  assert.equal(r2.system, "You are in a chat." + followUpNote([{ name: "Claude" }]));
  assert.ok(r2.prompt.endsWith(`\n\nALREADY ANSWERED:\nClaude: ${first}`));
  assert.ok(r3.system.includes(" Claude, DeepSeek have already answered this message"));
  assert.ok(
    r3.prompt.endsWith(`\n\nALREADY ANSWERED:\nClaude: ${first}\n\nDeepSeek: To add: forgetting shapes identity as much as remembering.`),
  );
  assert.deepEqual(
    [r1.headers["x-api-key"], r2.headers.authorization, r3.headers.authorization],
    ["sk-ant-1", "Bearer sk-ds-2", "Bearer sk-oa-3"],
    "each key goes only to its own service",
  );

  assert.deepEqual(posted.map((m) => [m.role, m.collabId, m.text]), [
    ["ai", "a1", first],
    ["ai", "a2", "To add: forgetting shapes identity as much as remembering."],
    ["notice", "a3", "GPT read Claude and DeepSeek’s answer and has nothing to correct or add."],
  ]);
  for (const id of ["a1", "a2", "a3"]) assert.equal(liveReplies.get("think", id), undefined);

  await new Promise((ok) => setImmediate(ok));
  const month = (await loadUsage()).months[monthKey()];
  assert.deepEqual(
    ["a1", "a2", "a3"].map((id) => [month[id].calls, month[id].feats.chat.calls, month[id].guessed]),
    [
      [1, 1, 0],
      [1, 1, 1],
      [1, 1, 0],
    ],
  );
});

test("an ask-first round whose first AI says others may add goes on; a failed second answer does not stop the third", async () => {
  ai.replyFor("anthropic", '{"reply": "A short summary of the plot.", "others": true}');
  ai.replyFor("deepseek", { status: 401, error: "Authentication Fails" });
  ai.replyFor("openai", '{"reply": "Another view: the plot is secondary to the voice."}');
  const posted = [];
  await answerInTurn("Summarise the story so far.", [claude, deepseek, gpt], {
    respond: chatRespond(posted),
    stillCurrent: () => true,
    notice: (t) => posted.push({ role: "notice", text: t }),
  });
  assert.ok(ai.requests[0].system.includes(' DeepSeek, GPT are also here, and will add their own answers after yours only if it is worth it. So include "others" in your JSON'));
  assert.deepEqual(posted.map((m) => m.text), [
    "A short summary of the plot.",
    "API error: DeepSeek 401: Authentication Fails",
    "Another view: the plot is secondary to the voice.",
  ]);
  assert.ok(ai.requests[2].prompt.endsWith("ALREADY ANSWERED:\nClaude: A short summary of the plot."), "a failed answer is no earlier answer");
});
