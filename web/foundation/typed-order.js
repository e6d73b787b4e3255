// Keys typed before a click belong to the field they were typed into.
// WebKitGTK hands the page one key at a time, each once the page has handled
// the one before, while a click travels on a path of its own: typing fast and
// clicking straight into another field, the click could arrive before the last
// keys, which then landed in the field clicked into (a name lost its end, the
// key field gained it). Every event carries the time the person made it, so a
// key made before a press of the mouse but arriving after it goes into the
// text field that had the focus at the first press made after the key.
// Elsewhere keys arrive in order and nothing here acts.

// How long a press of the mouse is remembered: keys never lag behind it longer.
const KEEP_MS = 5000;

const TEXT_TYPES = new Set(["text", "search", "password", "email", "url", "tel"]);

function textField(el) {
  if (!el || !el.isConnected || el.disabled || el.readOnly) return null;
  if (el.tagName === "TEXTAREA" || (el.tagName === "INPUT" && TEXT_TYPES.has(el.type))) return el;
  return null;
}

/** What a late key does to `field`: its text typed, or Backspace; null for any other key. */
function lateEdit(ev) {
  if (ev.ctrlKey || ev.metaKey || ev.altKey || ev.isComposing) return null;
  if (ev.key === "Backspace") return "";
  return ev.key.length === 1 || (ev.key.length === 2 && ev.key.codePointAt(0) > 0xffff) ? ev.key : null;
}

/** Starts keeping late keys in their field on `win`; returns the stop. */
export function keepTypedKeysInPlace(win = window) {
  // the recent presses of the mouse, each with the text field focused then
  let presses = [];
  const onPress = (ev) => {
    presses = presses.filter((p) => ev.timeStamp - p.at < KEEP_MS);
    presses.push({ at: ev.timeStamp, field: textField(win.document.activeElement) });
  };
  const onKey = (ev) => {
    // the first press made after this key: the key was typed where the focus was then
    const press = presses.find((p) => ev.timeStamp < p.at);
    if (!press) return;
    const field = textField(press.field);
    if (!field || ev.target === field) return;
    const text = lateEdit(ev);
    if (text === null) return;
    ev.preventDefault();
    ev.stopImmediatePropagation();
    let start = field.selectionStart ?? field.value.length;
    const end = field.selectionEnd ?? start;
    if (text === "" && start === end) start = Math.max(0, start - 1);
    if (text && field.maxLength >= 0 && field.value.length - (end - start) + text.length > field.maxLength) return;
    field.setRangeText(text, start, end, "end");
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };
  win.addEventListener("mousedown", onPress, true);
  win.addEventListener("keydown", onKey, true);
  return () => {
    win.removeEventListener("mousedown", onPress, true);
    win.removeEventListener("keydown", onKey, true);
  };
}
