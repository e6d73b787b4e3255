// The "Ask the AI" tab of the knowledge-base panel: the question box, the
// stage line, the error line and the history of answers with their sources.
import { e, useEffect, useRef, useState } from "../foundation/react.js";
import { L } from "../foundation/lang.js";
import { inboxSend } from "../foundation/chat.js";
import { askState, ask, deleteAsk } from "./ask.js";
import { stageText, citationPieces } from "./ask-model.js";

/** An answer with its [n] markers as small buttons opening their sources; line breaks kept. */
export function answerWithCitations(item, onOpenSource) {
  const sources = Array.isArray(item.sources) ? item.sources : [];
  const byN = new Map(sources.map((s) => [Number(s.n), s]));
  const pieces = citationPieces(item.answer, new Set(byN.keys()));
  return e(
    "div",
    { className: "lq-answer" },
    pieces.map((p, i) => {
      if (typeof p === "string") return p;
      const s = byN.get(p.n);
      return e("button", { key: "c" + i, type: "button", className: "lq-cite", title: s.title, onClick: () => onOpenSource(s) }, p.n);
    }),
  );
}

/** The stage line: a spinner, the stage and the seconds since the start, redrawn every second. */
export function StageLine({ stage, startedAt, count }) {
  const [, tick] = useState(0);
  useEffect(() => {
    if (!stage) return undefined;
    const t = setInterval(() => tick((n) => n + 1), 1000);
    return () => clearInterval(t);
  }, [stage]);
  if (!stage) return null;
  const seconds = Math.max(0, Math.floor((Date.now() - startedAt) / 1000));
  return e("div", { className: "lq-stage", role: "status" }, e("span", { className: "lq-spin", "aria-hidden": "true" }), stageText(stage, seconds, count));
}

export function AskTab({ state, onOpenSource }) {
  const field = useRef(null);
  const busy = !!state.stage;
  useEffect(() => {
    if (field.current && !busy) field.current.focus({ preventScroll: true });
  }, []);
  const send = () => ask(askState.get().draft);
  const box = e("textarea", {
    ref: field,
    className: "pm-input lq-input",
    rows: 2,
    value: state.draft,
    disabled: busy,
    placeholder: L("e.g. Which judgments discuss how to interpret contracts?", "比如：哪些判决讨论了合同解释？"),
    onChange: (ev) => askState.set({ draft: ev.target.value }),
    onKeyDown: (ev) => {
      if (ev.key === "Enter" && !ev.shiftKey && !ev.nativeEvent.isComposing && ev.keyCode !== 229) {
        ev.preventDefault();
        send();
      }
    },
  });
  const history = state.history;
  return e(
    "div",
    { className: "lq-tab" },
    e("p", { className: "lq-intro" }, L("Answers come only from your knowledge base — each point cites where it came from.", "只从你的知识库里找答案，每一句都会标出处。")),
    inboxSend(box, { onSend: send, disabled: !String(state.draft).trim(), busy, title: L("Ask (Enter)", "提问（回车）") }),
    e(StageLine, { stage: state.stage, startedAt: state.startedAt, count: state.count }),
    state.error ? e("p", { className: "lq-error", role: "alert" }, state.error) : null,
    !history.length && !busy
      ? e("p", { className: "lq-empty" }, L("Questions you ask here are kept, so you can come back to the answers.", "在这里问过的问题都会留着，随时可以回来看答案。"))
      : history.map((item) =>
          e(
            "article",
            { key: item.id, className: "lq-card", "data-id": item.id },
            e(
              "div",
              { className: "lq-q" },
              e("span", { className: "lq-q-text" }, item.q),
              e("button", { type: "button", className: "lq-delete", title: L("Delete", "删除"), "aria-label": L("Delete", "删除"), onClick: () => deleteAsk(item.id) }, "✕"),
            ),
            answerWithCitations(item, onOpenSource),
            Array.isArray(item.sources) && item.sources.length
              ? e(
                  "div",
                  { className: "lq-sources" },
                  item.sources.map((s) =>
                    e(
                      "button",
                      { key: s.n + ":" + (s.docId ?? s.sessionId) + ":" + s.para, type: "button", className: "lq-source", onClick: () => onOpenSource(s) },
                      e("span", { className: "lq-source-n" }, s.n),
                      e("span", { className: "lq-source-title" }, s.title),
                      e("span", { className: "lq-source-snippet" }, s.snippet),
                    ),
                  ),
                )
              : null,
          ),
        ),
  );
}
