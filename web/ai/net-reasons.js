// Why a request never got an answer, in words a person understands. The HTTP
// client's own message (curl's inside the desktop program, the browser's
// outside it) is matched against the few reasons that matter; its exact words
// go to the log only. And the person's access keys cut out of any text a
// service sent back, before it is shown, stored or logged. Pure: no DOM, no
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

/** What stands in a message where an access key was cut out. */
export const KEY_HIDDEN = "••••";

// Shorter values are no real key, and cutting them would garble the message.
const KEY_MIN_LENGTH = 8;

/**
 * `text` with every access key of `keys` cut out: as it is, as it stands
 * inside a JSON string, and URL-encoded. Some services repeat the key they
 * were sent in their error body; their words are shown in the chats and
 * stored in the chat logs.
 */
export function hideKeys(text, keys) {
  let out = String(text ?? "");
  const forms = new Set();
  for (const raw of keys || []) {
    const key = typeof raw === "string" ? raw.trim() : "";
    if (key.length < KEY_MIN_LENGTH) continue;
    forms.add(key);
    forms.add(JSON.stringify(key).slice(1, -1));
    forms.add(encodeURIComponent(key));
  }
  // the longest first, so a key that holds another one is cut whole
  for (const form of [...forms].sort((a, b) => b.length - a.length)) {
    if (out.includes(form)) out = out.split(form).join(KEY_HIDDEN);
  }
  return out;
}
