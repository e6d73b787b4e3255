// Why a request never got an answer, in words a person understands. The HTTP
// client's own message (curl's inside the desktop program, the browser's
// outside it) is matched against the few reasons that matter; its exact words
// go to the log only. And the person's access keys, whole or in pieces, cut
// out of any text a service sent back, before it is shown, stored or logged,
// and out of everything a request carries before it leaves. Pure: no DOM, no
// network.
import { L } from "../foundation/lang.js";

// In order: the first that matches wins.
const REASONS = [
  {
    re: /not allowed/i,
    text: () => L("the app is not allowed to reach this address", "App 不允许访问这个地址"),
  },
  {
    re: /certificate|SSL peer|self.signed|TLS|handshake|CERT_|unable to get local issuer/i,
    text: () =>
      L("its security certificate was refused (a proxy or firewall may be in the way)", "它的安全证书没有通过验证（可能有代理或防火墙挡在中间）"),
  },
  {
    re: /timed? ?out|timeout|ETIMEDOUT/i,
    text: () => L("it took too long to answer — try again in a moment", "等了太久没有回应 —— 过一会儿再试"),
  },
  {
    re: /resolve host|could not resolve|name or service not known|ENOTFOUND|getaddrinfo|ERR_NAME_NOT_RESOLVED|DNS/i,
    text: () =>
      L("its server’s name could not be found — check the internet connection", "找不到它的服务器 —— 检查一下网络连接"),
  },
  {
    re: /network is unreachable|no route|ENETUNREACH|internet disconnected|ERR_INTERNET_DISCONNECTED|offline/i,
    text: () => L("there is no internet connection", "没有连上网络"),
  },
  {
    re: /refused|ECONNREFUSED|couldn'?t connect|failed to connect/i,
    text: () => L("the server refused the connection", "服务器拒绝了连接"),
  },
  {
    re: /reset|ECONNRESET|closed|empty reply|recv failure|send failure/i,
    text: () => L("the connection broke off — try again", "连接中途断了 —— 再试一次"),
  },
  {
    re: /failed to fetch|fetch failed|networkerror|load failed|network/i,
    text: () => L("no connection (offline, or blocked by a proxy)", "连不上（可能没联网，或者被代理挡住了）"),
  },
];

/** The plain reason for a failed request, from the HTTP client's message. */
export function networkReason(message) {
  const msg = String(message ?? "");
  const hit = REASONS.find((r) => r.re.test(msg));
  return hit ? hit.text() : L("the connection failed", "连接失败了");
}

/** "Could not reach {who}: " and the plain reason, in the interface language. */
export function couldNotReach(who, message) {
  const reason = networkReason(message);
  return L(`Could not reach ${who}: ${reason}`, `连不上 ${who}：${reason}`);
}

/** What stands in a message where an access key, or a piece of one, was cut out. */
export const KEY_HIDDEN = "••••";

// Shorter values are no real key, and cutting them would garble the message.
const KEY_MIN_LENGTH = 8;
/** The shortest piece of a key's secret part cut out of what a service says. */
export const SECRET_RUN_MIN = 5;
/** The shortest piece of a key's secret part cut out of what is sent to a service. */
export const SENT_RUN_MIN = 8;
// A secret part shorter than this is no service's key (a stand-in such as
// "sk-try-anything"): its pieces would be ordinary words, and only the whole
// key is cut.
const SECRET_MIN_LENGTH = 12;

/**
 * The part of a key past its public prefix: the leading short lower-case
 * words each followed by "-" or "_" ("sk-ant-api03-", "sk-proj-", "tvly-dev-"),
 * at most three of them. The prefix says only which service a key is for.
 */
export function keySecretPart(key) {
  const k = String(key ?? "").trim();
  const prefix = /^(?:[a-z][a-z0-9]{0,5}[-_]){1,3}/.exec(k);
  return prefix ? k.slice(prefix[0].length) : k;
}

/**
 * The stretches of `text` that repeat at least `min` characters of `secret`
 * in a row, as [start, end) pairs. Every such stretch holds one of the
 * secret's pieces of `m` characters that start at a multiple of `step`, so
 * only those pieces are looked for, and each one found is grown both ways as
 * far as text and secret agree.
 */
function secretStretches(text, secret, min, out) {
  const m = Math.ceil((min + 1) / 2);
  const step = min - m + 1;
  for (let o = 0; o + m <= secret.length; o += step) {
    const piece = secret.slice(o, o + m);
    for (let at = text.indexOf(piece); at >= 0; at = text.indexOf(piece, at + 1)) {
      let a = at;
      let so = o;
      while (a > 0 && so > 0 && text[a - 1] === secret[so - 1]) {
        a--;
        so--;
      }
      let b = at + m;
      let eo = o + m;
      while (b < text.length && eo < secret.length && text[b] === secret[eo]) {
        b++;
        eo++;
      }
      if (b - a >= min) out.push([a, b]);
    }
  }
}

/**
 * A function that cuts the access keys of `keys` out of a text: each key
 * whole, as it is, as it stands inside a JSON string and URL-encoded; then
 * every run of `runs` or more characters of a key's secret part (a key echoed
 * cut short, "sk-ant-api03-MODECHE...abcdef"). Its public prefix and runs
 * shorter than that stay, as does every word that is no piece of a key.
 */
export function keyHider(keys, { runs = SECRET_RUN_MIN } = {}) {
  const forms = new Set();
  const secrets = new Set();
  for (const raw of keys || []) {
    const key = typeof raw === "string" ? raw.trim() : "";
    if (key.length < KEY_MIN_LENGTH) continue;
    forms.add(key);
    forms.add(JSON.stringify(key).slice(1, -1));
    forms.add(encodeURIComponent(key));
    const secret = keySecretPart(key);
    if (secret.length >= SECRET_MIN_LENGTH) secrets.add(secret);
  }
  // the longest first, so a key that holds another one is cut whole
  const whole = [...forms].sort((a, b) => b.length - a.length);
  return (value) => {
    let out = String(value ?? "");
    if (!whole.length) return out;
    for (const form of whole) if (out.includes(form)) out = out.split(form).join(KEY_HIDDEN);
    const found = [];
    for (const secret of secrets) secretStretches(out, secret, runs, found);
    if (!found.length) return out;
    found.sort((x, y) => x[0] - y[0]);
    const merged = [];
    for (const [a, b] of found) {
      const last = merged[merged.length - 1];
      if (last && a <= last[1]) last[1] = Math.max(last[1], b);
      else merged.push([a, b]);
    }
    let cut = "";
    let from = 0;
    for (const [a, b] of merged) {
      cut += out.slice(from, a) + KEY_HIDDEN;
      from = b;
    }
    return cut + out.slice(from);
  };
}

/**
 * `text` with every access key of `keys` cut out, whole or in pieces (see
 * `keyHider`). Some services repeat the key they were sent in their error
 * body, whole or shortened; their words are shown in the chats and stored in
 * the chat logs.
 */
export function hideKeys(text, keys, options) {
  return keyHider(keys, options)(text);
}

/**
 * A request body (any JSON value) with the keys cut out of every text in it
 * (see `keyHider`; member names are the protocol's own and stay). Whatever
 * put a key into a prompt (a passage of a file, a pasted note), it does not
 * leave this computer there.
 */
export function hideKeysInside(value, keys, options = { runs: SENT_RUN_MIN }) {
  const hide = keyHider(keys, options);
  const walk = (v) => {
    if (typeof v === "string") return hide(v);
    if (Array.isArray(v)) return v.map(walk);
    if (v && typeof v === "object") {
      const out = {};
      for (const [k, x] of Object.entries(v)) out[k] = walk(x);
      return out;
    }
    return v;
  };
  return walk(value);
}
