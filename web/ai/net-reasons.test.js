import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../foundation/lang.js";
import { networkReason, couldNotReach, hideKeys, hideKeysInside, keySecretPart } from "./net-reasons.js";

// What the HTTP clients say (curl inside the desktop program, Chromium, WebKit
// and Node outside it), and what the person reads instead.
const CASES = [
  ["Could not resolve host: api.anthropic.com", "its server’s name could not be found — check the internet connection", "找不到它的服务器 —— 检查一下网络连接"],
  ["getaddrinfo ENOTFOUND api.deepseek.com", "its server’s name could not be found — check the internet connection", "找不到它的服务器 —— 检查一下网络连接"],
  ["Connection timed out after 10001 milliseconds", "it took too long to answer — try again in a moment", "等了太久没有回应 —— 过一会儿再试"],
  ["Operation timed out after 30000 milliseconds with 0 bytes received", "it took too long to answer — try again in a moment", "等了太久没有回应 —— 过一会儿再试"],
  ["SSL certificate problem: unable to get local issuer certificate", "its security certificate was refused (a proxy or firewall may be in the way)", "它的安全证书没有通过验证（可能有代理或防火墙挡在中间）"],
  ["SSL peer certificate or SSH remote key was not OK", "its security certificate was refused (a proxy or firewall may be in the way)", "它的安全证书没有通过验证（可能有代理或防火墙挡在中间）"],
  ["Failed to connect to api.x.ai port 443 after 3 ms: Connection refused", "the server refused the connection", "服务器拒绝了连接"],
  ["Network is unreachable", "there is no internet connection", "没有连上网络"],
  ["Failed to fetch", "no connection (offline, or blocked by a proxy)", "连不上（可能没联网，或者被代理挡住了）"],
  ["fetch failed", "no connection (offline, or blocked by a proxy)", "连不上（可能没联网，或者被代理挡住了）"],
  ["Load failed", "no connection (offline, or blocked by a proxy)", "连不上（可能没联网，或者被代理挡住了）"],
  ["NetworkError when attempting to fetch resource.", "no connection (offline, or blocked by a proxy)", "连不上（可能没联网，或者被代理挡住了）"],
  ["Recv failure: Connection reset by peer", "the connection broke off — try again", "连接中途断了 —— 再试一次"],
  ["not allowed: http.fetch https://example.com", "the app is not allowed to reach this address", "App 不允许访问这个地址"],
  ["something nobody expected", "the connection failed", "连接失败了"],
];

test("every client message becomes a plain reason, in English and Chinese, and the library's words never show", () => {
  for (const [lang, col] of [["en", 1], ["zh", 2]]) {
    setLang(lang);
    for (const row of CASES) {
      assert.equal(networkReason(row[0]), row[col], `${lang}: ${row[0]}`);
      const shown = couldNotReach("Anthropic", row[0]);
      assert.equal(shown, lang === "en" ? `Could not reach Anthropic: ${row[1]}` : `连不上 Anthropic：${row[2]}`);
      assert.ok(!shown.includes(row[0]), "the client's own words stay out");
    }
  }
  setLang("en");
});

test("access keys are cut out of a service's words in every form they come back in, short values left alone", () => {
  const key = "sk-live/0123456789+abc";
  const cases = [
    // [text, keys, expected]
    [`bad key ${key}`, [key], "bad key ••••"],
    [`{"key":"${JSON.stringify(key).slice(1, -1)}"}`, [key], '{"key":"••••"}'],
    [`?key=${encodeURIComponent(key)}&x=1`, [key], "?key=••••&x=1"],
    [`${key} and ${key}`, [key], "•••• and ••••"],
    [`one sk-aaaaaaaa-longer, one sk-aaaaaaaa`, ["sk-aaaaaaaa", "sk-aaaaaaaa-longer"], "one ••••, one ••••"],
    [`  ${key}  `, [`  ${key}\n`], "  ••••  "],
    ["error 401: key abc", ["abc", "", null, undefined, 42], "error 401: key abc"],
    ["nothing to cut", [], "nothing to cut"],
    [null, [key], ""],
  ];
  for (const [text, keys, want] of cases) assert.equal(hideKeys(text, keys), want, String(text));
});

// A key as a service makes them: a public prefix, then the secret.
const CLAUDE = "sk-ant-api03-MODECHEq7Zt9Lw2Xp4Rv8Yn1Bc6Dh3Jk5Mf0Gs-abcdef";
const SECRET = "MODECHEq7Zt9Lw2Xp4Rv8Yn1Bc6Dh3Jk5Mf0Gs-abcdef";
const SEARCH = "tvly-dev-Qx7Lm2Np9Rs4Tv6Wy8Za1Bc3";

test("a key's public prefix: short lower-case words before its secret, at most three", () => {
  const cases = [
    [CLAUDE, SECRET],
    ["sk-proj-AbC9dEf8GhI7jKl6", "AbC9dEf8GhI7jKl6"],
    ["sk-or-v1-0a1b2c3d4e5f6a7b8c9d", "0a1b2c3d4e5f6a7b8c9d"],
    [SEARCH, "Qx7Lm2Np9Rs4Tv6Wy8Za1Bc3"],
    ["sk-0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"],
    ["AIzaSyD4x9Qm2Lp7Rt5Vw3Yz8Bc1Nf6Hj0Kg", "AIzaSyD4x9Qm2Lp7Rt5Vw3Yz8Bc1Nf6Hj0Kg"],
    ["9f8e7d6c-5b4a-3c2d-1e0f-a1b2c3d4e5f6", "9f8e7d6c-5b4a-3c2d-1e0f-a1b2c3d4e5f6"],
    ["  sk-ant-api03-x-y-z-Secret  ", "x-y-z-Secret"],
  ];
  for (const [key, secret] of cases) assert.equal(keySecretPart(key), secret, key);
});

test("a key echoed cut short: every run of five or more of its secret characters is cut, the prefix and ordinary words stay", () => {
  const cases = [
    // [what, text, expected]
    ["its first 20 and last 6 characters", "Invalid key sk-ant-api03-MODECHE...abcdef", "Invalid key sk-ant-api03-••••...••••"],
    ["the whole key, as before", `bad key ${CLAUDE}!`, "bad key ••••!"],
    ["five characters of the secret", `key ending in ${SECRET.slice(-5)} was revoked`, "key ending in •••• was revoked"],
    ["four characters are left, as the program's own mask shows them", `key ending in ${SECRET.slice(-4)} was revoked`, `key ending in ${SECRET.slice(-4)} was revoked`],
    ["a run from the middle, inside other characters", `x${SECRET.slice(10, 22)}y`, "x••••y"],
    ["two runs side by side are one mask", SECRET.slice(0, 6) + SECRET.slice(30, 36), "••••"],
    ["the prefix alone, and pieces of it", "sk-ant-api03- and api03 and sk-ant", "sk-ant-api03- and api03 and sk-ant"],
    ["another case is another text", SECRET.slice(0, 7).toLowerCase(), SECRET.slice(0, 7).toLowerCase()],
    ["ordinary words", "Invalid API key provided. Check your account settings.", "Invalid API key provided. Check your account settings."],
    ["the web-search key's secret", "tvly-dev-Qx7Lm...1Bc3 is not valid", "tvly-dev-••••...1Bc3 is not valid"],
    ["a stand-in's short secret is an ordinary word: only the whole key goes", "anything sk-try-anything anything", "anything •••• anything"],
  ];
  for (const [what, text, want] of cases) assert.equal(hideKeys(text, [CLAUDE, SEARCH, "sk-try-anything"]), want, what);
});

test("a request body: every text in it without keys or runs of eight of their secret characters; everything else as it was", () => {
  const body = {
    model: "claude-sonnet-5",
    max_tokens: 16000,
    stream: true,
    system: `Catalogue: notes.txt ${CLAUDE}`,
    messages: [
      { role: "user", content: `passage: "apiKey":"${CLAUDE.slice(0, 30)}` },
      { role: "assistant", content: `tail ${SECRET.slice(-8)} and ${SECRET.slice(-7)}` },
    ],
    nested: [[`${SEARCH} and "anything"`], null, false, 0],
  };
  const sent = hideKeysInside(body, [CLAUDE, SEARCH, "sk-try-anything"]);
  assert.deepEqual(sent, {
    model: "claude-sonnet-5",
    max_tokens: 16000,
    stream: true,
    system: "Catalogue: notes.txt ••••",
    messages: [
      { role: "user", content: 'passage: "apiKey":"sk-ant-api03-••••' },
      { role: "assistant", content: `tail •••• and ${SECRET.slice(-7)}` },
    ],
    nested: [['•••• and "anything"'], null, false, 0],
  });
  assert.equal(body.system, `Catalogue: notes.txt ${CLAUDE}`, "the caller's body is left as it was");
  assert.deepEqual(hideKeysInside(body, []), body, "without keys, nothing changes");
});
