// Why a request never got an answer, in words a person understands. The HTTP
// client's own message (curl's inside the desktop program, the browser's
// outside it) is matched against the few reasons that matter; its exact words
// go to the log only. Pure: no DOM, no network.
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
