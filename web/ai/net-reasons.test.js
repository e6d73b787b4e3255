import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../foundation/lang.js";
import { networkReason, couldNotReach, hideKeys } from "./net-reasons.js";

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
