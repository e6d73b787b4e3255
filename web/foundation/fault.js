// Keeps a fault to the part of the page where it happened. A mode screen, a
// panel or a dialog that throws while it is drawn shows a short message in
// its place, in the interface language, with a way back (drawing the screen
// again, or closing the panel or dialog); the mode bar, Settings and the other
// modes go on working. Without this, React takes the whole page down with any
// part that throws.
import { e, Component, Fragment, useRef } from "./react.js";
import { L } from "./lang.js";
import { useDialogFocus, openDialogCount } from "./dialog.js";

const TEXTS = {
  screen: () => ({
    text: L(
      "Something went wrong while showing this screen. The rest of Penmoor still works.",
      "这个页面显示时出了问题。Penmoor 的其他部分照常可用。",
    ),
    button: L("Show it again", "重新显示"),
  }),
  panel: () => ({
    text: L("Something went wrong while showing this panel.", "这个面板显示时出了问题。"),
    button: L("Close", "关闭"),
  }),
  dialog: () => ({
    text: L("Something went wrong while showing this window.", "这个窗口显示时出了问题。"),
    button: L("Close", "关闭"),
  }),
};

// In place of a panel or dialog: a small dialog of its own, which closes the failed one.
function FaultDialog({ text, button, onClose }) {
  const box = useRef(null);
  useDialogFocus(box, { onClose });
  const onTop = useRef(openDialogCount() > 0).current;
  return e(
    "div",
    { className: "pm-modal-overlay pm-fault-overlay" + (onTop ? " on-top" : ""), onMouseDown: (ev) => ev.target === ev.currentTarget && onClose() },
    e(
      "section",
      { className: "pm-modal pm-fault", role: "alertdialog", "aria-modal": "true", "aria-label": text, ref: box },
      e("p", { className: "pm-fault-text" }, text),
      e("div", { className: "pm-fault-buttons" }, e("button", { type: "button", className: "pm-send-btn", onClick: onClose }, button)),
    ),
  );
}

/**
 * Props: `kind` ("screen", "panel" or "dialog"), `onClose` (a panel's or
 * dialog's own close; a screen is drawn afresh instead), and the part as its
 * child. Drawing a screen again mounts it anew, so it loads its state again.
 */
export class FaultBoundary extends Component {
  constructor(props) {
    super(props);
    this.state = { failed: false, round: 0 };
    this.again = () => this.setState((s) => ({ failed: false, round: s.round + 1 }));
    this.close = () => {
      if (typeof this.props.onClose === "function") this.props.onClose();
      else this.again();
    };
  }

  static getDerivedStateFromError() {
    return { failed: true };
  }

  render() {
    const kind = TEXTS[this.props.kind] ? this.props.kind : "screen";
    if (!this.state.failed) return e(Fragment, { key: this.state.round }, this.props.children);
    const { text, button } = TEXTS[kind]();
    if (kind === "screen") {
      return e(
        "main",
        { className: "pm-fault-screen", role: "alert" },
        e("p", { className: "pm-fault-text" }, text),
        e("button", { type: "button", className: "pm-send-btn", onClick: this.again }, button),
      );
    }
    return e(FaultDialog, { text, button, onClose: this.close });
  }
}

/** `Part` drawn inside a FaultBoundary of that kind; a panel or dialog's `onClose` closes it from the message too. */
export function guarded(Part, kind) {
  const Guarded = (props) => e(FaultBoundary, { kind, onClose: props.onClose }, e(Part, props));
  Guarded.displayName = `Guarded(${Part.displayName || Part.name || "part"})`;
  return Guarded;
}
