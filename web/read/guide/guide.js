// The reading guide at work over Read mode's context `rc`: the switch, the
// way of reading (Study or Skim) and the tutor, unfolding skipped paragraphs,
// ticks, and the reader's answers marked by an AI. The screen state lives in
// `rc.v.gd`; answers and skips are stored through `patchGuide` into the
// reading they were given in, and only onto the guide and question they were
// given for.
import { L } from "../../foundation/lang.js";
import { saveSetting } from "../../storage/settings.js";
import { callProvider } from "../../ai/call.js";
import { collabName, activeCollaborators } from "../../ai/providers.js";
import { aiLanguageName } from "../../foundation/lang.js";
import { clock } from "../clock.js";
import { createGuideBuilder, guideTutor, makePatchGuide, GUIDE_TUTOR_SETTING } from "./guide-build.js";
import { markSystemText, markUserText, readMarkReply, withGroupAnswer } from "./guide-model.js";
import { hintedError } from "../../ai/error-hints.js";

export const GUIDE_STYLE_KEY = "pm:guide-style";
const POP_MS = 700;

function storedStyle() {
  try {
    return localStorage.getItem(GUIDE_STYLE_KEY) === "skim" ? "skim" : "study";
  } catch {
    return "study";
  }
}

export function initialGuideState() {
  return { style: storedStyle(), open: {}, errors: {}, waiting: {}, pop: -1, busy: "", error: null, epoch: 0 };
}

export function createGuide(rc) {
  const patchGuide = makePatchGuide(rc);
  // Drafts live outside the view state so typing redraws only the answer box.
  let drafts = new Map();
  let popTimer = 0;
  const gd = () => rc.v.gd;
  const setGd = (part) => rc.patch((v) => ({ gd: { ...v.gd, ...(typeof part === "function" ? part(v.gd) : part) } }));
  const openId = () => (rc.sessionRef.current ? rc.sessionRef.current.id : null);

  const builder = createGuideBuilder(rc, patchGuide, {
    setBusy: (text) => setGd({ busy: text }),
    setError: (text) => setGd({ error: text }),
    clearAfterBuild: () => {
      drafts = new Map();
      setGd((g) => ({ open: {}, errors: {}, epoch: g.epoch + 1 }));
    },
  });

  function toggleGuide() {
    const s = rc.sessionRef.current;
    if (!s) return;
    setGd({ error: null });
    const g = s.guide || {};
    const on = !g.on;
    rc.store.saveSession({ ...s, guide: { ...g, on } });
    if (on) rc.act.revealTo(s.paras.length);
  }

  function setGuideStyle(style) {
    const next = style === "skim" ? "skim" : "study";
    setGd({ style: next });
    try {
      localStorage.setItem(GUIDE_STYLE_KEY, next); // a local choice that announces nothing
    } catch {
      // kept for this visit only
    }
  }

  function setGuideTutor(id) {
    saveSetting(GUIDE_TUTOR_SETTING, id);
    rc.patch({});
  }

  function openGuidePara(i) {
    const s = rc.sessionRef.current;
    const g = s && s.guide;
    if (!g || !g.on || !Array.isArray(g.tiers) || g.tiers[i] !== "skip" || gd().open[i]) return;
    setGd((st) => ({ open: { ...st.open, [i]: true } }));
  }

  function foldGuidePara(i) {
    setGd((st) => {
      const open = { ...st.open };
      delete open[i];
      return { open };
    });
  }

  function toggleGuideRead(i) {
    const s = rc.sessionRef.current;
    const g = s && s.guide;
    if (!g) return;
    const read = { ...(g.read || {}) };
    if (read[i]) delete read[i];
    else {
      read[i] = true;
      clock.clearTimeout(popTimer);
      setGd({ pop: i });
      popTimer = clock.setTimeout(() => setGd({ pop: -1 }), POP_MS);
    }
    rc.store.saveSession({ ...s, guide: { ...g, read } });
  }

  /** Stores `answer` (null clears) on group `gi` of the open reading's guide, as it stands now. */
  function setGuideAnswer(gi, answer) {
    const s = rc.sessionRef.current;
    const g = s && s.guide;
    const group = g && g.groups && g.groups[gi];
    if (!group) return Promise.resolve();
    return patchGuide(s.id, (now) => withGroupAnswer(now, g.createdAt, gi, group.question, answer, false));
  }

  const waitKey = (id, createdAt, gi) => id + "|" + createdAt + "|" + gi;

  async function answerGuideQuestion(gi) {
    const s = rc.sessionRef.current;
    const g = s && s.guide;
    const group = g && g.groups && g.groups[gi];
    const text = (drafts.get(gi) || "").trim();
    if (!group || !text) return;
    const key = waitKey(s.id, g.createdAt, gi);
    if (gd().waiting[key]) return;
    const setError = (msg) => {
      if (openId() === s.id) setGd((st) => ({ errors: { ...st.errors, [gi]: msg } }));
    };
    const active = activeCollaborators(rc.collabsRef.current);
    if (!active.length) return setError(L("Turn on an AI in Settings first.", "先在设置里打开一个 AI。"));
    const marker = guideTutor(active);
    setGd((st) => {
      const errors = { ...st.errors };
      delete errors[gi];
      return { waiting: { ...st.waiting, [key]: true }, errors };
    });
    rc.act.setCollaboratorBusy(marker.id, true);
    try {
      const system = markSystemText(aiLanguageName());
      const prompt = markUserText(s.paras, g, gi, text);
      let raw = null;
      let credited = null;
      let firstError = null;
      for (const c of [marker, ...active.filter((x) => x !== marker)]) {
        try {
          raw = await callProvider(c, system, prompt, { feature: "guide" });
          credited = c;
          break;
        } catch (err) {
          if (!firstError) firstError = err;
        }
      }
      if (!credited) return setError(hintedError(firstError));
      const mark = readMarkReply(raw);
      if (!mark) return setError(L("The feedback came back garbled — try again.", "反馈没看懂，再交一次试试。"));
      const answer = { text, verdict: mark.verdict, feedback: mark.feedback, byName: collabName(credited), at: clock.now() };
      await patchGuide(s.id, (now) => withGroupAnswer(now, g.createdAt, gi, group.question, answer, true));
      const cur = rc.sessionRef.current;
      if (cur && cur.id === s.id && cur.guide && cur.guide.createdAt === g.createdAt) drafts.delete(gi);
    } finally {
      setGd((st) => {
        const waiting = { ...st.waiting };
        delete waiting[key];
        return { waiting };
      });
      rc.act.setCollaboratorBusy(marker.id, false);
    }
  }

  function answerAgain(gi) {
    const s = rc.sessionRef.current;
    const group = s && s.guide && s.guide.groups && s.guide.groups[gi];
    if (!group || !group.answer) return;
    drafts.set(gi, group.answer.text || "");
    setGuideAnswer(gi, null);
  }

  function isWaiting(gi) {
    const s = rc.sessionRef.current;
    return !!(s && s.guide && gd().waiting[waitKey(s.id, s.guide.createdAt, gi)]);
  }

  function onReadingChange() {
    drafts = new Map();
    setGd((st) => ({ open: {}, errors: {}, error: null, busy: "", epoch: st.epoch + 1 }));
    // the busy line is the newly open reading's own build's, if one runs (a
    // new reading is put in place just after this, in the same task)
    Promise.resolve().then(() => setGd({ busy: builder.busyTextFor(openId()) }));
  }

  return {
    patchGuide,
    buildGuide: builder.buildGuide,
    toggleGuide,
    setGuideStyle,
    setGuideTutor,
    openGuidePara,
    foldGuidePara,
    toggleGuideRead,
    setGuideAnswer,
    answerGuideQuestion,
    answerAgain,
    isWaiting,
    draftOf: (gi) => drafts.get(gi) || "",
    setDraft: (gi, text) => drafts.set(gi, text),
    async sortAgain() {
      const ok = await window.confirm(
        L("Sort the paragraphs again? Your ticks and answers on this article will be cleared.", "重新分一次段？这篇的打勾和答题记录会清掉。"),
      );
      if (ok) await builder.buildGuide();
    },
    onReadingChange,
    dispose: () => clock.clearTimeout(popTimer),
  };
}
