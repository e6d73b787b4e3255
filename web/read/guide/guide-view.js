// What the reading guide draws: its switch, the card at the top of the
// article, the progress bar above it, the pieces around each paragraph
// (folded row, gist line, question, tick, answer box) and the finish card.
// Gists, questions, the overview and the feedback are AI text, drawn as text.
import { e, useState, memo } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { inboxSend } from "../../foundation/chat.js";
import { collabName, activeCollaborators } from "../../ai/providers.js";
import { guideTutor } from "./guide-build.js";
import { guideCloseList, guideReadCount, progressPercent, tallyText } from "./guide-model.js";
import { useLang } from "../../foundation/lang-view.js";

const link = (cls, label, onClick, title) => e("button", { type: "button", className: "rd-link-btn " + cls, onClick, title }, label);
const spinner = () => e("span", { className: "rd-tr-spin", "aria-hidden": "true" });

export function GuideToggle({ on, busy, onClick }) {
  return e(
    "button",
    {
      type: "button",
      className: "rd-switch gd-toggle" + (on ? " on" : ""),
      "aria-pressed": on,
      title: L("Mark which paragraphs to read closely, which to skim and which to skip", "标出哪些段要认真读、哪些扫一眼、哪些可以跳过"),
      onClick,
    },
    e("span", { className: "rd-switch-track" }, e("span", { className: "rd-switch-knob" })),
    L("Guide", "导读"),
    busy ? spinner() : null,
  );
}

function Choice({ id, chosen, title, text, onPick }) {
  return e(
    "button",
    { type: "button", className: "gd-choice" + (chosen ? " chosen" : ""), "data-style": id, onClick: onPick },
    e("span", { className: "gd-choice-title" }, title),
    e("span", { className: "gd-choice-text" }, text),
  );
}

/** The card at the top of the article (nothing while the guide is off). */
export function GuideCard({ session, ready, gd, rc }) {
  const guide = session.guide;
  if (!guide || !guide.on) return null;
  const G = rc.guide;
  const error = gd.error ? e("p", { className: "gd-error" }, gd.error) : null;
  if (!ready) {
    const pick = (style) => () => {
      G.setGuideStyle(style);
      G.buildGuide();
    };
    return e(
      "section",
      { className: "gd-card" },
      e("h3", { className: "gd-card-title" }, L("Reading guide", "导读")),
      e(
        "p",
        { className: "gd-card-text" },
        L(
          "The AI reads the whole text once and tells you which paragraphs to read closely, which to skim and which are procedural and can be skipped — with a question to read for at each step of the reasoning.",
          "AI 先把全文通读一遍，告诉你哪些段要认真读、哪些扫一眼就行、哪些是程序性的可以跳过，并在每一步推理前给你一个要找的问题。",
        ),
      ),
      gd.busy
        ? e("p", { className: "gd-busy" }, spinner(), gd.busy)
        : e(
            "div",
            { className: "gd-choices" },
            e(Choice, {
              id: "study",
              chosen: gd.style === "study",
              title: L("Study", "学习"),
              text: L(
                "Sorted paragraphs, a question to read for at each step, your answer marked within seconds, a progress bar. For learning to read judgments.",
                "分好段，每一步推理前给你一个要找的问题，答完几秒内点评，进度条一路看得见。适合还在学怎么读判决的人。",
              ),
              onPick: pick("study"),
            }),
            e(Choice, {
              id: "skim",
              chosen: gd.style === "skim",
              title: L("Skim", "速读"),
              text: L(
                "Only which paragraphs to read closely and which to skip, plus a facts / issue / outcome card. No questions, nothing in the way.",
                "只标出哪些段要认真读、哪些可以跳过，再给一张案情、争点、结论的卡片。不出题，不打扰。适合已经会读、想省时间的人。",
              ),
              onPick: pick("skim"),
            }),
          ),
      gd.busy
        ? null
        : e(
            "p",
            { className: "gd-card-note" },
            L(
              "The AI reads it all once — a long judgment costs a bit more, but only this once. You can switch between the two later.",
              "AI 要读一遍全文，长判决这一下会贵一点，但只花这一次。两种读法之后随时能换。",
            ),
          ),
      error,
    );
  }

  const tiers = guide.tiers;
  const closeN = tiers.filter((t) => t === "close").length;
  const skipN = tiers.filter((t) => t === "skip").length;
  const o = guide.overview;
  const rows = o
    ? [
        ["facts", L("Facts", "案情"), o.facts],
        ["issue", L("Issue", "争点"), o.issue],
        ["outcome", L("Outcome", "结论"), o.outcome],
      ].filter((r) => r[2])
    : [];
  const active = activeCollaborators(rc.collabsRef.current);
  const tutor = guideTutor(active);
  return e(
    "section",
    { className: "gd-card ready" },
    rows.length
      ? e(
          "div",
          { className: "gd-overview" },
          rows.map(([k, key, text]) => e("div", { key: k, className: "gd-ov-row" }, e("span", { className: "gd-ov-key" }, key), e("span", { className: "gd-ov-text" }, text))),
        )
      : null,
    e(
      "div",
      { className: "gd-legend" },
      e("span", { className: "gd-legend-item" }, e("span", { className: "gd-swatch close" }), L(closeN + " to read closely", "认真读 " + closeN + " 段")),
      e("span", { className: "gd-legend-item" }, e("span", { className: "gd-swatch skim" }), L("skim — gist on top", "扫一眼：上面有中文要点")),
      skipN
        ? e("span", { className: "gd-legend-item" }, e("span", { className: "gd-swatch skip" }), L(skipN + " folded — click to open", "折起来 " + skipN + " 段：点开看原文"))
        : null,
    ),
    guide.unsorted > 0
      ? e(
          "p",
          { className: "gd-unsorted" },
          L(
            guide.unsorted + ' paragraphs could not be sorted (the connection failed) and are shown as they are — "Sort again" retries.',
            "有 " + guide.unsorted + " 段没分成（网络出错），照原样显示；点「重新分段」可以再试。",
          ),
        )
      : null,
    e(
      "div",
      { className: "gd-style-row" },
      e("span", { className: "gd-style-label" }, L("Reading", "读法")),
      e(
        "span",
        { className: "gd-seg", role: "group" },
        e(
          "button",
          { type: "button", className: "gd-seg-btn" + (gd.style === "study" ? " on" : ""), "data-style": "study", title: L("Questions, marking and a progress bar", "出题、点评、进度条"), onClick: () => G.setGuideStyle("study") },
          L("Study", "学习"),
        ),
        e(
          "button",
          { type: "button", className: "gd-seg-btn" + (gd.style === "skim" ? " on" : ""), "data-style": "skim", title: L("Only the sorting — no questions", "只分段，不出题"), onClick: () => G.setGuideStyle("skim") },
          L("Skim", "速读"),
        ),
      ),
      gd.style === "study" && active.length >= 2
        ? e(
            "label",
            { className: "gd-tutor" },
            L("Questions and marking by", "出题和点评"),
            e(
              "select",
              { className: "gd-tutor-select", value: tutor ? tutor.id : "", onChange: (ev) => G.setGuideTutor(ev.target.value) },
              active.map((c) => e("option", { key: c.id, value: c.id }, collabName(c))),
            ),
          )
        : null,
    ),
    e(
      "p",
      { className: "gd-byline" },
      L("Sorted by " + (guide.byName || "AI") + " — it can be wrong; unfold anything that looks off.", (guide.byName || "AI") + " 分的段，可能分错，觉得不对就点开看原文。"),
      " ",
      gd.busy ? e("span", { className: "gd-busy" }, spinner(), gd.busy) : link("gd-sort-again", L("Sort again", "重新分段"), () => G.sortAgain()),
    ),
    error,
  );
}

/** The progress bar above the article (ready and in Study only). */
export function GuideBar({ session }) {
  const total = guideCloseList(session).length;
  const read = guideReadCount(session);
  const groups = session.guide.groups || [];
  const pct = progressPercent(read, total);
  return e(
    "div",
    { className: "gd-bar" },
    e("span", { className: "gd-bar-label" }, L("Read closely", "认真读")),
    e("span", { className: "gd-track" }, e("span", { className: "gd-fill", style: { width: pct + "%" } })),
    e("span", { key: "n" + read, className: "gd-count" }, read + " / " + total + L(" paragraphs", " 段")),
    groups.length
      ? e(
          "span",
          { className: "gd-dots", title: L("Questions: green got it, yellow nearly, red missed", "问题：绿＝抓到了，黄＝差一点，红＝没抓到") },
          groups.map((g, k) => e("span", { key: k, className: "gd-dot" + (g.answer && g.answer.verdict ? " v-" + g.answer.verdict : "") })),
        )
      : null,
    total && read === total ? e("span", { className: "gd-all-done" }, L("All done ✓", "全部读完 ✓")) : null,
  );
}

/** The folded row standing in for a skipped paragraph (and in the view's map of paragraph elements). */
export function GuideSkipRow({ i, gist, rc }) {
  return e(
    "div",
    {
      ref: (el) => rc.registerPara(i, el),
      className: "gd-skip-row",
      "data-fold-index": i,
      role: "button",
      tabIndex: 0,
      title: L("Click to read the original", "点开看原文"),
      onClick: () => rc.guide.openGuidePara(i),
      onKeyDown: (ev) => {
        if (ev.key === "Enter" || ev.key === " ") {
          ev.preventDefault();
          rc.guide.openGuidePara(i);
        }
      },
    },
    e("span", { className: "gd-skip-num" }, L("¶" + (i + 1), "第 " + (i + 1) + " 段")),
    e("span", { className: "gd-skip-gist" }, gist || L("(procedural)", "（程序性内容）")),
    e("span", { className: "gd-skip-open" }, L("Open", "展开")),
  );
}

export function GuideGist({ tier, gist, onFold }) {
  return e(
    "div",
    { className: "gd-gist " + tier },
    e("span", { className: "gd-gist-tag" }, tier === "skip" ? L("can skip", "可跳过") : L("skim", "扫一眼")),
    gist ? e("span", { className: "gd-gist-text" }, gist) : null,
    tier === "skip" ? link("gd-fold", L("Fold", "收起"), onFold) : null,
  );
}

export const GuideQuestion = ({ question }) => e("div", { className: "gd-q" }, e("span", { className: "gd-q-key" }, L("Look for:", "这几段找：")), " ", question);

export function GuideReadButton({ i, ticked, pop, rc }) {
  return e(
    "button",
    {
      type: "button",
      className: "gd-read-btn" + (ticked ? " on" : "") + (pop ? " pop" : ""),
      title: ticked ? L("Click to untick", "再点一下取消") : undefined,
      onClick: () => rc.guide.toggleGuideRead(i),
    },
    ticked ? L("Read ✓", "读完了 ✓") : L("Done reading", "读完这段"),
  );
}

const VERDICT_MARK = { got: "✓", close: "~", missed: "!" };
const verdictLabel = (v) => (v === "got" ? L("got it", "抓到了") : v === "close" ? L("nearly", "差一点") : L("not quite", "没抓到"));

/** The answer box after the last paragraph of group `gi`. */
export const GuideAnswer = memo(function GuideAnswer({ gi, group, waiting, error, rc }) {
  useLang(); // redrawn on a language switch
  const G = rc.guide;
  const a = group.answer;
  if (a && a.skipped) return e("div", { className: "gd-ans skipped" }, link("gd-unskip", L("Answer the question after all", "回来答这道题"), () => G.setGuideAnswer(gi, null)));
  if (a && a.verdict) {
    return e(
      "div",
      { className: "gd-ans marked" },
      e("p", { className: "gd-ans-q" }, e("span", { className: "gd-ans-key" }, L("The question: ", "刚才要找的：")), group.question),
      e("p", { className: "gd-ans-you" }, e("span", { className: "gd-ans-key" }, L("You: ", "你答：")), a.text),
      e(
        "div",
        { className: "gd-fb v-" + a.verdict },
        e("span", { className: "gd-fb-mark" }, VERDICT_MARK[a.verdict] || ""),
        e("span", { className: "gd-fb-who" }, (a.byName || "AI") + " · " + verdictLabel(a.verdict)),
        L(" — ", "。"),
        e("span", { className: "gd-fb-text" }, a.feedback),
      ),
      link("gd-again", L("Answer again", "再答一次"), () => G.answerAgain(gi)),
    );
  }
  return e(AnswerBox, { gi, question: group.question, waiting, error, G });
});

function AnswerBox({ gi, question, waiting, error, G }) {
  const [text, setText] = useState(() => G.draftOf(gi));
  const send = () => {
    if (!waiting && text.trim()) G.answerGuideQuestion(gi);
  };
  const field = e("textarea", {
    className: "pm-chat-input gd-ans-input",
    rows: 2,
    value: text,
    disabled: waiting,
    placeholder: L("Your answer, in a sentence — in any language", "用一句话答，中英文都行"),
    onChange: (ev) => {
      setText(ev.target.value);
      G.setDraft(gi, ev.target.value);
    },
    onKeyDown: (ev) => {
      if (ev.key === "Enter" && !ev.shiftKey && !ev.nativeEvent.isComposing && ev.keyCode !== 229) {
        ev.preventDefault();
        send();
      }
    },
  });
  return e(
    "div",
    { className: "gd-ans" },
    e("p", { className: "gd-ans-q" }, e("span", { className: "gd-ans-key" }, L("The question: ", "刚才要找的：")), question),
    inboxSend(field, { onSend: send, busy: waiting, disabled: !text.trim(), title: L("Check my answer (Enter)", "看看对不对（回车）") }),
    error ? e("p", { className: "gd-error" }, error) : null,
    link("gd-skip-q", L("Skip this question", "这题先跳过"), () => G.setGuideAnswer(gi, { skipped: true })),
  );
}

/** The finish card after the last paragraph. */
export function GuideDone({ session, rc }) {
  const tally = tallyText(session.guide.groups);
  return e(
    "section",
    { className: "gd-card gd-done-card" },
    e("div", { className: "gd-done-emoji", "aria-hidden": "true" }, "🎉"),
    e("h3", { className: "gd-card-title" }, L("You have read everything that matters here.", "要认真读的段落，全部读完了。")),
    tally ? e("p", { className: "gd-tally" }, tally) : null,
    rc.slots.openStudyNotes
      ? e("button", { type: "button", className: "rd-btn-primary gd-to-notes", onClick: () => rc.slots.openStudyNotes() }, L("Turn it into study notes", "整理成笔记"))
      : null,
  );
}
