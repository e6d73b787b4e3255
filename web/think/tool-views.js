// The debate's setup dialog: the motion, the side for and the side against.
import { e, useRef } from "../foundation/react.js";
import { L } from "../foundation/lang.js";
import { collabName } from "../ai/providers.js";
import { useDialogFocus } from "../foundation/dialog.js";
import { SETUP_FIRST } from "./tools-model.js";

function DebateSetupDialog({ setup, ready, onChange, onStart, onCancel }) {
  const box = useRef(null);
  const motionBox = useRef(null);
  useDialogFocus(box, { onClose: onCancel, initial: ready.length ? motionBox : undefined });
  const choice = (cls, label, value, field) =>
    e(
      "label",
      { className: "tk-debate-side " + cls },
      e("span", { className: "tk-debate-label" }, label),
      e(
        "select",
        { className: "pm-select", value: value || "", onChange: (ev) => onChange({ [field]: ev.target.value }) },
        ready.map((c) => e("option", { key: c.id, value: c.id }, collabName(c))),
      ),
    );
  return e(
    "div",
    {
      className: "pm-modal-overlay tk-debate-overlay",
      onMouseDown: (ev) => {
        if (ev.target === ev.currentTarget) onCancel();
      },
    },
    e(
      "section",
      { className: "pm-modal tk-debate", role: "dialog", "aria-modal": "true", "aria-labelledby": "tk-debate-title", ref: box, tabIndex: -1 },
      e("h2", { id: "tk-debate-title", className: "tk-dialog-title" }, L("Have them debate it", "请两个 AI 辩论")),
      e(
        "p",
        { className: "tk-debate-intro" },
        L(
          "One argues for, one against — opening, rebuttal, closing — then a moderator lays out where they really disagree. No winner is declared; you decide.",
          "一个站正方，一个站反方，按立论、反驳、总结陈词三轮来，最后主持人讲清楚双方真正的分歧。不判输赢，由你来决定。",
        ),
      ),
      ready.length === 0
        ? e("p", { className: "tk-problem", role: "alert" }, SETUP_FIRST())
        : [
            e(
              "label",
              { key: "motion", className: "tk-debate-motion" },
              e("span", { className: "tk-debate-label" }, L("Motion", "辩题")),
              e("textarea", {
                ref: motionBox,
                className: "pm-input tk-debate-motion-input",
                rows: 2,
                value: setup.motion,
                placeholder: L("e.g. I should take the job offer abroad", "比如：我应该接受国外的那份工作"),
                onChange: (ev) => onChange({ motion: ev.target.value }),
              }),
            ),
            e(
              "div",
              { key: "sides", className: "tk-debate-sides" },
              choice("pro", L("For", "正方"), setup.proId, "proId"),
              choice("con", L("Against", "反方"), setup.conId, "conId"),
            ),
            ready.length === 1 ? e("p", { key: "hint", className: "tk-debate-hint" }, L("With one AI set up, it argues both sides.", "只设置了一个 AI 时，它会分别站两边。")) : null,
            e(
              "div",
              { key: "buttons", className: "tk-dialog-buttons" },
              e("button", { type: "button", className: "tk-btn tk-cancel", onClick: onCancel }, L("Cancel", "取消")),
              e(
                "button",
                { type: "button", className: "tk-btn tk-primary tk-debate-start", disabled: !String(setup.motion ?? "").trim(), onClick: onStart },
                L("Start the debate", "开始辩论"),
              ),
            ),
          ],
    ),
  );
}

/** The setup dialog of a debate (props: setup, ready, onChange, onStart, onCancel). */
export function renderDebateSetup(props) {
  return e(DebateSetupDialog, props);
}
