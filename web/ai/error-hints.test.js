import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../foundation/lang.js";
import { errorHint, hintedError } from "./error-hints.js";

test("a failure's hint goes in front of the service's words; a failure without one is shown as it is", () => {
  const cases = [
    ["Anthropic 401: invalid x-api-key", "The key isn’t accepted — copy it again, whole. (Anthropic 401: invalid x-api-key)"],
    ["DeepSeek 402: Insufficient Balance", "The key works, but the account has no credit left. (DeepSeek 402: Insufficient Balance)"],
    ["Failed to fetch", "Couldn’t reach it — check the internet connection or proxy. (Failed to fetch)"],
    ["OpenAI 500: Overloaded right now", "OpenAI 500: Overloaded right now"],
  ];
  for (const [msg, want] of cases) assert.equal(hintedError(new Error(msg)), want, msg);
  assert.equal(hintedError("plain words"), "plain words");
  assert.equal(errorHint("nothing to see"), "");
  setLang("zh");
  try {
    assert.equal(hintedError(new Error("Anthropic 401: invalid x-api-key")), "key 不对 —— 重新完整复制一次。 (Anthropic 401: invalid x-api-key)");
  } finally {
    setLang("en");
  }
});
