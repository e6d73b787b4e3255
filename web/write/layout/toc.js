// The contents list (in the contents column or the dock's panel) and the two
// jumps it makes: to a section, and to a heading inside one.
import { e } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { sectionTextSize } from "../editor/chapters.js";
import { boxBlocks } from "../editor/box-groups.js";

/** Sections longer than this (plain characters) list their headings too. */
export const SECTION_FULL_LIMIT = 12000;

/** Scrolls a section's wrapper to the top of the view (below the sticky header) and focuses its box. */
export function scrollToSection(editor, setActiveSectionId, sectionId) {
  setActiveSectionId(sectionId);
  const wrap = editor.wraps.current.get(sectionId);
  if (wrap) wrap.scrollIntoView({ behavior: "smooth", block: "start" });
  const box = editor.boxes.current.get(sectionId);
  if (box) box.focus({ preventScroll: true });
}

/** Scrolls to the first top-level element of the section whose trimmed text is `heading`. */
export function scrollToChapter(editor, stickyTop, sectionId, heading) {
  const box = editor.boxes.current.get(sectionId);
  if (!box) return;
  for (const el of boxBlocks(box)) {
    if (el.nodeType === 1 && (el.textContent || "").trim() === heading) {
      const y = window.scrollY + el.getBoundingClientRect().top - (stickyTop() + 12);
      window.scrollTo({ top: y, behavior: "smooth" });
      return;
    }
  }
}

/**
 * The contents entries. `ctx`: { doc, viewSectionId, activeSectionId,
 * headingsOf, onSection(id), onChapter(id, heading) }; `onPick` runs after an
 * entry is followed.
 */
export function renderTocItems(ctx, onPick) {
  const { doc } = ctx;
  if (!doc) return null;
  const one = doc.sections.length === 1;
  const current = ctx.viewSectionId || ctx.activeSectionId;
  const items = [];
  for (const sec of doc.sections) {
    const { chars, filled } = sectionTextSize(sec.text);
    items.push(
      e(
        "button",
        {
          key: sec.id,
          type: "button",
          className: "wr-toc-item" + (sec.id === current ? " current" : ""),
          "data-section": sec.id,
          onClick: () => {
            ctx.onSection(sec.id);
            if (onPick) onPick();
          },
        },
        e("span", { className: "wr-toc-dot" + (filled ? " filled" : ""), "aria-hidden": "true" }),
        e("span", { className: "wr-toc-label" }, sec.title || (one ? L("Document", "正文") : L("Untitled section", "未命名的一节"))),
      ),
    );
    if (one || chars > SECTION_FULL_LIMIT) {
      const heads = ctx.headingsOf(sec);
      for (const h of heads) {
        items.push(
          e(
            "button",
            {
              key: sec.id + "\u0000" + h,
              type: "button",
              className: "wr-toc-item sub",
              onClick: () => {
                ctx.onChapter(sec.id, h);
                if (onPick) onPick();
              },
            },
            e("span", { className: "wr-toc-label" }, h),
          ),
        );
      }
      if (one && heads.length === 0) {
        items.push(
          e(
            "p",
            { key: "hint", className: "wr-toc-hint" },
            L(
              "Select a line and click “H” in the bar that pops up: it becomes a heading and shows up here — like the navigation pane in Word.",
              "选中一行字，在弹出的小工具条里点「H」，它就成了标题，会出现在这里，跟 Word 的导航窗格一样。",
            ),
          ),
        );
      }
    }
  }
  return items;
}
