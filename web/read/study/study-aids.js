// Study notes, the article's map and the term list, added to Read mode (it is
// one of READ_EXTENSIONS, called with the mode's context `rc` at every draw).
// It fills the "Tidy up ▾" menu, the "Keep term" buttons of the selection box
// and of a note card (`slots.openTermDraft`), and draws its dialogs. Other
// parts open the notes dialog through `rc.slots.openStudyNotes()` (the reading
// guide's finish card does).
import { e } from "../../foundation/react.js";
import { L } from "../../foundation/lang.js";
import { createStudyActions, initialStudyState } from "./study-actions.js";
import { createTermActions, initialTermsState } from "../terms/terms-actions.js";
import { StudyNoteModal, ReadMapDialog } from "./study-view.js";
import { TermDraftCard, TermBankDialog, TermKeptLine } from "../terms/terms-view.js";
import { joinSlot } from "../slots.js";

/** The "Tidy up ▾" menu's items for reading `s`. */
export function tidyMenuItems(rc, s) {
  return [
    {
      label: L("Study notes", "整理笔记"),
      desc: s && s.studyNote
        ? L("Open the notes you made", "打开已经整理好的笔记")
        : L("Turn this article and your annotations into notes", "把这篇文章和你的批注整理成笔记"),
      onClick: rc.study.openNotes,
    },
    {
      label: L("Mind map", "思维导图"),
      desc: s && s.mindMap ? L("Open the map — you can edit it", "打开画好的图，可以接着改") : L("Draw how this article is built", "把这篇文章的结构画成一张图"),
      onClick: rc.study.openMap,
    },
    {
      label: L("Term list", "术语本"),
      desc: L("The terms you kept while reading", "读的时候记下的术语"),
      onClick: rc.terms.openTermBank,
    },
  ];
}

function StudyDialogs({ rc }) {
  const s = rc.v.session;
  const st = rc.v.study;
  const tm = rc.v.terms;
  return [
    s && st.notesOpen ? e(StudyNoteModal, { key: "notes", rc, session: s }) : null,
    s && st.mapOpen ? e(ReadMapDialog, { key: "map", rc, session: s }) : null,
    tm.bankOpen ? e(TermBankDialog, { key: "bank", rc }) : null,
    tm.draft ? e(TermDraftCard, { key: "draft", rc }) : null,
    e(TermKeptLine, { key: "kept", rc }),
  ];
}

export function studyAidsExtension(rc) {
  if (!rc.study) {
    rc.study = createStudyActions(rc);
    rc.terms = createTermActions(rc);
    rc.v = { ...rc.v, study: initialStudyState(), terms: initialTermsState() };
    rc.hooks.onReadingChange.push(() => {
      rc.study.onReadingChange();
      rc.terms.onReadingChange();
    });
    // their timers end with the mode's own
    const dispose = rc.act.dispose;
    rc.act.dispose = () => {
      rc.study.dispose();
      rc.terms.dispose();
      dispose();
    };
  }
  rc.slots.tidyMenuItems = () => tidyMenuItems(rc, rc.sessionRef.current);
  rc.slots.openTermDraft = (seed) => rc.terms.openTermDraft(seed);
  rc.slots.openStudyNotes = () => rc.study.openNotes();
  joinSlot(rc, "dialogs", "study-aids", () => e(StudyDialogs, { rc }));
}
