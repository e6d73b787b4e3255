// Lenient reading of AI answers. Every structured request asks for a single
// JSON object and nothing else; the AIs wrap it in a code fence, put a
// sentence around it, break a string with a real line break or leave a quote
// inside a reply unescaped. These readers cope with all of that and never throw.

const FENCE_START = /^```(?:json)?/i;

/** The value of the JSON object in an AI's answer, or null. */
export function extractJson(raw) {
  if (typeof raw !== "string" || raw === "") return null;
  let text = raw.trim().replace(FENCE_START, "");
  if (text.endsWith("```")) text = text.slice(0, -3);
  text = text.trim();
  const direct = tryParse(text);
  if (direct.ok) return direct.value;
  const first = text.indexOf("{");
  const last = text.lastIndexOf("}");
  if (first >= 0 && last > first) {
    const span = text.slice(first, last + 1);
    const plain = tryParse(span);
    if (plain.ok) return plain.value;
    const mended = tryParse(mendJson(span));
    if (mended.ok) return mended.value;
  }
  return null;
}

function tryParse(text) {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false, value: null };
  }
}

const nextNonSpace = (text, from) => {
  let i = from;
  while (i < text.length && /\s/.test(text[i])) i++;
  return i;
};

/**
 * Repairs the two common breakages inside strings: raw line breaks and tabs,
 * and double quotes that cannot be where the string ends.
 */
export function mendJson(text) {
  let out = "";
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (!inString) {
      out += ch;
      if (ch === '"') inString = true;
      continue;
    }
    if (ch === "\\") {
      out += ch + (i + 1 < text.length ? text[i + 1] : "");
      i++;
    } else if (ch === "\n") out += "\\n";
    else if (ch === "\r") continue;
    else if (ch === "\t") out += "\\t";
    else if (ch === '"') {
      const j = nextNonSpace(text, i + 1);
      if (j >= text.length || ",}]:".includes(text[j])) {
        out += ch;
        inString = false;
      } else out += '\\"';
    } else out += ch;
  }
  return out;
}

const REPLY_IN_BROKEN_JSON = /"reply"\s*:\s*"([\s\S]*?)"\s*(?:,\s*"[A-Za-z]+"\s*:|\}\s*$)/;
const SIMPLE_ESCAPES = { n: "\n", '"': '"', "\\": "\\" };

/** The chat text of a finished answer, given what `extractJson` made of it. */
export function replyText(raw, parsed) {
  if (parsed && typeof parsed === "object" && typeof parsed.reply === "string" && parsed.reply.trim() !== "") return parsed.reply;
  const text = typeof raw === "string" ? raw.trim() : "";
  if (text !== "" && !text.includes("{")) return text;
  const m = REPLY_IN_BROKEN_JSON.exec(text);
  // One pass from left to right, so that an escaped backslash stays one
  // backslash even when an "n" or a quote follows it.
  if (m) return m[1].replace(/\\([n"\\])/g, (_, c) => SIMPLE_ESCAPES[c]);
  return partialReply(text);
}

const PARTIAL_FENCE = /^\s*```(?:json)?\s*/i;
const REPLY_START = /"reply"\s*:\s*"/;
const LOOKS_LIKE_JSON = /^\s*`*\s*\{/;
const ESCAPED = { n: "\n", t: "\t", r: "", b: "", f: "" };

/** The chat text of an answer still being written, or cut off. */
export function partialReply(raw) {
  const text = (typeof raw === "string" ? raw : "").replace(PARTIAL_FENCE, "");
  const start = REPLY_START.exec(text);
  if (!start) {
    if (LOOKS_LIKE_JSON.test(text) || text.includes('{"')) return "";
    return text.trim();
  }
  let out = "";
  let i = start.index + start[0].length;
  while (i < text.length) {
    const ch = text[i];
    if (ch === "\\") {
      if (i + 1 >= text.length) break; // hold a half-written escape back
      const esc = text[i + 1];
      if (esc === "u") {
        if (i + 6 > text.length) break;
        const hex = /^[0-9a-fA-F]*/.exec(text.slice(i + 2, i + 6))[0];
        const code = hex ? parseInt(hex, 16) : 0;
        out += code ? String.fromCharCode(code) : " ";
        i += 6;
        continue;
      }
      out += Object.prototype.hasOwnProperty.call(ESCAPED, esc) ? ESCAPED[esc] : esc;
      i += 2;
      continue;
    }
    if (ch === '"') {
      const j = nextNonSpace(text, i + 1);
      if (j >= text.length || text[j] === "," || text[j] === "}") break;
    }
    out += ch;
    i++;
  }
  return out;
}
