// Keys typed before a click belong to the field they were typed into, and keys
// typed after it to the field it chose.
// WebKitGTK hands the page one key at a time, each once the page has handled
// the one before, while a click travels on a path of its own: typing fast and
// clicking straight into another field, the click could arrive before the last
// keys, which then landed in the field clicked into (a name lost its end, the
// key field gained it); and when the page is slow to handle the pointer's move,
// the keys typed after a click could arrive before it, landing in the field
// left or nowhere (a name lost its beginning). Every event carries the time the
// person made it, so a key made before a press of the mouse but arriving after
// it goes into the text field that had the focus at the first press made after
// the key, and a key made after a press but arriving before it goes, once the
// press has placed the focus, into the text field the press chose.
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

// Elements on which a key may have done something of its own (a button pressed
// with Space, a link followed with Enter): a key that arrived there is left be.
function actsOnKeys(el) {
  if (!el || el.nodeType !== 1) return false;
  if (el.isContentEditable) return true;
  return /^(INPUT|TEXTAREA|SELECT|BUTTON|A|SUMMARY|OPTION|LABEL)$/.test(el.tagName);
}

/** Starts keeping typed keys in their field on `win`; returns the stop. */
export function keepTypedKeysInPlace(win = window) {
  // the recent presses of the mouse, each with the text field focused then
  let presses = [];
  // the recent keys that could still turn out to have overtaken a press:
  // { at, ev, text, field (the text field it landed in, or null), pos (where its text went) }
  let keys = [];
  // a press that arrived after keys made after it: those keys, and the keys
  // arriving until the press has placed the focus, wait to go where it put it
  let early = null;

  const onPress = (ev) => {
    presses = presses.filter((p) => ev.timeStamp - p.at < KEEP_MS);
    presses.push({ at: ev.timeStamp, field: textField(win.document.activeElement) });
    if (!ev.isTrusted) return;
    const after = keys.filter((k) => k.at > ev.timeStamp);
    keys = keys.filter((k) => k.at <= ev.timeStamp && ev.timeStamp - k.at < KEEP_MS);
    // only a press into a text field takes the keys typed after it
    const target = textField(ev.target);
    if (!after.length || early || !target) return;
    early = { at: ev.timeStamp, target, overtook: after, waiting: [] };
    // the press places the focus and the caret as it is handled; a task later both stand
    win.setTimeout(settleEarly, 0);
  };

  // Takes the text of the keys that overtook the press out of where they
  // landed, and types them, with those that arrived meanwhile, into the text
  // field the press chose, in the order they were made.
  const settleEarly = () => {
    const { target, overtook, waiting } = early;
    early = null;
    // where the press put the focus; the field pressed if something kept it elsewhere
    const field = textField(win.document.activeElement) || textField(target);
    if (!field) return;  // the field pressed went away with the press
    const movable = (k) => {
      if (k.text === null || k.ev.defaultPrevented) return false;
      if (k.field) return k.field !== field && k.pos !== null && k.text !== "";
      return !actsOnKeys(k.ev.target);
    };
    const moving = overtook.filter(movable);
    // out of the field they landed in, last first, each only if still there
    const left = new Set();
    for (const k of [...moving].reverse()) {
      if (!k.field) continue;
      if (k.field.isConnected && k.field.value.slice(k.pos, k.pos + k.text.length) === k.text) {
        k.field.setRangeText("", k.pos, k.pos + k.text.length, "preserve");
        left.add(k.field);
      } else k.text = null;
    }
    for (const f of left) f.dispatchEvent(new Event("input", { bubbles: true }));
    const typed = [...moving.filter((k) => k.text !== null), ...waiting].sort((a, b) => a.at - b.at);
    for (const k of typed) typeInto(field, k.text);
  };

  const onKey = (ev) => {
    // the first press made after this key: the key was typed where the focus was then
    const press = presses.find((p) => ev.timeStamp < p.at);
    if (press) {
      const field = textField(press.field);
      if (!field || ev.target === field) return;
      const text = lateEdit(ev);
      if (text === null) return;
      ev.preventDefault();
      ev.stopImmediatePropagation();
      typeInto(field, text);
      return;
    }
    if (!ev.isTrusted) return;
    const text = lateEdit(ev);
    if (early && ev.timeStamp > early.at) {
      // made after a press still placing the focus: it waits for it
      if (text === null) return;
      ev.preventDefault();
      ev.stopImmediatePropagation();
      early.waiting.push({ at: ev.timeStamp, text });
      return;
    }
    const field = textField(ev.target);
    const pos = field && field.selectionStart === field.selectionEnd ? field.selectionStart : null;
    keys = keys.filter((k) => ev.timeStamp - k.at < KEEP_MS);
    keys.push({ at: ev.timeStamp, ev, text, field, pos });
  };
  win.addEventListener("mousedown", onPress, true);
  win.addEventListener("keydown", onKey, true);
  return () => {
    win.removeEventListener("mousedown", onPress, true);
    win.removeEventListener("keydown", onKey, true);
  };
}

/** Types `text` at the caret of `field` as a key would ("" is Backspace). */
function typeInto(field, text) {
  let start = field.selectionStart ?? field.value.length;
  const end = field.selectionEnd ?? start;
  if (text === "" && start === end) start = Math.max(0, start - 1);
  if (text && field.maxLength >= 0 && field.value.length - (end - start) + text.length > field.maxLength) return;
  field.setRangeText(text, start, end, "end");
  field.dispatchEvent(new Event("input", { bubbles: true }));
}
