// The formatting buttons and the bar that floats over selected text in a
// section box. Pressing a button never takes the focus or the selection out
// of the text.
import { e, Fragment, useState, useEffect } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { selectionBarPlace } from "../layout/layout-rules.js";

/** The formatting buttons, in order ("-" a divider). */
export const FORMAT_BUTTONS = [
  { id: "bold", hover: () => L("Bold", "加粗"), show: () => e("b", null, "B"), command: "bold" },
  { id: "italic", hover: () => L("Italic", "斜体"), show: () => e("i", null, "I"), command: "italic" },
  "-",
  { id: "heading", hover: () => L("Heading", "标题"), show: () => "H", command: "formatBlock", value: "H3" },
  { id: "paragraph", hover: () => L("Paragraph", "正文"), show: () => "¶", command: "formatBlock", value: "P" },
  "-",
  { id: "ul", hover: () => L("Bulleted list", "无序列表"), show: () => "•—", command: "insertUnorderedList" },
  { id: "ol", hover: () => L("Numbered list", "有序列表"), show: () => "1.—", command: "insertOrderedList" },
  "-",
  { id: "clear", hover: () => L("Clear formatting", "清除格式"), show: () => e("s", null, "A"), command: "removeFormat" },
];

export function renderFormattingButtons(applyFormat) {
  return FORMAT_BUTTONS.map((b, i) =>
    b === "-"
      ? e("span", { key: "d" + i, className: "wr-fmt-div", "aria-hidden": "true" })
      : e(
          "button",
          {
            key: b.id,
            type: "button",
            className: "wr-fmt-btn",
            "data-format": b.id,
            title: b.hover(),
            "aria-label": b.hover(),
            tabIndex: -1,
            onMouseDown: (ev) => ev.preventDefault(),
            onClick: () => applyFormat(b.command, b.value),
          },
          b.show(),
        ),
  );
}

// The element holding the whole selection, when it is inside a section box.
function selectionInBox(sel) {
  if (!sel || sel.rangeCount === 0 || sel.isCollapsed) return null;
  const range = sel.getRangeAt(0);
  let node = range.commonAncestorContainer;
  if (node && node.nodeType !== 1) node = node.parentElement;
  return node && node.closest && node.closest(".wr-box") ? range : null;
}

/** The bar, placed at most once per frame on every selection change and scroll. */
export function SelectionBar({ applyFormat, stickyTop, headerHeight }) {
  const [place, setPlace] = useState(null);
  useEffect(() => {
    let frame = 0;
    const measure = () => {
      frame = 0;
      const range = selectionInBox(document.getSelection());
      const next = range ? selectionBarPlace(range.getBoundingClientRect(), stickyTop(), window.innerWidth) : null;
      setPlace((p) => (p && next && p.top === next.top && p.left === next.left ? p : next));
    };
    const ask = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };
    document.addEventListener("selectionchange", ask);
    window.addEventListener("scroll", ask, true);
    return () => {
      document.removeEventListener("selectionchange", ask);
      window.removeEventListener("scroll", ask, true);
      cancelAnimationFrame(frame);
    };
  }, [stickyTop, headerHeight]);
  if (!place) return null;
  return e(
    "div",
    { className: "pm-selbar", role: "toolbar", "aria-label": L("Formatting", "格式"), style: { top: place.top + "px", left: place.left + "px" } },
    e(Fragment, null, renderFormattingButtons(applyFormat)),
  );
}
