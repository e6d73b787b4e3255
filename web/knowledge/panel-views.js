// The bodies of the knowledge-base panel: the list of files and readings,
// the find results and the viewer of one document. File text, titles and
// snippets are drawn as text; marked words are mark elements around text.
import { e, memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from "../foundation/react.js";
import { L, LANG, relativeTime } from "../foundation/lang.js";
import { escapeRegExp } from "../foundation/chat-text.js";
import { kbKindLabel, kbSizeLabel, kbSnippet, fileGroups, groupOpen, findCountText, removeFileLabel, removeFolderLabel } from "./panel-text.js";
import { useLang } from "../foundation/lang-view.js";

const RESULTS_SHOWN = 60;
const SNIPPETS_SHOWN = 3;
const LANDING_GAP = 110;

/**
 * `text` with every case-insensitive occurrence of any of `words` (matched
 * literally) in a mark of class `kb-mark`; the text unchanged without words.
 */
export function markWords(text, words) {
  const s = String(text ?? "");
  const list = (words || []).map((w) => String(w ?? "")).filter(Boolean);
  if (!list.length) return s;
  const re = new RegExp(
    [...list].sort((a, b) => b.length - a.length).map(escapeRegExp).join("|"),
    "gi",
  );
  const out = [];
  let at = 0;
  let k = 0;
  for (const m of s.matchAll(re)) {
    if (!m[0]) continue;
    if (m.index > at) out.push(s.slice(at, m.index));
    out.push(e("mark", { key: "m" + k++, className: "kb-mark" }, m[0]));
    at = m.index + m[0].length;
  }
  if (!out.length) return s;
  if (at < s.length) out.push(s.slice(at));
  return out;
}

// ---- the list -----------------------------------------------------------------------------------

export function KbList({ files, readings, unreadable = false, chosen, onToggle, onOpenFile, onOpenReadingDoc, onAskRemove }) {
  // grouped again only when the list changed (not at every key typed in the find box)
  const groups = useMemo(() => fileGroups(files), [files]);
  if (!files.length && !readings.length) {
    if (unreadable) return null; // the list's own error line says why nothing shows
    return e(
      "div",
      { className: "kb-empty" },
      e("p", { className: "kb-empty-title" }, L("The knowledge base is empty.", "知识库还是空的。")),
      e(
        "p",
        { className: "kb-empty-hint" },
        L(
          "Put in judgments, statutes, course slides and notes — the AI in all three modes can look things up in them, and so can you.",
          "把判决、法条、课件、笔记放进来 —— 三个模式里的 AI 都能查，你自己也能搜。",
        ),
      ),
    );
  }
  return e(
    "div",
    { className: "kb-list" },
    groups.map((g) => {
      const open = groupOpen(g, groups, chosen);
      const head = g.folder
        ? e(
            "div",
            { className: "kb-group-head" },
            e(
              "button",
              { type: "button", className: "kb-group-toggle" + (open ? " open" : ""), "aria-expanded": open, onClick: () => onToggle(g.folder, !open) },
              e("span", { className: "kb-caret", "aria-hidden": "true" }, "›"),
              e("span", { className: "kb-group-name" }, g.folder),
              e("span", { className: "kb-group-count" }, g.files.length),
            ),
            e(
              "button",
              { type: "button", className: "kb-group-remove", onClick: () => onAskRemove(g.files.map((f) => f.id), removeFolderLabel(g.folder, g.files.length)) },
              L("Remove", "移除"),
            ),
          )
        : groups.length > 1
          ? e("div", { className: "kb-group-head loose" }, e("span", { className: "kb-group-name" }, L("Added one by one", "单独添加的")), e("span", { className: "kb-group-count" }, g.files.length))
          : null;
      return e(
        "section",
        { key: "g:" + g.folder, className: "kb-group", "data-folder": g.folder },
        head,
        open
          ? g.files.map((f) => e(KbFileRow, { key: f.id, f, lang: LANG, onOpenFile, onAskRemove }))
          : null,
      );
    }),
    readings.length
      ? e(
          "section",
          { className: "kb-group kb-readings" },
          e(
            "div",
            { className: "kb-group-head loose" },
            e("span", { className: "kb-group-name" }, L("Read in Read mode", "共读里读过的")),
            e("span", { className: "kb-group-count" }, readings.length),
            e("span", { className: "kb-group-name" }, L("Read in Read mode", "共读里读过的")),
      e("span", { className: "kb-group-note" }, L("managed on the Read shelf", "在共读的书架里管理")),
          ),
          readings.map((r) =>
            e(
              "div",
              { key: r.id, className: "kb-row", "data-id": r.id },
              e("span", { className: "kb-kind read" }, L("Read", "共读")),
              e("button", { type: "button", className: "kb-name", title: r.title || "", onClick: () => onOpenReadingDoc(r) }, r.title || L("Untitled", "未命名")),
              e("span", { className: "kb-size" }, relativeTime(r.updatedAt)),
            ),
          ),
        )
      : null,
  );
}

// The list's type, laid out out of sight for as long as the panel is open.
// The engine finds the font for each size and weight the first time text is
// laid out in it; on Linux that lookup walks the font stack through
// fontconfig and takes tens of milliseconds. Sizes only the rows use would
// otherwise be looked up when the first row of an add appears, holding the
// page for a frame or two while the files go in; laid out here, they are
// looked up once as the panel opens. Names of files and folders may be in
// any script: theirs carry Latin letters and Chinese characters both.
const NAME_SAMPLE = "Aa 文字";
export function KbTypeSample() {
  useLang(); // the labels of the panel's language
  return e(
    "div",
    { className: "kb-type-sample", "aria-hidden": "true" },
    e(
      "div",
      { className: "kb-group-head" },
      e("span", { className: "kb-group-toggle" }, e("span", { className: "kb-caret" }, "›"), e("span", { className: "kb-group-name" }, NAME_SAMPLE), e("span", { className: "kb-group-count" }, "12")),
      e("span", { className: "kb-group-remove" }, L("Remove", "移除")),
    ),
    e(
      "div",
      { className: "kb-group-head loose" },
      e("span", { className: "kb-group-name" }, L("Read in Read mode", "共读里读过的") + " " + L("Added one by one", "单独添加的")),
      e("span", { className: "kb-group-count" }, "12"),
      e("span", { className: "kb-group-note" }, L("managed on the Read shelf", "在共读的书架里管理")),
    ),
    e(
      "div",
      null,
      e("span", { className: "kb-kind" }, kbKindLabel("pdf")),
      e("span", { className: "kb-kind read" }, L("Read", "共读")),
      e("span", { className: "kb-name" }, NAME_SAMPLE),
      e("span", { className: "kb-size" }, kbSizeLabel({ chars: 12000 }) + " " + kbSizeLabel({ chars: 120 })),
      e("span", { className: "kb-row-remove" }, "✕"),
    ),
  );
}

// A row is drawn again only when what it shows changed: while a folder goes in,
// the list changes once per file, and redrawing hundreds of unchanged rows
// each time would hold the page. Its handlers only pass the row's file on.
const sameRow = (a, b) =>
  a.lang === b.lang && a.f.id === b.f.id && a.f.name === b.f.name && a.f.ext === b.f.ext && a.f.chars === b.f.chars;

const KbFileRow = memo(function KbFileRow({ f, onOpenFile, onAskRemove }) {
  useLang(); // redrawn on a language switch
  return e(
    "div",
    { className: "kb-row", "data-id": f.id },
    e("span", { className: "kb-kind" }, kbKindLabel(f.ext)),
    e("button", { type: "button", className: "kb-name", title: f.name, onClick: () => onOpenFile(f) }, f.name),
    e("span", { className: "kb-size" }, kbSizeLabel(f)),
    e(
      "button",
      { type: "button", className: "kb-row-remove", title: L("Remove", "移除"), "aria-label": L("Remove", "移除"), onClick: () => onAskRemove([f.id], removeFileLabel(f.name)) },
      "✕",
    ),
  );
}, sameRow);

// ---- find results -------------------------------------------------------------------------------

// Results are drawn a screenful per frame: sixty at once, each with its
// snippets, would hold the page for more than a frame.
const RESULTS_STEP = 6;

export function KbResults({ query, result, words, onOpen }) {
  const [step, setStep] = useState({ result: null, n: RESULTS_STEP });
  const n = step.result === result ? step.n : RESULTS_STEP;
  const upTo = result ? Math.min(result.results.length, RESULTS_SHOWN) : 0;
  useEffect(() => {
    if (!result || n >= upTo) return undefined;
    const frame = requestAnimationFrame(() => setStep({ result, n: n + RESULTS_STEP }));
    return () => cancelAnimationFrame(frame);
  }, [result, n, upTo]);
  if (!result) return e("p", { className: "kb-looking" }, L("Looking…", "正在找…"));
  const list = result.results;
  if (!list.length) {
    return e(
      "p",
      { className: "kb-none" },
      L("Nothing in the knowledge base contains “" + result.query + "”.", "知识库里没有包含「" + result.query + "」的内容。"),
    );
  }
  void query;
  return e(
    "div",
    { className: "kb-results" },
    e("p", { className: "kb-count" }, findCountText(list)),
    list.slice(0, Math.min(n, RESULTS_SHOWN)).map(({ doc, hits }) => {
      const kind = doc.kind === "read" ? L("Read mode", "共读") : kbKindLabel(doc.ext);
      return e(
        "div",
        { key: doc.kind + ":" + doc.id, className: "kb-result", "data-id": doc.id },
        e(
          "div",
          { className: "kb-result-head" },
          e("button", { type: "button", className: "kb-result-title", onClick: () => onOpen(doc, hits.length ? hits[0] : null) }, markWords(doc.title, words)),
          e("span", { className: "kb-result-kind" }, kind, hits.length ? " · " + hits.length + L(" places", " 处") : ""),
        ),
        hits.slice(0, SNIPPETS_SHOWN).map((p) =>
          e("button", { key: p, type: "button", className: "kb-snippet", "data-para": p, onClick: () => onOpen(doc, p) }, markWords(kbSnippet(doc.paras[p], words), words)),
        ),
        hits.length > SNIPPETS_SHOWN
          ? e(
              "p",
              { className: "kb-more" },
              L("and " + (hits.length - SNIPPETS_SHOWN) + " more — open it to see them all", "还有 " + (hits.length - SNIPPETS_SHOWN) + " 处，打开能看到全部"),
            )
          : null,
      );
    }),
  );
}

// ---- the viewer ---------------------------------------------------------------------------------

export function KbViewer({ view, backLabel, bodyRef, onBack, onOpenReading }) {
  const { doc, para, words } = view;
  const listRef = useRef(null);
  useLayoutEffect(() => {
    const body = bodyRef.current;
    if (!body) return;
    if (para === null || para === undefined) {
      body.scrollTop = 0;
      return;
    }
    const el = listRef.current && listRef.current.querySelector(`[data-para="${para}"]`);
    if (!el) return;
    body.scrollTop += el.getBoundingClientRect().top - body.getBoundingClientRect().top - LANDING_GAP;
  }, [view]);
  const read = doc.kind === "read";
  return e(
    "div",
    { className: "kb-viewer", "data-id": doc.id },
    e(
      "div",
      { className: "kb-view-head" },
      e("button", { type: "button", className: "kb-back", onClick: onBack }, "‹ " + backLabel),
      e("h3", { className: "kb-view-title" }, doc.title),
      read
        ? e(
            "p",
            { className: "kb-view-meta" },
            L("Read in Read mode", "共读里读过的"),
            " ",
            e("button", { type: "button", className: "kb-open-read", onClick: () => onOpenReading(doc.id, para ?? 0) }, L("Open in Read mode", "在共读里打开")),
          )
        : e("p", { className: "kb-view-meta" }, (doc.folder ? doc.folder + " · " : "") + kbKindLabel(doc.ext)),
    ),
    e(
      "div",
      { className: "kb-view-body", ref: listRef },
      doc.paras.map((p, i) =>
        e("p", { key: i, className: "kb-para" + (i === para ? " landing" : ""), "data-para": i }, markWords(p, words)),
      ),
    ),
  );
}
