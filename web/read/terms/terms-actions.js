// The term card and the term list, as functions over Read mode's context
// `rc`. The screen state lives in `rc.v.terms`: `draft` (the open card),
// `bankOpen`, `bank` (the list as last loaded, null while it loads),
// `bankError`, `copied` and `kept` (the status line after keeping a term).
//
// The card's AI answer is used only while the same card is still open with the
// same English, and never over a field the reader has typed in. Keeping and
// removing read the stored list inside the store's queue for its key; a list
// that cannot be read or written is reported, never taken as kept.
import { L, uid } from "../../foundation/lang.js";
import { copyText } from "../../foundation/services.js";
import { activeCollaborators } from "../../ai/providers.js";
import { callProvider } from "../../ai/call.js";
import { quickResponder } from "../../ai/rounds.js";
import { clock } from "../clock.js";
import {
  TERM_SYSTEM,
  readTermReply,
  termEnglish,
  termFillErrorText,
  termKeptText,
  termPrompt,
  termSource,
  termsAsTable,
} from "./terms-model.js";
import { keepTerm, loadTermBank, removeTermFromBank, termBankErrorText } from "./terms-records.js";
import { hintedError } from "../../ai/error-hints.js";

const KEPT_MS = 3500;
const COPIED_MS = 2000;
export const TERM_FIELDS = ["en", "zh", "note", "src"];

export function initialTermsState() {
  return { draft: null, bankOpen: false, bank: null, bankError: "", copied: false, kept: null };
}

export function createTermActions(rc) {
  let cardSeq = 0;
  let keptTimer = 0;
  let copiedTimer = 0;
  const terms = () => rc.v.terms;
  const setTerms = (part) => rc.patch((v) => ({ terms: { ...v.terms, ...(typeof part === "function" ? part(v.terms) : part) } }));
  // Changes the card `card` (its sequence number) when it is still the open one.
  const setCard = (card, change) =>
    rc.patch((v) => {
      const d = v.terms.draft;
      if (!d || d.card !== card) return null;
      return { terms: { ...v.terms, draft: { ...d, ...(typeof change === "function" ? change(d) : change) } } };
    });

  /**
   * Opens the card for `seed` ({ quote | en, paraIndex | para, note? }, where a
   * note is the annotation it came from or its text, with `annId`) and has the
   * AI draft the Chinese and the note.
   */
  async function openTermDraft(seed = {}) {
    const s = rc.sessionRef.current;
    if (!s) return;
    const ann = seed.note && typeof seed.note === "object" ? seed.note : null;
    const noteText = ann ? String(ann.note ?? "") : String(seed.note ?? "");
    const annId = ann ? ann.id : seed.annId || null;
    const para = Number.isInteger(seed.paraIndex) ? seed.paraIndex : Number.isInteger(seed.para) ? seed.para : -1;
    const en = termEnglish(seed.quote ?? seed.en);
    const card = ++cardSeq;
    setTerms({
      draft: { card, en, zh: "", note: noteText, src: termSource(s, para), para, annId, filling: true, error: "", edited: {}, saving: false },
    });
    const active = activeCollaborators(rc.collabsRef.current);
    if (!active.length || !en) {
      setCard(card, { filling: false });
      return;
    }
    const first = quickResponder(active);
    const order = [first, ...active.filter((c) => c !== first)];
    const paraText = para >= 0 && typeof s.paras[para] === "string" ? s.paras[para] : "";
    const prompt = termPrompt(en, paraText, noteText);
    // The card is still worth answering: open, and showing the English it was asked about.
    const wanted = () => {
      const d = terms().draft;
      return !!d && d.card === card && d.en === en;
    };
    let failed = null;
    for (const collab of order) {
      if (!wanted()) break;
      let raw;
      try {
        raw = await callProvider(collab, TERM_SYSTEM, prompt, { feature: "terms" });
      } catch (err) {
        failed = hintedError(err);
        continue;
      }
      const got = readTermReply(raw, noteText);
      if (!got) continue;
      setCard(card, (d) => {
        if (d.en !== en) return { filling: false };
        return { filling: false, zh: d.edited.zh ? d.zh : got.zh, note: d.edited.note ? d.note : got.note };
      });
      return;
    }
    setCard(card, (d) => (d.en !== en ? { filling: false } : { filling: false, error: termFillErrorText(failed === null ? "empty" : failed) }));
  }

  /** A change typed into one of the card's fields. */
  function editTermDraft(field, value) {
    if (!TERM_FIELDS.includes(field)) return;
    rc.patch((v) => {
      const d = v.terms.draft;
      if (!d) return null;
      return { terms: { ...v.terms, draft: { ...d, [field]: value, edited: { ...d.edited, [field]: true } } } };
    });
  }

  function closeTermDraft() {
    if (terms().draft) setTerms({ draft: null });
  }

  /** Keeps the card's term in the list (updated in place when the list has it already). */
  async function saveTermDraft() {
    const d = terms().draft;
    if (!d || !d.en.trim() || d.saving) return;
    const card = d.card;
    setCard(card, { saving: true, error: "" });
    let result;
    try {
      result = await keepTerm({ en: d.en, zh: d.zh, note: d.note, src: d.src }, clock.now(), uid());
    } catch (err) {
      setCard(card, { saving: false, error: termBankErrorText(err) });
      return;
    }
    if (!result || !result.entry) {
      setCard(card, { saving: false });
      return;
    }
    // The note as it stands now gets its mark, when it is still in the open reading.
    const s = rc.sessionRef.current;
    if (d.annId && s && Array.isArray(s.annotations) && s.annotations.some((a) => a.id === d.annId && !a.termSaved)) {
      rc.act.saveAnnotations(s.annotations.map((a) => (a.id === d.annId ? { ...a, termSaved: true } : a)));
    }
    clock.clearTimeout(keptTimer);
    const kept = { text: termKeptText(result.entry.en, result.list.length) };
    setTerms((t) => ({
      draft: t.draft && t.draft.card === card ? null : t.draft,
      kept,
      ...(t.bankOpen ? { bank: result.list, bankError: "" } : {}),
    }));
    keptTimer = clock.setTimeout(() => {
      if (terms().kept === kept) setTerms({ kept: null });
    }, KEPT_MS);
  }

  /** Opens the list, read afresh from the store. */
  async function openTermBank() {
    clock.clearTimeout(copiedTimer);
    setTerms({ bankOpen: true, bank: null, bankError: "", copied: false });
    try {
      const list = await loadTermBank();
      if (terms().bankOpen) setTerms({ bank: list });
    } catch (err) {
      if (terms().bankOpen) setTerms({ bank: null, bankError: termBankErrorText(err) });
    }
  }

  function closeTermBank() {
    clock.clearTimeout(copiedTimer);
    setTerms({ bankOpen: false, copied: false });
  }

  /** Removes a term at once; a removal that fails leaves it shown with the reason. */
  async function removeTerm(id) {
    try {
      const left = await removeTermFromBank(id);
      if (terms().bankOpen) setTerms({ bank: left, bankError: "" });
    } catch (err) {
      if (terms().bankOpen) setTerms({ bankError: termBankErrorText(err) });
    }
  }

  /** Puts the list as shown on the clipboard as a table; "Copied ✓" for two seconds. */
  async function copyTermTable() {
    const list = terms().bank || [];
    const ok = await copyText(termsAsTable(list));
    if (!ok) return;
    clock.clearTimeout(copiedTimer);
    setTerms({ copied: true });
    copiedTimer = clock.setTimeout(() => setTerms({ copied: false }), COPIED_MS);
  }

  /** Another reading opened: the card belonged to the one before. */
  function onReadingChange() {
    closeTermDraft();
  }

  function dispose() {
    clock.clearTimeout(keptTimer);
    clock.clearTimeout(copiedTimer);
  }

  return {
    openTermDraft,
    editTermDraft,
    closeTermDraft,
    saveTermDraft,
    openTermBank,
    closeTermBank,
    removeTerm,
    copyTermTable,
    onReadingChange,
    dispose,
  };
}

