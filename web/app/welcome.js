// The first-run guide: on a first start with no key anywhere, three steps
// (pick an AI, get a key from its site, paste and test it) in place of a wall
// of settings. Nothing is saved before a test passes; then the tested
// collaborator takes the place of the first one in the list.
import { e, useState, useRef, useEffect } from "../foundation/react.js";
import { L, tr } from "../foundation/lang.js";
import { openExternal } from "../foundation/services.js";
import { useDialogFocus } from "../foundation/dialog.js";
import { saveCollaboratorList } from "../storage/settings.js";
import { PROVIDERS, orderedProviderIds, defaultProviderId, loadCollaborators } from "../ai/providers.js";
import { PROVIDER_KEY_URLS, testCollaborator, guideCollaborator } from "./keys.js";

function Step({ n, title, children }) {
  return e(
    "li",
    { className: "wg-step" },
    e("span", { className: "wg-badge", "aria-hidden": "true" }, n),
    e("div", { className: "wg-step-body" }, e("h3", { className: "wg-step-title" }, title), children),
  );
}

/** The guide, over a dimming overlay that a click does not close; `onClose` ends it for this run. */
export function WelcomeGuide({ onClose }) {
  const [providerId, setProviderId] = useState(defaultProviderId);
  const [key, setKey] = useState("");
  const [test, setTest] = useState(null); // null, "testing" or a test result
  // Every change to the provider or the key starts a new attempt; a test that
  // comes back for an older one is dropped, so a result never stands beside
  // a key it did not test, and an older key is never saved.
  const attempt = useRef(0);
  const alive = useRef(true);
  const box = useRef(null);
  const testBtn = useRef(null);
  useDialogFocus(box, { onClose });
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  const recommended = defaultProviderId();
  const provider = PROVIDERS[providerId];
  const keyPage = PROVIDER_KEY_URLS[providerId];
  const passed = !!test && test !== "testing" && test.ok;

  const restart = () => {
    attempt.current++;
    setTest(null);
  };

  const runTest = async () => {
    const mine = ++attempt.current;
    const candidate = guideCollaborator(loadCollaborators()[0], providerId, key);
    setTest("testing");
    const result = await testCollaborator(candidate);
    if (!alive.current || attempt.current !== mine) return;
    if (result.ok) {
      const list = loadCollaborators();
      list[0] = candidate;
      saveCollaboratorList(list);
    }
    setTest(result);
  };

  // "Test it" is disabled while the test runs, which drops the focus out of
  // the guide; when it is usable again, a keyboard user is back on it (Tab
  // then reaches the button that carries on).
  useEffect(() => {
    if (test === "testing" || !test) return;
    const el = box.current;
    const now = typeof document !== "undefined" ? document.activeElement : null;
    if (el && testBtn.current && (!now || now === document.body || !el.contains(now))) testBtn.current.focus({ preventScroll: true });
  }, [test]);

  return e(
    "div",
    { className: "pm-modal-overlay wg-overlay" },
    e(
      "section",
      { className: "pm-modal wg-modal", role: "dialog", "aria-modal": "true", "aria-labelledby": "wg-title", ref: box },
      e("h2", { className: "wg-title", id: "wg-title" }, L("Welcome to Penmoor", "欢迎使用 Penmoor")),
      e("p", { className: "wg-lead" }, L("First, connect an AI — then it can write, read and think things through with you.", "先接上一个 AI，它就能陪你写、陪你读、陪你想。")),
      e(
        "ol",
        { className: "wg-steps" },
        e(
          Step,
          { n: "1", title: L("Pick an AI", "选一家 AI") },
          e(
            "select",
            {
              className: "pm-input wg-provider",
              value: providerId,
              "aria-label": L("Pick an AI", "选一家 AI"),
              onChange: (ev) => {
                setProviderId(ev.target.value);
                restart();
              },
            },
            orderedProviderIds().map((id) =>
              e("option", { key: id, value: id }, tr(PROVIDERS[id].label) + (id === recommended ? L(" — recommended", "（推荐）") : "")),
            ),
          ),
        ),
        e(
          Step,
          { n: "2", title: L("Get an API key there", "去它的网站申请一个 key") },
          e("p", { className: "wg-hint" }, L("Sign up, add a little credit, create a key and copy it.", "注册、充一点钱、新建一个 key，把那串字复制下来。")),
          keyPage
            ? e("button", { type: "button", className: "pm-icon-btn wg-key-page", onClick: () => openExternal(keyPage) }, L("Open its key page ↗", "打开它的 key 页面 ↗"))
            : null,
        ),
        e(
          Step,
          { n: "3", title: L("Paste the key here", "把 key 粘贴到这里") },
          e(
            "div",
            { className: "wg-key-row" },
            e("input", {
              className: "pm-input wg-key",
              type: "password",
              value: key,
              placeholder: (provider && provider.keyPlaceholder) || "API key",
              autoComplete: "off",
              spellCheck: false,
              autoCorrect: "off",
              autoCapitalize: "off",
              "aria-label": L("API key", "API key"),
              onChange: (ev) => {
                setKey(ev.target.value);
                restart();
              },
            }),
            e(
              "button",
              { type: "button", className: "pm-icon-btn wg-test", ref: testBtn, disabled: !key.trim() || test === "testing", onClick: runTest },
              test === "testing" ? L("Testing…", "正在试…") : L("Test it", "试一下能不能用"),
            ),
          ),
          test && test !== "testing"
            ? e(
                "p",
                { className: "wg-result " + (test.ok ? "wg-ok" : "wg-failed"), role: test.ok ? "status" : "alert" },
                test.ok ? L("✓ It works!", "✓ 能用了！") : "✗ " + (test.error || ""),
              )
            : null,
        ),
      ),
      e(
        "p",
        { className: "wg-privacy" },
        L(
          "The key stays on this computer. Requests go straight from the app to the provider you picked — nothing passes through us.",
          "key 只存在你这台电脑上。App 直接把请求发给你选的服务商，不经过我们。",
        ),
      ),
      e(
        "div",
        { className: "wg-foot" },
        e(
          "button",
          { type: "button", className: "wg-done" + (passed ? " wg-start" : ""), onClick: onClose },
          passed ? L("Start", "开始使用") : L("Look around first", "先随便看看，以后再说"),
        ),
      ),
    ),
  );
}
