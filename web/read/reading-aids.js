// Bilingual reading and the reading guide, added to Read mode through its
// extension points: the switches in the top bar, what stands above, below and
// on each paragraph, the guide's bar and card, the floating translate button,
// the selection box's "Translate paragraph", and the jump hook that unfolds a
// skipped paragraph. `readingAids` is called with the mode's context at
// every draw; it makes its workers once.
import { e } from "../foundation/react.js";
import { L } from "../foundation/lang.js";
import { createTranslation } from "./translation/translation.js";
import { sentenceJoiner, storedSentences, translationShown } from "./translation/translation-model.js";
import { TranslationBlock, TranslationToggle, FloatingTranslateButton } from "./translation/translation-view.js";
import { createGuide, initialGuideState } from "./guide/guide.js";
import { guideReady, guideTierOf, guideGroupAt, guideCloseList, guideReadCount } from "./guide/guide-model.js";
import { GuideToggle, GuideCard, GuideBar, GuideSkipRow, GuideGist, GuideQuestion, GuideReadButton, GuideAnswer, GuideDone } from "./guide/guide-view.js";

const isHeading = (style) => style === "h1" || style === "h2";

function setUp(rc) {
  const tr = createTranslation(rc);
  rc.translation = tr;
  rc.hooks.onScrollFrame.push(() => {
    const s = rc.sessionRef.current;
    if (s && s.translation && s.translation.on) tr.scheduleTranslation();
  });
  rc.hooks.onReadingChange.push(() => tr.onReadingChange());
  rc.v = { ...rc.v, gd: initialGuideState() };
  const guide = createGuide(rc);
  rc.guide = guide;
  rc.hooks.onReadingChange.push(() => guide.onReadingChange());
  const dispose = rc.act.dispose;
  rc.act.dispose = () => {
    tr.dispose();
    guide.dispose();
    dispose();
  };
  rc.aidsSeen = "";
}

/** Translation's state of paragraph `i` of the open reading, for its block. */
function trBlock(rc, s, i) {
  const tr = rc.translation;
  const t = s.translation;
  if (!translationShown(t, i)) return null;
  const sentences = storedSentences(t, i);
  const aligned = !!sentences && sentences.length === tr.sentencesOf(s, i).length;
  const state = sentences ? "" : tr.isPending(s, i) ? "pending" : tr.hasFailed(s, i) ? "failed" : "";
  if (!sentences && !state) return null;
  const target = t.target || tr.translateTargetFor(s);
  return e(TranslationBlock, {
    key: "tr",
    index: i,
    sentences,
    aligned,
    state,
    joiner: sentenceJoiner(target),
    lang: sentences && (target === "zh" || target === "en") ? target : "",
    heading: isHeading((s.paraStyles || [])[i]),
    tr,
  });
}

export function readingAids(rc) {
  const study = () => rc.v.gd.style === "study";
  if (!rc.translation) setUp(rc);
  const tr = rc.translation;
  const v = rc.v;
  const s = v.session;

  // A batch is due when the reading, the importer, the switch or the reveal changes while the switch is on.
  const on = !!(s && s.translation && s.translation.on);
  const seen = [s ? s.id : "", v.showImporter, on, v.revealedCount].join("|");
  if (seen !== rc.aidsSeen) {
    rc.aidsSeen = seen;
    if (on && !v.showImporter) tr.scheduleTranslation();
  }

  // Paragraph pieces redraw when the translation or its marks change.
  rc.slotsKey =
    (s ? s.id : "") +
    ":" +
    tr.version +
    ":" +
    (s && s.translation ? objectId(s.translation) : 0) +
    ":" +
    (s && s.guide ? objectId(s.guide) : 0) +
    ":" +
    objectId(v.gd) +
    ":" +
    (s ? objectId(s.paraStyles || ids) : 0);

  const slots = rc.slots;
  slots.paraClass = (i) => {
    const cur = rc.v.session;
    if (!cur) return "";
    const cls = [];
    if (translationShown(cur.translation, i)) cls.push("has-tr");
    const t = guideTierOf(cur, i);
    if (t) cls.push("gd-" + t);
    if (t === "close" && cur.guide.read && cur.guide.read[i]) cls.push("gd-done");
    return cls.join(" ");
  };
  slots.paraInstead = (i) => {
    const cur = rc.v.session;
    if (!cur || guideTierOf(cur, i) !== "skip" || rc.v.gd.open[i]) return null;
    return e(GuideSkipRow, { i, gist: cur.guide.gists[i], rc });
  };
  slots.paraAbove = (i) => {
    const cur = rc.v.session;
    const t = cur ? guideTierOf(cur, i) : "";
    if (!t) return null;
    const g = cur.guide;
    const pieces = [];
    const gi = guideGroupAt(cur, i, "start");
    if (gi >= 0 && study()) pieces.push(e(GuideQuestion, { key: "q", question: g.groups[gi].question }));
    const gist = g.gists[i];
    if (t === "skim" && gist) pieces.push(e(GuideGist, { key: "g", tier: t, gist }));
    if (t === "skip") pieces.push(e(GuideGist, { key: "g", tier: t, gist, onFold: () => rc.guide.foldGuidePara(i) }));
    return pieces.length ? pieces : null;
  };
  slots.paraBelow = (i) => {
    const cur = rc.v.session;
    if (!cur) return null;
    const pieces = [trBlock(rc, cur, i)];
    const t = guideTierOf(cur, i);
    if (t && study()) {
      const g = cur.guide;
      if (t === "close") pieces.push(e(GuideReadButton, { key: "tick", i, ticked: !!(g.read && g.read[i]), pop: rc.v.gd.pop === i, rc }));
      const gi = guideGroupAt(cur, i, "end");
      if (gi >= 0) {
        pieces.push(
          e(GuideAnswer, { key: "ans" + rc.v.gd.epoch, gi, group: g.groups[gi], waiting: rc.guide.isWaiting(gi), error: rc.v.gd.errors[gi] || null, rc }),
        );
      }
    }
    const shown = pieces.filter(Boolean);
    return shown.length ? shown : null;
  };
  slots.articleTop = () => {
    const cur = rc.v.session;
    return cur ? e(GuideCard, { session: cur, ready: guideReady(cur.guide, cur.paras.length), gd: rc.v.gd, rc }) : null;
  };
  slots.readingBar = () => {
    const cur = rc.v.session;
    return cur && guideReady(cur.guide, cur.paras.length) && study() ? e(GuideBar, { session: cur }) : null;
  };
  slots.articleEnd = () => {
    const cur = rc.v.session;
    if (!cur || !study() || !guideReady(cur.guide, cur.paras.length)) return null;
    const total = guideCloseList(cur).length;
    return total && guideReadCount(cur) === total ? e(GuideDone, { session: cur, rc }) : null;
  };
  slots.openGuidePara = (i) => rc.guide.openGuidePara(i);
  slots.scrollerTop = () => e(FloatingTranslateButton, { rc });
  slots.topbarSwitches = () => {
    const cur = rc.v.session;
    if (!cur) return null;
    const t = cur.translation;
    return [
      e(GuideToggle, { key: "gd", on: !!(cur.guide && cur.guide.on), busy: !!rc.v.gd.busy, onClick: rc.guide.toggleGuide }),
      tr.translateTargetFor(cur)
        ? e(TranslationToggle, {
            key: "tr",
            on: !!(t && t.on),
            spinning: tr.anyPending(cur),
            needsKey: !tr.readyCollab(),
            onClick: tr.toggleTranslation,
          })
        : null,
    ];
  };
  slots.selectionActions = (sel) => {
    const cur = rc.v.session;
    if (!cur || !tr.translateTargetFor(cur)) return null;
    const t = cur.translation;
    if ((t && t.on) || (t && t.open && t.open[sel.paraIndex])) return null;
    return e(
      "button",
      {
        type: "button",
        className: "rd-sel-btn rd-sel-translate",
        onClick: () => {
          rc.patch({ selAction: null });
          tr.toggleParaTranslation(sel.paraIndex);
        },
      },
      L("Translate paragraph", "译这段"),
    );
  };
}

// A small number per object, so a key changes when a record is replaced.
const ids = new WeakMap();
let nextId = 1;
function objectId(o) {
  let id = ids.get(o);
  if (!id) ids.set(o, (id = nextId++));
  return id;
}
