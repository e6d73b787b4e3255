// Plain hints for a failed AI call: the key not accepted, no credit left, the
// service out of reach. The connection test words its failures with them, and
// every chat and reading aid puts them in front of the service's own words,
// so the person knows what to do about it.
import { L } from "../foundation/lang.js";

const HINTS = [
  {
    re: /401|403|auth|invalid.*key|api key|unauthor/i,
    text: () => L("The key isn’t accepted — copy it again, whole.", "key 不对 —— 重新完整复制一次。"),
  },
  {
    re: /402|balance|insufficient|quota|余额|credit/i,
    text: () => L("The key works, but the account has no credit left.", "key 是对的，但账户里没钱了，先去充值。"),
  },
  {
    re: /fetch|network|load failed|timed? ?out|超过/i,
    text: () => L("Couldn’t reach it — check the internet connection or proxy.", "连不上 —— 看看网络或者翻墙工具开没开。"),
  },
];

/** The hint for a failure's message, in the interface language, or "" when none fits. */
export function errorHint(message) {
  const msg = String(message ?? "");
  const hint = HINTS.find((h) => h.re.test(msg));
  return hint ? hint.text() : "";
}

/** A failure's message text. */
export function errorMessageOf(err) {
  return err && typeof err.message === "string" ? err.message : String(err ?? "");
}

/** A failure as shown to the person: the hint, when one fits, then the service's words in brackets. */
export function hintedError(err) {
  const msg = errorMessageOf(err);
  const hint = errorHint(msg);
  return hint ? `${hint} (${msg})` : msg;
}
