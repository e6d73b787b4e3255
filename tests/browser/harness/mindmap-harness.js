// A page that stands in for Read or Think mode around the mind-map dialog: it
// keeps the map as a mode does (every onSave stamps editedAt; a drawing gets a
// new createdAt), records every callback in `window.__mm`, and lets a test
// finish or fail a drawing. Query: ?empty=1 opens without a map, ?jump=0
// passes no onJump (as Think mode).
import { e, useEffect, useState, createRoot, flushSync } from "../../../web/foundation/react.js";
import { L, settleLanguage } from "../../../web/foundation/lang.js";
import { startTheme, settleReducedMotion, applyPlatformClass, applyTheme } from "../../../web/foundation/theme.js";
import { MindMapModal, cleanMindMap } from "../../../web/mindmap/index.js";

const SAMPLE = {
  label: "Carlill v Carbolic Smoke Ball Co",
  children: [
    {
      label: "The offer",
      detail: "The advertisement was an offer to the world, not mere puffery.",
      para: 3,
      children: [
        { label: "£100 reward promised", detail: "", para: 3 },
        { label: "£1,000 deposited to show sincerity", detail: "The deposit showed intent to be bound.", para: 4 },
      ],
    },
    {
      label: "Acceptance",
      para: 6,
      children: [{ label: "Performing the conditions is acceptance", para: 6 }, { label: "No notice of acceptance needed", para: 7 }],
    },
    { label: "Consideration", detail: "Using the smoke ball as directed was a detriment.", para: 9, children: [{ label: "Inconvenience of use", para: 9 }] },
    { label: "Outcome", children: [{ label: "Mrs Carlill recovers £100", para: 12 }] },
  ],
};

const params = new URLSearchParams(location.search);
const record = (window.__mm = { saves: [], generates: 0, closes: 0, jumps: [], opens: 0 });

function Caller() {
  const [open, setOpen] = useState(true);
  const [map, setMap] = useState(() => {
    record.stored = params.get("empty") === "1" ? null : { root: cleanMindMap(SAMPLE), createdAt: 1700000000000 };
    return record.stored;
  });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  useEffect(() => {
    Object.assign(record, {
      // what the mode has stored, updated as each onSave arrives rather than at the next render
      map: () => record.stored,
      busy: (on) => flushSync(() => setBusy(!!on)),
      finishDraw: (raw) =>
        flushSync(() => {
          record.stored = { root: cleanMindMap(raw), createdAt: Date.now() + record.generates };
          setMap(record.stored);
          setBusy(false);
          setError("");
        }),
      failDraw: (msg) =>
        flushSync(() => {
          setBusy(false);
          setError(msg);
        }),
      close: () => flushSync(() => setOpen(false)),
    });
  });

  return e(
    "div",
    { className: "mm-harness" },
    e("button", { type: "button", className: "pm-send-btn", "data-testid": "open", onClick: () => (record.opens++, setOpen(true)) }, L("Open the map", "打开导图")),
    open
      ? e(MindMapModal, {
          title: L("Carlill v Carbolic Smoke Ball — Court of Appeal, 1892", "卡利尔诉石炭酸烟球公司案——上诉法院，1892"),
          fileName: "Carlill v Carbolic: offer & acceptance",
          map,
          busy,
          error,
          onGenerate: () => {
            record.generates++;
            setBusy(true);
          },
          onSave: (root) => {
            record.saves.push(JSON.parse(JSON.stringify(root)));
            record.stored = { ...record.stored, root, editedAt: Date.now() };
            setMap(record.stored);
          },
          onClose: () => {
            record.closes++;
            setOpen(false);
          },
          onJump: params.get("jump") === "0" ? undefined : (para) => record.jumps.push(para),
        })
      : null,
  );
}

settleLanguage();
startTheme();
settleReducedMotion();
applyPlatformClass();
applyTheme();
createRoot(document.getElementById("app-root")).render(e(Caller));
