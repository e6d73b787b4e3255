// A fake of every AI service (and the web search) on loopback, for unit and
// browser tests. It speaks both wire formats (Anthropic Messages and the
// OpenAI-style chat completions), streamed or in one piece, and misbehaves on
// request: HTTP errors with the service's own message, a refusal of the
// streaming options, a stream that stalls or breaks half-way, an error event,
// a declined answer. Every request is recorded with its host, headers, model,
// system text and prompt.
//
//   const ai = await startFakeAi();
//   ai.reply("Hello there");                                  // next call, any service
//   ai.reply({ text: '{"reply":"Hi"}', usage: null });         // no token counts reported
//   ai.replyFor("deepseek", { status: 401, error: "Authentication Fails" });
//   ai.replyFor({ model: "gpt-6-sol" }, (req) => ({ text: req.prompt.toUpperCase() }));
//   globalThis.fetch = ai.fetch;                              // Node: service addresses reach the fake
//   ai.requests[0].prompt, ai.requests[0].headers["x-api-key"], ai.requests[0].host
//
// Pages: `createFakeBridge({ hosts: ai.hosts })` / `fakeBridgeScript({ hosts: ai.hosts })`
// (tests/support/fake-bridge.js) send the shell's HTTP service here, streamed
// as it arrives; without a bridge, `await ai.routeBrowser(context)` answers the
// page's own requests to the services (each answer delivered whole).
//
// A reply is a text, a function of the recorded request giving a reply, or a
// record of:
//   text          the answer (default "OK")
//   pieces        the answer's pieces in order (default: word by word)
//   stream        true or false to force a format; default: as the request asked
//   usage         { in, out } reported, or null for none (default { in: 12, out: 5 })
//   status, error an HTTP failure with the service's own message in its own error shape
//   body          a raw response body (with `status`, `contentType`)
//   contentType   the response's content type (e.g. SSE text under "text/plain")
//   refuseStreaming  400 or 422: refuse a streamed request; the retry gets this reply
//   stopReason    Anthropic's stop reason ("refusal" declines); default "end_turn"
//   streamError   an error event after the pieces
//   pings         keep-alive events before the answer
//   breakAfter    n: the connection drops after n pieces
//   stallAfter    n: nothing more after n pieces (until the caller gives up)
//   steps         the streamed body in full: text pieces, { ping: true },
//                 { raw: "data: …\n\n" }, { wait: promise or gate }, { delay: ms },
//                 { break: true }, { stall: true }
//   delay         ms before the response starts
//   results       the web search's results ([{ title, url, content }])
//   json          a one-piece JSON body as given
import { createServer } from "node:http";
import { createServer as createTlsServer } from "node:https";
import { readFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const HOSTS = JSON.parse(
  readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../../shell/context/service-hosts.json"), "utf8"),
).hosts;

const DEFAULT_USAGE = { in: 12, out: 5 };

/**
 * Starts the fake on 127.0.0.1; with `tls` ({ key, cert }, PEM) it speaks
 * HTTPS, as the desktop program's HTTP service requires (make try).
 * `fallback` answers what no queued reply answers; a web search it does not
 * answer (no results), unless `searchFallback` does.
 */
export async function startFakeAi({ fallback = { text: "OK" }, searchFallback = { results: [] }, tls = null, port = 0 } = {}) {
  const requests = [];
  const queues = []; // { match, specs: [] }, the catch-all last
  const anyQueue = { match: () => true, specs: [] };
  const waiters = [];
  const sockets = new Set();

  const server = tls ? createTlsServer(tls, (req, res) => handle(req, res)) : createServer((req, res) => handle(req, res));
  server.on("connection", (s) => {
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
  });
  await new Promise((ok) => server.listen(port, "127.0.0.1", ok));
  const url = `${tls ? "https" : "http"}://127.0.0.1:${server.address().port}`;

  const hosts = Object.fromEntries(HOSTS.map((h) => [h.host, `${url}/${h.host}`]));

  function urlFor(address) {
    const u = new URL(String(address));
    if (u.protocol === "https:" && hosts[u.hostname] && !u.port) return `${url}/${u.hostname}${u.pathname}${u.search}`;
    return null;
  }

  function matcher(match) {
    if (typeof match === "function") return match;
    if (typeof match === "string") return (r) => r.service === match || r.host === match || r.model === match;
    return (r) => Object.entries(match || {}).every(([k, v]) => r[k] === v);
  }

  function takeSpec(record) {
    for (const q of [...queues, anyQueue]) {
      if (q.specs.length && q.match(record)) return { spec: q.specs.shift(), queue: q };
    }
    return { spec: null, queue: null };
  }

  async function handle(req, res) {
    const cors = {
      "access-control-allow-origin": "*",
      "access-control-allow-methods": "GET, POST, OPTIONS",
      "access-control-allow-headers": req.headers["access-control-request-headers"] || "*",
      "access-control-expose-headers": "*",
    };
    if (req.method === "OPTIONS") {
      res.writeHead(204, cors);
      return res.end();
    }
    const chunks = [];
    for await (const c of req) chunks.push(c);
    const record = describe(req, Buffer.concat(chunks).toString("utf8"));
    requests.push(record);
    res.on("close", () => {
      if (!res.writableFinished) record.aborted = true;
    });
    for (const w of waiters.splice(0)) w(record);

    const { spec: picked, queue } = takeSpec(record);
    let spec = picked;
    if (typeof spec === "function") spec = await spec(record);
    if (spec === null || spec === undefined) spec = record.format === "tavily" ? searchFallback : fallback;
    if (typeof spec === "function") spec = await spec(record);
    if (typeof spec === "string") spec = { text: spec };
    record.reply = spec;

    try {
      if (spec.delay) await sleep(spec.delay);
      if (spec.refuseStreaming && record.stream) {
        // The retry without streaming gets the same reply.
        (queue || anyQueue).specs.unshift({ ...spec, refuseStreaming: 0 });
        return sendJson(res, cors, spec.refuseStreaming, errorBody(record, spec.refuseStreaming, "stream_options is not supported"));
      }
      if (spec.body !== undefined) {
        res.writeHead(spec.status || 200, { ...cors, "content-type": spec.contentType || "text/plain; charset=utf-8" });
        return res.end(spec.body);
      }
      if (spec.status && spec.status >= 400) return sendJson(res, cors, spec.status, errorBody(record, spec.status, spec.error));
      if (spec.json !== undefined) return sendJson(res, cors, spec.status || 200, spec.json);
      if (record.format === "tavily") return sendJson(res, cors, 200, { query: record.json?.query, results: spec.results || [] });
      const streamed = spec.stream === undefined ? record.stream : spec.stream;
      if (!streamed) return sendJson(res, cors, 200, wholeAnswer(record, spec));
      await sendStream(res, cors, record, spec);
    } catch {
      res.destroy();
    }
  }

  const fake = {
    url,
    hosts,
    requests,
    urlFor,
    /** Queues replies for the next calls to any service, in order. */
    reply(...specs) {
      anyQueue.specs.push(...specs);
      return fake;
    },
    /** Queues replies for calls that match: a service id, host or model, a record of fields, or a test. */
    replyFor(match, ...specs) {
      queues.push({ match: matcher(match), specs });
      return fake;
    },
    /** The next request that arrives. */
    nextRequest() {
      return new Promise((ok) => waiters.push(ok));
    },
    /** Waits until `n` requests in all have arrived. */
    async waitForRequests(n) {
      while (requests.length < n) await fake.nextRequest();
      return requests.slice(0, n);
    },
    /** Node's fetch, with the services' addresses sent to the fake. */
    fetch(address, init) {
      return globalFetch(urlFor(address) || address, init);
    },
    /** Answers a playwright page's or context's requests to the services from the fake (whole, not streamed). */
    async routeBrowser(target) {
      const names = HOSTS.map((h) => h.host.replace(/\./g, "\\.")).join("|");
      await target.route(new RegExp(`^https://(${names})/`), async (route) => {
        const r = route.request();
        if (r.method() === "OPTIONS") {
          return route.fulfill({ status: 204, headers: { "access-control-allow-origin": "*", "access-control-allow-headers": "*", "access-control-allow-methods": "*" } });
        }
        try {
          const answer = await globalFetch(urlFor(r.url()), { method: r.method(), headers: r.headers(), body: r.postData() ?? undefined });
          const body = Buffer.from(await answer.arrayBuffer());
          await route.fulfill({ status: answer.status, headers: Object.fromEntries(answer.headers), body });
        } catch {
          await route.abort("connectionreset").catch(() => {});
        }
      });
    },
    /** Forgets the requests and every queued reply. */
    reset() {
      requests.length = 0;
      queues.length = 0;
      anyQueue.specs.length = 0;
    },
    async close() {
      for (const s of sockets) s.destroy();
      await new Promise((ok) => server.close(ok));
    },
  };
  return fake;
}

// Node's own fetch, taken before a test puts `fake.fetch` in its place.
const nodeFetch = globalThis.fetch;
const globalFetch = (...args) => nodeFetch(...args);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const tick = () => new Promise((ok) => setImmediate(ok));

/** A gate for `steps`: the stream waits at `{ wait: gate }` until `gate.open()`. */
export function gate() {
  let open;
  const promise = new Promise((ok) => (open = ok));
  return { promise, open: () => open() };
}

function describe(req, raw) {
  const path = new URL(req.url, "http://x").pathname;
  const [, host = "", ...rest] = path.split("/");
  const entry = HOSTS.find((h) => h.host === host);
  let json = null;
  try {
    json = raw ? JSON.parse(raw) : null;
  } catch {
    json = null;
  }
  const rel = "/" + rest.join("/");
  const format = rel.endsWith("/v1/messages") ? "anthropic" : rel.endsWith("/chat/completions") ? "openai" : host === "api.tavily.com" ? "tavily" : "other";
  const messages = Array.isArray(json?.messages) ? json.messages : [];
  return {
    time: Date.now(),
    method: req.method,
    host,
    service: entry ? entry.id : "",
    path: rel,
    headers: { ...req.headers },
    raw,
    json,
    format,
    stream: json?.stream === true,
    model: json?.model,
    system: format === "anthropic" ? json?.system : messages.find((m) => m.role === "system")?.content,
    prompt: messages.find((m) => m.role === "user")?.content,
    aborted: false,
  };
}

function sendJson(res, cors, status, body) {
  res.writeHead(status, { ...cors, "content-type": "application/json" });
  res.end(JSON.stringify(body));
}

function errorBody(record, status, message = `error ${status}`) {
  if (record.format === "anthropic") return { type: "error", error: { type: status === 401 ? "authentication_error" : "invalid_request_error", message } };
  if (record.format === "tavily") return { detail: { error: message } };
  return { error: { message, type: "invalid_request_error", code: status } };
}

const usageOf = (spec) => (spec.usage === undefined ? DEFAULT_USAGE : spec.usage);

function wholeAnswer(record, spec) {
  const text = spec.text ?? "OK";
  const usage = usageOf(spec);
  if (record.format === "anthropic") {
    const out = {
      id: "msg_fake",
      type: "message",
      role: "assistant",
      model: record.model,
      content: [{ type: "text", text }],
      stop_reason: spec.stopReason || "end_turn",
    };
    if (usage) out.usage = { input_tokens: usage.in, output_tokens: usage.out, cache_read_input_tokens: usage.cacheRead || 0, cache_creation_input_tokens: usage.cacheCreation || 0 };
    return out;
  }
  const out = { id: "chatcmpl-fake", object: "chat.completion", model: record.model, choices: [{ index: 0, message: { role: "assistant", content: text }, finish_reason: "stop" }] };
  if (usage) out.usage = { prompt_tokens: usage.in, completion_tokens: usage.out, total_tokens: usage.in + usage.out };
  return out;
}

function piecesOf(spec) {
  if (Array.isArray(spec.pieces)) return spec.pieces;
  const text = spec.text ?? "OK";
  return text.match(/\s*\S+\s*/g) || (text ? [text] : []);
}

/** The streamed body as steps: the format's opening events, the pieces and misbehaviour, the closing events. */
function streamSteps(record, spec) {
  const anthropic = record.format === "anthropic";
  const usage = usageOf(spec);
  const ev = (type, data) => ({ raw: anthropic ? `event: ${type}\ndata: ${JSON.stringify({ type, ...data })}\n\n` : `data: ${JSON.stringify(data)}\n\n` });
  const body = [];
  let middle = spec.steps ? [...spec.steps] : piecesOf(spec);
  if (!spec.steps) {
    if (spec.breakAfter !== undefined) middle = [...middle.slice(0, spec.breakAfter), { break: true }];
    if (spec.stallAfter !== undefined) middle = [...middle.slice(0, spec.stallAfter), { stall: true }];
    for (let i = 0; i < (spec.pings || 0); i++) middle.unshift({ ping: true });
    if (spec.streamError) middle.push({ error: spec.streamError });
  }
  if (anthropic) {
    const u = usage ? { input_tokens: usage.in, output_tokens: 1, cache_read_input_tokens: usage.cacheRead || 0, cache_creation_input_tokens: usage.cacheCreation || 0 } : undefined;
    body.push(ev("message_start", { message: { id: "msg_fake", type: "message", role: "assistant", model: record.model, content: [], ...(u ? { usage: u } : {}) } }));
    body.push(ev("content_block_start", { index: 0, content_block: { type: "text", text: "" } }));
  } else {
    body.push(ev("chunk", { id: "chatcmpl-fake", choices: [{ index: 0, delta: { role: "assistant", content: "" } }] }));
  }
  for (const step of middle) {
    if (typeof step === "string") {
      body.push(anthropic ? ev("content_block_delta", { index: 0, delta: { type: "text_delta", text: step } }) : ev("chunk", { id: "chatcmpl-fake", choices: [{ index: 0, delta: { content: step } }] }));
    } else if (step.ping) {
      body.push(anthropic ? ev("ping", {}) : { raw: ": keep-alive\n\n" });
    } else if (step.error) {
      body.push(anthropic ? ev("error", { error: { type: "overloaded_error", message: step.error } }) : { raw: `data: ${JSON.stringify({ error: { message: step.error } })}\n\n` });
    } else body.push(step);
  }
  if (anthropic) {
    body.push(ev("content_block_stop", { index: 0 }));
    body.push(ev("message_delta", { delta: { stop_reason: spec.stopReason || "end_turn" }, ...(usage ? { usage: { output_tokens: usage.out } } : {}) }));
    body.push(ev("message_stop", {}));
  } else {
    body.push(ev("chunk", { id: "chatcmpl-fake", choices: [{ index: 0, delta: {}, finish_reason: "stop" }] }));
    if (usage) body.push(ev("chunk", { id: "chatcmpl-fake", choices: [], usage: { prompt_tokens: usage.in, completion_tokens: usage.out, total_tokens: usage.in + usage.out } }));
    body.push({ raw: "data: [DONE]\n\n" });
  }
  return body;
}

async function sendStream(res, cors, record, spec) {
  res.writeHead(200, { ...cors, "content-type": spec.contentType || "text/event-stream; charset=utf-8", "cache-control": "no-cache" });
  res.flushHeaders();
  for (const step of streamSteps(record, spec)) {
    if (res.destroyed) return;
    if (step.raw !== undefined) {
      res.write(step.raw);
      await tick();
    } else if (step.wait) {
      await (step.wait.promise || step.wait);
    } else if (step.delay) {
      await sleep(step.delay);
    } else if (step.break) {
      res.socket?.destroy();
      return;
    } else if (step.stall) {
      return; // the response stays open until the caller aborts or the fake closes
    }
  }
  res.end();
}

/**
 * A clock for the AI layer's timers (`setAiClock(clock)`, web/ai/clock.js):
 * time moves only when `advance(ms)` says so, running every timer due on the way.
 */
export function manualClock(start = Date.now()) {
  let now = start;
  let seq = 1;
  const timers = new Map();
  const add = (fn, ms, every) => {
    const id = seq++;
    timers.set(id, { at: now + Math.max(0, Number(ms) || 0), fn, every });
    return id;
  };
  return {
    now: () => now,
    setTimeout: (fn, ms) => add(fn, ms, null),
    clearTimeout: (id) => void timers.delete(id),
    setInterval: (fn, ms) => add(fn, ms, Math.max(1, Number(ms) || 0)),
    clearInterval: (id) => void timers.delete(id),
    /** Moves time on by `ms`, running due timers in order. */
    advance(ms) {
      const end = now + ms;
      for (;;) {
        let next = null;
        for (const [id, t] of timers) if (t.at <= end && (!next || t.at < next[1].at)) next = [id, t];
        if (!next) break;
        const [id, t] = next;
        now = t.at;
        if (t.every) t.at += t.every;
        else timers.delete(id);
        t.fn();
      }
      now = end;
    },
    /** How many timers are waiting. */
    pending: () => timers.size,
  };
}
