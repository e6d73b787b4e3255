// Access keys: finding every key in a pasted text (a .env file, a note,
// "name: key" lines) and whose it is, the importer's rows and what saving the
// ticked ones does to the collaborator list, the one-word connection test that
// the importer, the cards and the first-run guide share, and the providers'
// key pages. No React and no DOM here: the importer's view is key-importer.js.
//
// Keys are secrets: nothing here writes one anywhere. The importer's tests are
// booked in the usage book under an id of their own per key (made at random,
// never from the key), which the saved collaborator's id replaces; a failure
// text never carries the key it tested.
import { L, tr, uid } from "../foundation/lang.js";
import { providerOf, collabName, isActive } from "../ai/providers.js";
import { callProvider } from "../ai/call.js";
import { errorHint } from "../ai/error-hints.js";

/** The provider id of the web-search service in the importer. */
export const SEARCH_PROVIDER = "tavily";

/** Names that say whose a key is when written beside it, matched in lower case, in table order. */
export const KEY_ALIASES = {
  anthropic: ["anthropic", "claude", "克劳德"],
  openai: ["openai", "chatgpt", "gpt"],
  google: ["google", "gemini", "谷歌"],
  xai: ["xai", "grok"],
  mistral: ["mistral"],
  openrouter: ["openrouter"],
  deepseek: ["deepseek", "深度求索"],
  qwen: ["qwen", "dashscope", "tongyi", "千问", "通义", "百炼", "阿里"],
  kimi: ["kimi", "moonshot", "月之暗面"],
  zhipu: ["zhipu", "bigmodel", "glm", "智谱"],
  doubao: ["doubao", "volcengine", "volc", "ark", "豆包", "火山", "方舟"],
  minimax: ["minimax"],
  siliconflow: ["siliconflow", "silicon", "硅基"],
  tavily: ["tavily"],
};

/** Where each provider hands out keys (opened in the default browser). */
export const PROVIDER_KEY_URLS = {
  anthropic: "https://console.anthropic.com/settings/keys",
  openai: "https://platform.openai.com/api-keys",
  google: "https://aistudio.google.com/apikey",
  xai: "https://console.x.ai/",
  mistral: "https://console.mistral.ai/api-keys",
  openrouter: "https://openrouter.ai/keys",
  deepseek: "https://platform.deepseek.com/api_keys",
  qwen: "https://bailian.console.aliyun.com/?apiKey=1",
  kimi: "https://platform.moonshot.cn/console/api-keys",
  zhipu: "https://open.bigmodel.cn/usercenter/apikeys",
  doubao: "https://console.volcengine.com/ark/region:ark+cn-beijing/apiKey",
  minimax: "https://platform.minimaxi.com/user-center/basic-information/interface-key",
  siliconflow: "https://cloud.siliconflow.cn/account/ak",
};

/** The web-search service's key page (Settings › Web search). */
export const SEARCH_KEY_URL = "https://app.tavily.com/home";

// The beginnings of the services' key forms.
const PREFIX = {
  anthropic: "sk-ant-",
  openrouter: "sk-or-",
  openai: "sk-proj-",
  google: "AIza",
  xai: "xai-",
  tavily: "tvly-",
  secret: "sk-", // shared by several services: says nothing about whose a key is
};

// A long word without a digit is not a key, unless it begins like one.
const DIGITLESS_KEY_PREFIXES = [PREFIX.secret, PREFIX.xai, PREFIX.tavily, PREFIX.google];

/** Whose key this is by its shape alone, or "" when the shape does not tell. */
export function providerFromKeyShape(key) {
  const k = String(key ?? "");
  const lower = k.toLowerCase();
  // Anthropic's and OpenRouter's keys also begin with the shared prefix, so they come first.
  if (lower.startsWith(PREFIX.anthropic)) return "anthropic";
  if (lower.startsWith(PREFIX.openrouter)) return "openrouter";
  if (lower.startsWith(PREFIX.openai)) return "openai";
  if (/^AIza[A-Za-z0-9_-]{30,}$/.test(k)) return "google";
  if (lower.startsWith(PREFIX.xai)) return "xai";
  if (lower.startsWith(PREFIX.tavily)) return SEARCH_PROVIDER;
  return "";
}

const LATIN_WORD = /^[a-z]+$/;
const isLatinLetter = (ch) => ch >= "a" && ch <= "z";

// A word of a–z counts only where it stands alone (so "ark" is not in "market",
// while "glm" is in "glm4"); any other alias counts wherever it occurs.
function aliasIn(text, alias) {
  if (!LATIN_WORD.test(alias)) return text.includes(alias);
  for (let at = text.indexOf(alias); at >= 0; at = text.indexOf(alias, at + 1)) {
    const before = at === 0 ? "" : text[at - 1];
    const after = text[at + alias.length] ?? "";
    if (!isLatinLetter(before) && !isLatinLetter(after)) return true;
  }
  return false;
}

/** The provider a text names ("" when none): the longest alias found, the first in table order between equals. */
export function providerFromLabel(text) {
  const t = String(text ?? "").toLowerCase();
  let best = "";
  let bestLength = 0;
  for (const [id, aliases] of Object.entries(KEY_ALIASES)) {
    for (const alias of aliases) {
      if (alias.length > bestLength && aliasIn(t, alias)) {
        best = id;
        bestLength = alias.length;
      }
    }
  }
  return best;
}

const KEY_RUN = /[A-Za-z0-9][A-Za-z0-9_.-]{17,}/g;
const MIN_KEY_LENGTH = 18;

// Model names that are long enough to pass for a key ("claude-3-5-sonnet-20241022",
// "Qwen2.5-72B-Instruct", a Doubao endpoint "ep-20250101123456-abcde") often
// stand in the same .env file as the keys. They begin with a model family's
// name and a separator, which no service's key does.
const MODEL_FAMILIES = new Set([
  "claude", "gpt", "chatgpt", "gemini", "gemma", "grok", "mistral", "mixtral", "codestral", "ministral",
  "deepseek", "qwen", "qwq", "kimi", "moonshot", "glm", "chatglm", "doubao", "minimax", "abab", "llama",
]);

/** Whether a candidate reads as a model's name rather than a key. */
export function looksLikeModelId(token) {
  const t = String(token ?? "");
  if (/^ep-\d{8,}-[a-z0-9]+$/i.test(t)) return true;
  const m = /^([A-Za-z]+)\d*(?:\.\d+)?[-._]/.exec(t);
  return !!m && MODEL_FAMILIES.has(m[1].toLowerCase());
}

/** The key candidates of one line, in order. */
export function keyTokens(line) {
  const out = [];
  for (const m of String(line ?? "").matchAll(KEY_RUN)) {
    const token = m[0].replace(/[._-]+$/, "");
    if (token.length < MIN_KEY_LENGTH) continue;
    // an environment variable's name, such as DEEPSEEK_API_KEY
    if (/^[A-Z0-9_]+$/.test(token) && token.includes("_")) continue;
    // an ordinary long word
    if (!/[0-9]/.test(token) && !DIGITLESS_KEY_PREFIXES.some((p) => token.startsWith(p))) continue;
    if (looksLikeModelId(token)) continue;
    out.push(token);
  }
  return out;
}

/**
 * Every key of a pasted text, in the order written, each once, with whose it
 * is: its shape decides first, else a name on its own line, else a name on
 * the line just before it (a blank line in between forgets that name).
 */
export function parseKeyDump(text) {
  const found = [];
  const seen = new Set();
  let pending = "";
  for (const raw of String(text ?? "").split("\n")) {
    const line = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
    const tokens = keyTokens(line);
    if (tokens.length === 0) {
      pending = line.trim() ? providerFromLabel(line) : "";
      continue;
    }
    let rest = line;
    for (const token of tokens) rest = rest.split(token).join(" ");
    const named = providerFromLabel(rest) || pending;
    for (const token of tokens) {
      if (seen.has(token)) continue;
      seen.add(token);
      found.push({ key: token, providerId: providerFromKeyShape(token) || named });
    }
    pending = "";
  }
  return found;
}

/** A key as it may be shown: its first 6 characters, "…", its last 4. */
export function maskKey(key) {
  const k = String(key ?? "");
  return k.slice(0, 6) + "…" + k.slice(-4);
}

// ---- the connection test ----------------------------------------------------------------

export const TEST_SYSTEM = "This is a connection test. Reply with just the word OK.";
export const TEST_PROMPT = "OK?";
/** At most this many connection tests run at once. */
export const TEST_LIMIT = 3;


// Some services repeat the key they refused in their error text; it is never shown.
const SHORTEST_SECRET = 8;
function replaceKey(text, key, by) {
  const k = String(key ?? "").trim();
  return k.length >= SHORTEST_SECRET ? text.split(k).join(by) : text;
}

/**
 * What the person reads when a test failed: a plain hint when the message
 * matches one, with the start of the message in brackets; else the start of
 * the message. The tested key, if the message repeats it, shows masked.
 */
export function testFailureText(message, key = "") {
  const msg = String(message ?? "");
  const hint = errorHint(replaceKey(msg, key, " "));
  const shown = replaceKey(msg, key, maskKey(String(key).trim()));
  return hint ? `${hint} (${shown.slice(0, 120)})` : shown.slice(0, 200);
}

/**
 * One tiny call to the collaborator, booked under "test" for its id. Resolves
 * to { ok } or { ok: false, error }; never fails.
 */
export async function testCollaborator(collab) {
  try {
    const answer = await callProvider(collab, TEST_SYSTEM, TEST_PROMPT, { feature: "test" });
    if (typeof answer === "string" && answer.trim()) return { ok: true };
    return { ok: false, error: L("It answered with nothing — check the model name.", "它什么也没回 —— 看看模型名对不对。") };
  } catch (err) {
    const message = err && typeof err.message === "string" ? err.message : String(err);
    return { ok: false, error: testFailureText(message, collab && collab.apiKey) };
  }
}

/**
 * A usage-book id for the importer's tests of one key. The key belongs to no
 * collaborator yet; its tests are booked under this id, made at random (never
 * from the key), until saving the key moves them to its collaborator.
 */
export function importTestId() {
  return "key-test-" + uid();
}

/**
 * The collaborator an importer row is tested as: no name, no personality, no
 * id of a listed collaborator (the row's `usageId`, else a new one).
 */
export function importTestCollaborator({ key, providerId, modelId, usageId }) {
  return {
    id: usageId || importTestId(),
    providerId,
    modelId: String(modelId ?? "").trim(),
    apiKey: key,
    name: "",
    persona: "",
    enabled: true,
  };
}

/**
 * Runs `run(job)` for every job, at most `limit` at a time: that many workers
 * take jobs from one shared queue in order. Resolves when all are done.
 */
export async function inTurns(jobs, run, limit = TEST_LIMIT) {
  const queue = [...jobs];
  const worker = async () => {
    while (queue.length > 0) {
      const job = queue.shift();
      try {
        await run(job);
      } catch {
        // one job's failure is its own; the others go on
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, queue.length) }, worker));
}

/**
 * Tests importer rows (`{ key, providerId, modelId }`) three at a time.
 * `current(job)` says whether the job still stands (its row was not changed
 * since); a job that no longer stands is skipped, and its result, if it comes
 * after a change, is not handed on. `onResult(job, result)` gets each result
 * as soon as it arrives.
 */
export function testKeys(jobs, { current = () => true, onResult = () => {}, test = testCollaborator } = {}) {
  return inTurns(jobs, async (job) => {
    if (!current(job)) return;
    const result = await test(importTestCollaborator(job));
    if (current(job)) onResult(job, result);
  });
}

// ---- the importer's rows ----------------------------------------------------------------

const firstModelOf = (providerId) => providerOf(providerId)?.models?.[0]?.id ?? "";

/** Whether a provider id is one the importer can place: a provider of the table, or the web search. */
export const isImportProvider = (id) => id === SEARCH_PROVIDER || !!providerOf(id);

/**
 * The importer's rows: each found key with what the person changed for it.
 * `choices`: key → { providerId, modelId, ticked }, only what was changed;
 * `tests`: key → "testing" or a test result.
 */
export function importerRows({ found = [], choices = {}, tests = {}, collaborators = [], searchKey = "" }) {
  const held = new Set((collaborators || []).map((c) => c && c.apiKey).filter((k) => typeof k === "string" && k !== ""));
  return found.map(({ key, providerId: foundProvider }) => {
    const choice = (choices && choices[key]) || {};
    const providerId = choice.providerId !== undefined ? choice.providerId : foundProvider;
    const isSearch = providerId === SEARCH_PROVIDER;
    const modelChosen = choice.modelId !== undefined;
    const modelId = isSearch ? "" : modelChosen ? String(choice.modelId) : firstModelOf(providerId);
    const already = isSearch ? !!searchKey && key === searchKey : held.has(key);
    const known = isImportProvider(providerId);
    const tickable = known && !already;
    const test = (tests && tests[key]) || null;
    const failed = !!test && test !== "testing" && !test.ok;
    const ticked = tickable && (choice.ticked !== undefined ? !!choice.ticked : !failed);
    const testable = !isSearch && !!providerOf(providerId) && modelId.trim() !== "";
    return { key, mask: maskKey(key), providerId: known ? providerId : "", modelId, modelChosen, already, tickable, ticked, testable, test, status: rowStatus({ already, known, isSearch, searchKey, test, modelId }) };
  });
}

function rowStatus({ already, known, isSearch, searchKey, test, modelId }) {
  if (already) return { kind: "already", text: L("Already in your list — won’t be added twice.", "已经在你的列表里了，不会重复加。") };
  if (!known) return { kind: "unknown", text: L("Can’t tell whose key this is — pick one above.", "认不出这是哪家的 key —— 在上面选一家。") };
  if (isSearch) {
    return {
      kind: "search",
      text: searchKey
        ? L("Goes in “Web search” — replaces the key there now.", "会放进「联网搜索」那一栏 —— 替换现在那个。")
        : L("Goes in “Web search”.", "会放进「联网搜索」那一栏。"),
    };
  }
  if (test === "testing") return { kind: "testing", text: L("Testing…", "正在试…") };
  if (test) return test.ok ? { kind: "ok", text: L("✓ Works", "✓ 能用") } : { kind: "failed", text: "✗ " + (test.error || "") };
  if (!modelId.trim()) return { kind: "no-model", text: L("This one needs a model name before it can be tried or used.", "这家要自己填模型名，填了才能试、才能用。") };
  return null;
}

/** What the importer hands over for saving: one item per ticked row. */
export function importItems(rows) {
  return rows
    .filter((r) => r.ticked)
    .map((r) => ({ key: r.key, providerId: r.providerId, modelId: r.modelId.trim(), modelChosen: r.modelChosen, ok: !!(r.test && r.test !== "testing" && r.test.ok) }));
}

// ---- saving -------------------------------------------------------------------------------

/**
 * The ticked keys applied to a copy of the collaborator list: a key fills a
 * card of its provider that has none, else becomes a new collaborator at the
 * end; a web-search key replaces the web-search key. Everything is saved
 * switched off, except that when nobody was active the first key that passed
 * its test (and has a model) switches itself on, so the program is usable at
 * once. An item's `usageId` (its tests' id in the usage book) goes into
 * `usageMoves` ({ from, to, collab }) with the collaborator the key went to.
 * Returns { collaborators, searchKey (to save, or null), saved, usageMoves,
 * message }; the Settings drawer saves them.
 */
export function importKeys(collaborators, items, currentSearchKey = "") {
  const usageMoves = [];
  const list = (Array.isArray(collaborators) ? collaborators : []).map((c) => ({ ...c }));
  const anyoneActive = list.some(isActive);
  const chosen = (items || []).filter((it) => it && typeof it.key === "string" && it.key !== "");
  const starter = anyoneActive ? null : chosen.find((it) => it.providerId !== SEARCH_PROVIDER && it.ok && String(it.modelId ?? "").trim() !== "") || null;

  let searchKey = null;
  let saved = 0;
  for (const item of chosen) {
    if (item.providerId === SEARCH_PROVIDER) {
      // the same key as the one in place is nothing new to save
      searchKey = item.key === currentSearchKey ? searchKey : item.key;
      continue;
    }
    const provider = providerOf(item.providerId);
    if (!provider) continue;
    const modelId = String(item.modelId ?? "").trim();
    const on = item === starter;
    const blank = list.find((c) => c.providerId === item.providerId && !String(c.apiKey ?? "").trim());
    if (blank) {
      blank.apiKey = item.key;
      if (item.modelChosen) blank.modelId = modelId;
      else if (!String(blank.modelId ?? "").trim()) blank.modelId = modelId;
      blank.enabled = !!blank.enabled || on;
      if (item.usageId) usageMoves.push({ from: item.usageId, to: blank.id, collab: blank });
    } else {
      const sameProvider = list.filter((c) => c.providerId === item.providerId).length;
      const added = {
        id: "collab-" + uid(),
        providerId: item.providerId,
        modelId,
        apiKey: item.key,
        name: sameProvider === 0 ? "" : `${tr(provider.defaultName)} ${sameProvider + 1}`,
        persona: "",
        enabled: on,
      };
      list.push(added);
      if (item.usageId) usageMoves.push({ from: item.usageId, to: added.id, collab: added });
    }
    saved++;
  }
  return { collaborators: list, searchKey, saved, usageMoves, message: importMessage(saved, searchKey !== null, list) };
}

/** The line shown after saving: what was saved, who is switched on now, and where the rest are. */
export function importMessage(saved, searchSaved, list) {
  const parts = [];
  if (saved > 0) {
    parts.push(
      L(
        `Saved ${saved} AI key${saved === 1 ? "" : "s"}${searchSaved ? " and the web-search key" : ""}. `,
        `存好了 ${saved} 个 AI 的 key${searchSaved ? "，还有联网搜索的 key" : ""}。`,
      ),
    );
  } else if (searchSaved) {
    parts.push(L("Saved the web-search key. ", "联网搜索的 key 存好了。"));
  }
  const active = (list || []).filter(isActive).map(collabName);
  if (active.length > 0) parts.push(L(`Switched on now: ${active.join(", ")}. `, `现在启用中：${active.join("、")}。`));
  if (saved > 0) parts.push(L("The rest are saved but off — switch on the ones you want below.", "其余的存着但关着 —— 想让谁发言，在下面把它的「启用」打开。"));
  return parts.join("").trimEnd();
}

// ---- the first-run guide's collaborator -----------------------------------------------------

/**
 * The collaborator the first-run guide tests and, once it works, saves in
 * place of the first: the first collaborator with the chosen provider, the
 * key trimmed, switched on, and a model: for a provider that lists models,
 * the first collaborator's when it is already on this provider with a listed
 * model, else the provider's first; for one that lists none, the present one.
 */
export function guideCollaborator(first, providerId, key) {
  const base = first && typeof first === "object" ? first : {};
  const models = providerOf(providerId)?.models ?? [];
  const present = typeof base.modelId === "string" ? base.modelId : "";
  let modelId = present;
  if (models.length > 0) {
    const keeps = base.providerId === providerId && models.some((m) => m.id === present);
    modelId = keeps ? present : models[0].id;
  }
  return { ...base, providerId, apiKey: String(key ?? "").trim(), enabled: true, modelId };
}
