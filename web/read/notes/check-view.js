// A note card's check: the block with the verdict, the checker's words and
// the sources it was really given (text on buttons, opened only through the
// link opener), the failure of the last check under the earlier check it
// leaves standing, and the button in the foot. Clicks here never select the card.
import { e, Fragment } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { openExternal } from "../../foundation/services.js";
import { sourceLabel, verdictLine } from "./check-model.js";

const quiet = (fn) => (ev) => {
  ev.stopPropagation();
  fn();
};

export function CheckBlock({ a, error }) {
  const earlier = Verdict({ check: a.check });
  if (!error) return earlier;
  const failed = e("div", { className: "rd-note-check failed" }, L("Could not check it: ", "没核对成：") + error);
  return earlier ? e(Fragment, null, earlier, failed) : failed;
}

// The stored check: its verdict, the checker's words and its sources.
function Verdict({ check }) {
  if (!check || !check.verdict) return null;
  const line = verdictLine(check);
  const sources = Array.isArray(check.sources) ? check.sources : [];
  return e(
    "div",
    { className: "rd-note-check v-" + check.verdict },
    e("span", { className: "rd-check-mark" }, line.mark),
    " ",
    e("span", { className: "rd-check-head" }, line.head),
    e("span", { className: "rd-check-text" }, line.text),
    sources.length
      ? e(
          "div",
          { className: "rd-check-sources" },
          sources.map((url, i) =>
            e("button", { key: i, type: "button", className: "rd-check-source", title: url, onClick: quiet(() => openExternal(url)) }, sourceLabel(url)),
          ),
        )
      : null,
  );
}

export function CheckButton({ a, checking, onCheck }) {
  return e(
    "button",
    {
      type: "button",
      className: "rd-note-check-btn",
      disabled: checking,
      title: L("Ask another AI to look for mistakes in this note", "让另一个 AI 挑挑这条注释有没有错"),
      onClick: quiet(onCheck),
    },
    checking ? L("Checking…", "核对中…") : a.check ? L("Check again", "再核对") : L("Check", "核对"),
  );
}
