// The one way Penmoor talks to an AI service: one system text and one prompt
// to one collaborator's service, in its wire format, streamed as it is
// written, given up after three minutes without progress, and booked in the
// usage book. Beside it, the one web search an AI may ask for.
import { L, tr } from "../foundation/lang.js";
import { shellBridge } from "../storage/store.js";
import { ANTHROPIC_MESSAGES_URL, TAVILY_SEARCH_URL, collabName, heldKeys, providerOf } from "./providers.js";
import { openUsage } from "./usage.js";
import { aiClock } from "./clock.js";
import { couldNotReach, hideKeys, hideKeysInside } from "./net-reasons.js";

export const CLAUDE_NO_EFFORT = ["claude-haiku-4-5"];
export const CLAUDE_FALLBACKS = ["claude-opus-5", "claude-fable-5-1"];

/** A call fails when nothing has moved for this long … */
export const NO_PROGRESS_LIMIT_MS = 180000;
/** … which is tested this often. */
export const NO_PROGRESS_CHECK_MS = 5000;

export const timeLimitText = () =>
  L(
    "the AI hasn’t answered for over 3 minutes — try again, or ask for something smaller.",
    "AI 超过 3 分钟没有回应 —— 再试一次，或者把要求拆小一点。",
  );

const refusalText = () => L("The model declined to answer this request.", "模型拒绝回答这个请求。");

/**
 * One HTTP request with fetch's arguments and a fetch-style response. Inside
 * the desktop shell it goes through the shell's HTTP client (not bound by the
 * web view's cross-origin rules; its body streams as the bytes arrive),
 * otherwise through the page's own fetch.
 */
export function netFetch(url, options) {
  const bridge = shellBridge();
  const http = bridge && bridge.http;
  if (http && typeof http.fetch === "function") return http.fetch(url, options);
  return globalThis.fetch(url, options);
}

/** A service's own error text from its parsed JSON error body, else `fallback`. */
export function apiErrorText(data, fallback) {
  if (data && typeof data === "object") {
    const err = data.error;
    if (err && typeof err === "object" && typeof err.message === "string" && err.message) return err.message;
    if (typeof err === "string" && err) return err;
    if (typeof data.message === "string" && data.message) return data.message;
  }
  return fallback;
}

/**
 * The keys to cut out of what a request sends and of what its service says:
 * the one the request carries in its headers and every other key the person
 * holds.
 */
function keysToHide(headers) {
  const keys = [];
  if (headers) {
    if (typeof headers["x-api-key"] === "string") keys.push(headers["x-api-key"]);
    if (typeof headers.Authorization === "string") keys.push(headers.Authorization.replace(/^Bearer\s+/i, ""));
  }
  try {
    keys.push(...heldKeys());
  } catch {
    // the request's own key is cut all the same
  }
  return keys;
}

/** The error with every key cut out of its message (its status and other fields kept). */
function withoutKeys(err, keys) {
  if (err && typeof err.message === "string") {
    const clean = hideKeys(err.message, keys);
    if (clean !== err.message) {
      try {
        err.message = clean;
      } catch {
        const copy = new Error(clean);
        if (err.status !== undefined) copy.status = err.status;
        return copy;
      }
    }
  }
  return err;
}

function errorMessage(err) {
  if (err && typeof err.message === "string" && err.message) return err.message;
  return String(err);
}

async function send(url, headers, body, who, signal) {
  // No key travels in what is sent, whatever put it there (a passage of a
  // file, a pasted note): only the request's own header carries its key.
  const options = { method: "POST", headers: { "Content-Type": "application/json", ...headers }, body: JSON.stringify(hideKeysInside(body, keysToHide(headers))) };
  if (signal) options.signal = signal;
  try {
    return await netFetch(url, options);
  } catch (err) {
    const msg = hideKeys(errorMessage(err), keysToHide(headers));
    // The person reads a plain reason; the client's own words go to the log.
    if (typeof console !== "undefined") console.warn(`[penmoor] request to ${who} failed: ${msg}`);
    throw new Error(couldNotReach(who, msg));
  }
}

function parseJson(text) {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false, value: null };
  }
}

// The service's own words, with the keys cut out before the body is cut to
// 200 characters, so no part of a key is left at the cut.
function refusedError(who, res, text, parsed, headers) {
  const keys = keysToHide(headers);
  const err = new Error(`${who} ${res.status}: ${hideKeys(apiErrorText(parsed, hideKeys(text, keys).slice(0, 200)), keys)}`);
  err.status = res.status;
  return err;
}

/** POST of a JSON body; the whole answer parsed (null when it is not JSON). A refused status fails. */
export async function postJson(url, headers, body, who) {
  const res = await send(url, headers, body, who, null);
  const text = await res.text();
  const parsed = parseJson(text).value;
  if (!res.ok) throw refusedError(who, res, text, parsed, headers);
  return parsed;
}

/**
 * POST read as server-sent events: each `data:` line is one JSON event, given
 * to `onData`. Returns null after a stream, or the parsed JSON of a server
 * that answered in one piece.
 */
export async function postStream(url, headers, body, who, onData, live) {
  const res = await send(url, headers, body, who, live && live.signal);

  const handleLine = (raw) => {
    const line = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
    if (!line.startsWith("data:")) return;
    const data = line.slice(5).trim();
    if (!data || data === "[DONE]") return;
    const parsed = parseJson(data);
    if (!parsed.ok) return;
    if (live) live.alive();
    onData(parsed.value);
  };

  const type = (res.headers && res.headers.get && res.headers.get("content-type")) || "";
  const streamed = res.ok && /event-stream/i.test(type) && !!res.body && typeof res.body.getReader === "function";
  if (!streamed) {
    const text = await res.text();
    const parsed = parseJson(text);
    if (!res.ok) throw refusedError(who, res, text, parsed.value, headers);
    if (!parsed.ok && /^\s*data:/.test(text)) {
      for (const line of text.split("\n")) handleLine(line);
      return null;
    }
    return parsed.value;
  }

  // Read piece by piece: the system web view cannot iterate a body, and a
  // character split between two pieces must come out whole.
  const reader = res.body.getReader();
  const decoder = new TextDecoder("utf-8");
  let buffer = "";
  const drain = () => {
    let nl;
    while ((nl = buffer.indexOf("\n")) >= 0) {
      const line = buffer.slice(0, nl);
      buffer = buffer.slice(nl + 1);
      handleLine(line);
    }
  };
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      buffer += typeof value === "string" ? value : decoder.decode(value, { stream: true });
      drain();
    }
    buffer += decoder.decode();
    drain();
    if (buffer) handleLine(buffer);
  } catch (err) {
    try {
      reader.cancel().catch(() => {});
    } catch {
      // already gone
    }
    throw err;
  }
  return null;
}

const count = (v) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** One request in Anthropic's Messages format; returns the answer text. */
export async function callAnthropic(args, live) {
  const { apiKey, model, system, prompt } = args;
  const headers = {
    "x-api-key": apiKey,
    "anthropic-version": "2023-06-01",
    "anthropic-dangerous-direct-browser-access": "true",
  };
  const body = { model, max_tokens: 16000, system, messages: [{ role: "user", content: prompt }] };
  if (/^claude-(opus|sonnet|fable)-5/.test(model) && !CLAUDE_NO_EFFORT.includes(model)) body.output_config = { effort: "medium" };
  if (CLAUDE_FALLBACKS.includes(model)) {
    body.fallbacks = "default";
    headers["anthropic-beta"] = "server-side-fallback-2026-07-01";
  }
  body.stream = true;

  let text = "";
  let stop = null;
  const onData = (ev) => {
    switch (ev && ev.type) {
      case "message_start": {
        const u = ev.message && ev.message.usage;
        if (u && typeof u === "object") {
          live.setUsage(
            count(u.input_tokens) + count(u.cache_read_input_tokens) + count(u.cache_creation_input_tokens),
            count(u.output_tokens),
          );
        }
        break;
      }
      case "content_block_delta":
        if (ev.delta && ev.delta.type === "text_delta" && typeof ev.delta.text === "string") {
          text += ev.delta.text;
          live.setText(text);
        }
        break;
      case "message_delta":
        if (ev.usage && ev.usage.output_tokens != null) {
          const prev = live.usage || { in: 0, out: 0 };
          live.setUsage(prev.in, count(ev.usage.output_tokens));
        }
        if (ev.delta && ev.delta.stop_reason) stop = ev.delta.stop_reason;
        break;
      case "error":
        throw new Error("Anthropic: " + apiErrorText(ev, "stream error"));
      default:
        break;
    }
  };
  const whole = await postStream(ANTHROPIC_MESSAGES_URL, headers, body, "Anthropic", onData, live);
  if (whole && typeof whole === "object") {
    const block = Array.isArray(whole.content) ? whole.content.find((b) => b && b.type === "text") : null;
    text = block && typeof block.text === "string" ? block.text : "";
    stop = whole.stop_reason ?? null;
    const u = whole.usage;
    if (u && typeof u === "object") live.setUsage(count(u.input_tokens) + count(u.cache_read_input_tokens), count(u.output_tokens));
  }
  if (stop === "refusal") throw new Error(refusalText());
  return text;
}

function openAiUsage(u) {
  return {
    in: u.prompt_tokens != null ? count(u.prompt_tokens) : count(u.input_tokens),
    out: u.completion_tokens != null ? count(u.completion_tokens) : count(u.output_tokens),
  };
}

function readOpenAiWhole(whole, live) {
  const choice = whole && Array.isArray(whole.choices) ? whole.choices[0] : null;
  const content = choice && choice.message && choice.message.content;
  const u = (whole && whole.usage) || (choice && choice.usage);
  if (u && typeof u === "object") {
    const used = openAiUsage(u);
    live.setUsage(used.in, used.out);
  }
  return typeof content === "string" ? content : "";
}

/** One request in the OpenAI-style chat-completions format; returns the answer text. */
export async function callOpenAICompatible(provider, args, live) {
  const { apiKey, model, system, prompt } = args;
  const url = provider.baseUrl + "/chat/completions";
  const who = tr(provider.label);
  const headers = { Authorization: "Bearer " + apiKey };
  const messages = [
    { role: "system", content: system || "" },
    { role: "user", content: prompt },
  ];
  let text = "";
  const onData = (ev) => {
    if (!ev || typeof ev !== "object") return;
    if (ev.error) throw new Error(who + ": " + apiErrorText(ev, "stream error"));
    const choice = Array.isArray(ev.choices) ? ev.choices[0] : null;
    const piece = choice && choice.delta ? choice.delta.content : undefined;
    if (typeof piece === "string" && piece) {
      text += piece;
      live.setText(text);
    }
    const u = ev.usage || (choice && choice.usage);
    if (u && typeof u === "object") {
      const used = openAiUsage(u);
      live.setUsage(used.in, used.out);
    }
  };
  let whole;
  try {
    whole = await postStream(url, headers, { model, messages, stream: true, stream_options: { include_usage: true } }, who, onData, live);
  } catch (err) {
    // A server that does not take the streaming options refuses them with 400 or 422.
    if (err && (err.status === 400 || err.status === 422)) return readOpenAiWhole(await postJson(url, headers, { model, messages }, who), live);
    throw err;
  }
  if (whole !== null && whole !== undefined) return readOpenAiWhole(whole, live);
  return text;
}

/**
 * Calls one collaborator. `opts` (AiCallOptions): `onText(textSoFar)`,
 * `feature` (the usage-book id) and `cut`, set when a live answer broke off
 * and what had arrived is returned in place of the failure.
 */
export async function callProvider(collab, system, prompt, opts = {}) {
  const options = opts || {};
  const provider = providerOf(collab);
  if (!provider) throw new Error(L("Unknown AI provider: ", "未知的 AI 服务商：") + (collab ? collab.providerId : undefined));
  const model = String(collab.modelId ?? "").trim();
  if (!model) {
    const name = collabName(collab);
    throw new Error(
      L(`No model chosen for ${name} — pick or type one in Settings.`, `${name} 还没选模型 —— 去「设置」里选一个或手动填写。`),
    );
  }
  const args = { apiKey: String(collab.apiKey ?? ""), model, system, prompt };
  const controller = typeof AbortController === "function" ? new AbortController() : null;
  const onText = typeof options.onText === "function" ? options.onText : null;

  const live = {
    signal: controller ? controller.signal : undefined,
    lastProgress: aiClock.now(),
    text: "",
    usage: null,
    alive() {
      live.lastProgress = aiClock.now();
    },
    setText(t) {
      live.text = t;
      live.lastProgress = aiClock.now();
      if (onText) {
        try {
          onText(t);
        } catch {
          // the caller's display is not the call's business
        }
      }
    },
    setUsage(tin, tout) {
      live.usage = { in: tin, out: tout };
    },
  };

  // Booked as the request leaves, so that a call is in the book even when the
  // program ends before its answer; settled (or taken back out) below.
  let booking = null;
  try {
    booking = openUsage(collab, options.feature || "other", { system, prompt, model });
  } catch {
    // booking never stops a call
  }
  const request =
    provider.format === "anthropic" ? callAnthropic(args, live) : callOpenAICompatible(provider, args, live);
  // Once the time limit has answered, a late failure of the request is nobody's concern.
  request.catch(() => {});

  let timer = null;
  const limit = new Promise((_, reject) => {
    timer = aiClock.setInterval(() => {
      if (aiClock.now() - live.lastProgress >= NO_PROGRESS_LIMIT_MS) {
        aiClock.clearInterval(timer);
        if (controller) controller.abort();
        reject(new Error(timeLimitText()));
      }
    }, NO_PROGRESS_CHECK_MS);
  });

  let answer = null;
  let failure = null;
  let answered = false;
  try {
    answer = await Promise.race([request, limit]);
    answered = true;
  } catch (err) {
    failure = err;
  } finally {
    aiClock.clearInterval(timer);
  }

  let cut = false;
  if (!answered && onText && live.text.trim() !== "") {
    options.cut = true;
    cut = true;
    answer = live.text;
  }
  try {
    if (!booking) {
      // nothing to settle
    } else if (answered || cut || live.usage) booking.settle(live.usage, answered || cut ? answer : live.text);
    else booking.withdraw();
  } catch {
    // booking never stops an answer
  }
  if (answered || cut) return typeof answer === "string" ? answer : "";
  // A stream's error event, a refused status: whatever the service said, no key in it.
  throw withoutKeys(failure, [args.apiKey, ...keysToHide(null)]);
}

/** One web search: five numbered results as text, or null (no key, or any failure). */
export async function tavilySearch(apiKey, query) {
  if (!apiKey) return null;
  try {
    const res = await netFetch(TAVILY_SEARCH_URL, {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: "Bearer " + apiKey },
      body: JSON.stringify(hideKeysInside({ query, search_depth: "basic", max_results: 5, include_answer: false }, keysToHide({ Authorization: "Bearer " + apiKey }))),
    });
    if (!res.ok) return null;
    const data = JSON.parse(await res.text());
    if (!data || !Array.isArray(data.results) || data.results.length === 0) return null;
    const text = (v) => (v === null || v === undefined ? "" : String(v));
    return data.results
      .map((r, i) => `${i + 1}. ${text(r && r.title)} (${text(r && r.url)})\n${text(r && r.content).slice(0, 600)}`)
      .join("\n\n");
  } catch {
    return null;
  }
}
