// The strip under the mode bar that says a stored record could not be read.
// The store tells the page (STORE_READ_FAILED_EVENT) of every such read; what
// depended on the record runs on its defaults and nothing is written over it,
// so the person must learn why their data seems missing and that it is safe.
import { e, useState, useEffect } from "../foundation/react.js";
import { L } from "../foundation/lang.js";
import { STORE_READ_FAILED_EVENT, storeReadProblem } from "../storage/store.js";
import {
  RECORD_DAMAGED_EVENT,
  RECORDS_UNSAVED_EVENT,
  damagedRecordsTold,
  closeDamagedNotice,
  unsavedRecords,
  damagedRecordText,
  unsavedRecordsText,
} from "../storage/kept-records.js";

const ended = (text, stop) => (text && !/[.。!！?？]$/.test(text) ? text + stop : text);

/** The notice text for a failed read's message. */
export function storeReadNoticeText(message) {
  return L(
    `${ended(message, ".")} Penmoor left it as it was and writes nothing over it. Once it can be read again, start Penmoor again.`,
    `${ended(message, "。")}Penmoor 没有动它，也不会覆盖它。等它能读了，请重新打开 Penmoor。`,
  );
}

/** Shown from the first failed read of the run until the person closes it (a later failure shows it again). */
export function StoreReadNotice() {
  const [problem, setProblem] = useState(storeReadProblem);
  useEffect(() => {
    const waiting = (p) => !!p && unsavedRecords().some((r) => r.key === p.key);
    const onFailed = (ev) => {
      const p = (ev && ev.detail) || storeReadProblem();
      if (!waiting(p)) setProblem(p);
    };
    // A record whose changes wait for it is said by the strip of kept records, which also tells what becomes of them.
    const onUnsaved = () => setProblem((p) => (waiting(p) ? null : p));
    window.addEventListener(STORE_READ_FAILED_EVENT, onFailed);
    window.addEventListener(RECORDS_UNSAVED_EVENT, onUnsaved);
    // A read may have failed before the view was drawn.
    setProblem((p) => p || storeReadProblem());
    return () => {
      window.removeEventListener(STORE_READ_FAILED_EVENT, onFailed);
      window.removeEventListener(RECORDS_UNSAVED_EVENT, onUnsaved);
    };
  }, []);
  if (!problem) return null;
  return e(
    "div",
    { className: "update-bar update-bar-warn store-read-notice", role: "alert" },
    e("span", { className: "update-bar-text" }, storeReadNoticeText(problem.message)),
    e(
      "button",
      { type: "button", className: "update-bar-close", "aria-label": L("Close", "关闭"), title: L("Close", "关闭"), onClick: () => setProblem(null) },
      "✕",
    ),
  );
}

/**
 * The strips of records that went bad: one per damaged record copied aside
 * (told once, until the person closes it), and, while changes wait for
 * records that could not be read, one naming those records.
 */
export function KeptRecordsNotice() {
  const [damaged, setDamaged] = useState(damagedRecordsTold);
  const [unsaved, setUnsaved] = useState(unsavedRecords);
  useEffect(() => {
    const onDamaged = (ev) => setDamaged((list) => (ev && ev.detail ? [...list, ev.detail] : list));
    const onUnsaved = () => setUnsaved(unsavedRecords());
    window.addEventListener(RECORD_DAMAGED_EVENT, onDamaged);
    window.addEventListener(RECORDS_UNSAVED_EVENT, onUnsaved);
    setUnsaved(unsavedRecords());
    return () => {
      window.removeEventListener(RECORD_DAMAGED_EVENT, onDamaged);
      window.removeEventListener(RECORDS_UNSAVED_EVENT, onUnsaved);
    };
  }, []);
  const strips = damaged.map((d) =>
    e(
      "div",
      { key: d.copy, className: "update-bar update-bar-warn record-damaged-notice", role: "alert" },
      e("span", { className: "update-bar-text" }, damagedRecordText(d)),
      e(
        "button",
        {
          type: "button",
          className: "update-bar-close",
          "aria-label": L("Close", "关闭"),
          title: L("Close", "关闭"),
          onClick: () => {
            closeDamagedNotice(d.copy);
            setDamaged((list) => list.filter((x) => x.copy !== d.copy));
          },
        },
        "✕",
      ),
    ),
  );
  if (unsaved.length)
    strips.push(
      e(
        "div",
        { key: "unsaved", className: "update-bar update-bar-warn records-unsaved-notice", role: "status" },
        e("span", { className: "update-bar-text" }, unsavedRecordsText(unsaved)),
      ),
    );
  return strips.length ? e("div", { className: "kept-records-notices" }, ...strips) : null;
}
