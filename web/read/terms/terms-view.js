// The term card (`renderTermDraft`), the term list (`renderTermBank`) and the
// status line after keeping a term. Terms and the AI's drafts are drawn as text.
import { e } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { ReadDialog } from "../dialog.js";

const closeButton = (onClick) =>
  e("button", { type: "button", className: "pm-close-btn", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick }, "✕");

function Field({ name, label, value, rows, placeholder, onEdit, autoFocus }) {
  const props = {
    className: "tb-input",
    name,
    value,
    placeholder: placeholder || undefined,
    onChange: (ev) => onEdit(name, ev.target.value),
    ...(autoFocus ? { "data-autofocus": true } : {}),
  };
  return e(
    "label",
    { className: "tb-field" },
    e("span", { className: "tb-label" }, label),
    rows ? e("textarea", { ...props, rows }) : e("input", { ...props, type: "text" }),
  );
}

/** The card of a term about to be kept; over the other dialogs. */
export function TermDraftCard({ rc }) {
  const d = rc.v.terms.draft;
  const t = rc.terms;
  const filling = d.filling ? L("The AI is filling this in…", "AI 在填…") : "";
  return e(
    ReadDialog,
    { className: "tb-draft", onClose: t.closeTermDraft, onTop: true, label: L("Keep this term", "记术语") },
    e("header", { className: "sn-head" }, e("h2", null, L("Keep this term", "记术语")), e("span", { className: "rd-grow" }), closeButton(t.closeTermDraft)),
    e(Field, { name: "en", label: L("English", "英文"), value: d.en, onEdit: t.editTermDraft }),
    e(Field, { name: "zh", label: L("Chinese", "中文对应"), value: d.zh, placeholder: filling, onEdit: t.editTermDraft, autoFocus: true }),
    e(Field, { name: "note", label: L("Where it’s used / what to watch", "用在哪 / 注意什么"), value: d.note, rows: 3, placeholder: filling, onEdit: t.editTermDraft }),
    e(Field, { name: "src", label: L("Source", "出处"), value: d.src, onEdit: t.editTermDraft }),
    d.error ? e("p", { className: "pm-reffile-error tb-error", role: "alert" }, d.error) : null,
    e(
      "div",
      { className: "rd-confirm-row" },
      e("button", { type: "button", className: "rd-btn-cancel", onClick: t.closeTermDraft }, L("Cancel", "取消")),
      e("button", { type: "button", className: "tb-keep", disabled: !d.en.trim() || d.saving, onClick: t.saveTermDraft }, L("Keep", "记下")),
    ),
  );
}

/** The term list, newest first. */
export function TermBankDialog({ rc }) {
  const st = rc.v.terms;
  const t = rc.terms;
  const list = st.bank || [];
  const loaded = st.bank !== null;
  return e(
    ReadDialog,
    { className: "tb-modal", onClose: t.closeTermBank, label: L("Term list", "术语本") },
    e(
      "header",
      { className: "sn-head" },
      e("h2", null, L("Term list", "术语本") + (list.length ? " · " + list.length : "")),
      e("span", { className: "rd-grow" }),
      closeButton(t.closeTermBank),
    ),
    e(
      "p",
      { className: "tb-intro" },
      L(
        "Select a word in an article and choose “Keep term”, or use “Keep term” on a note. “Copy as a table” gives you rows to paste into your own glossary.",
        "在文章里选中一个词点「记术语」，或者在注释上点「记术语」。「复制成表格」可以整张贴进你自己的词库。",
      ),
    ),
    st.bankError ? e("p", { className: "pm-reffile-error tb-error", role: "alert" }, st.bankError) : null,
    !loaded
      ? null
      : list.length
        ? e(
            "div",
            { className: "tb-list" },
            list
              .slice()
              .reverse()
              .map((term, i) =>
                e(
                  "div",
                  { key: term.id || "t" + i, className: "tb-row", "data-term": term.id || "" },
                  e("div", { className: "tb-line" }, e("span", { className: "tb-en" }, String(term.en ?? "")), term.zh ? e("span", { className: "tb-zh" }, String(term.zh)) : null),
                  term.note ? e("div", { className: "tb-note" }, String(term.note)) : null,
                  e(
                    "div",
                    { className: "tb-foot" },
                    e("span", { className: "tb-src" }, String(term.src ?? "")),
                    e(
                      "button",
                      { type: "button", className: "tb-delete", title: L("Delete", "删除"), "aria-label": L("Delete", "删除"), onClick: () => t.removeTerm(term.id) },
                      "✕",
                    ),
                  ),
                ),
              ),
          )
        : e("p", { className: "tb-empty" }, L("Nothing kept yet.", "还没有记过术语。")),
    list.length
      ? e(
          "div",
          { className: "tb-actions" },
          e("button", { type: "button", className: "tb-copy", onClick: t.copyTermTable }, st.copied ? L("Copied ✓", "复制好了 ✓") : L("Copy as a table", "复制成表格")),
        )
      : null,
  );
}

/** The line that says a term was kept. */
export function TermKeptLine({ rc }) {
  const kept = rc.v.terms.kept;
  return kept ? e("div", { className: "tb-kept", role: "status" }, kept.text) : null;
}
