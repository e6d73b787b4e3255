// The AI companions' place in Read mode: made once per mount on the mode's
// context, they hook into reveals, scrolling and changes of reading, and fill
// the Discussion tab and the note cards' check. Called at every draw.
import { e, useEffect } from "../../foundation/react.js";
import { createCompanion } from "./companion.js";
import { createDiscussion } from "./discussion.js";
import { createNoteCheck } from "../notes/check.js";
import { DiscussionPanel, discussionSearchToggle } from "./discussion-view.js";
import { CheckBlock, CheckButton } from "../notes/check-view.js";
import { joinSlot } from "../slots.js";

function setUp(rc) {
  const companion = createCompanion(rc);
  const talk = createDiscussion(rc, companion);
  const checks = createNoteCheck(rc, companion);
  rc.companion = { ...companion, ...talk, checkAnnotation: checks.checkAnnotation };
  rc.hooks.onReveal.push((i, id) => companion.scheduleNarration(i, id));
  rc.hooks.onScrollFrame.push(() => companion.scheduleDwellAnnotation());
  rc.hooks.onReadingChange.push(() => {
    companion.resetRun();
    rc.patch({ talkQuery: "", talkSearchOpen: false });
  });
  rc.slots.discussion = () => e(DiscussionPanel, { rc, talk });
  rc.slots.discussionTools = () => discussionSearchToggle(rc);
  joinSlot(rc, "cardCheck", "check", (a) => e(CheckBlock, { a, error: checks.checkErrors.get(a.id) }));
  joinSlot(rc, "cardButtons", "check", (a) => e(CheckButton, { a, checking: checks.checkingAnn.has(a.id), onCheck: () => checks.checkAnnotation(a) }));
  return companion;
}

export function useReadCompanions(rc) {
  if (!rc.companion) setUp(rc);
  const v = rc.v;
  const sessionId = v.session ? v.session.id : null;
  // What is on screen changed: the paragraph now at the top gets its notes
  // without waiting for a scroll (after the draw, once its element exists).
  useEffect(() => {
    const f = requestAnimationFrame(() => rc.companion.refreshDwell());
    return () => cancelAnimationFrame(f);
  }, [rc, v.sideTab, sessionId, v.showImporter, v.revealedCount]);
  useEffect(
    () => () => {
      rc.companion.dispose();
      // The mode is left: work still under way finds no open reading, so it
      // saves into its reading's stored copy and never writes this mount's
      // stale log over what a later visit keeps there.
      rc.sessionRef.current = null;
    },
    [rc],
  );
}
