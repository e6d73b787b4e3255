// Web addresses in a PDF's text: what one looks like, and how a line that
// ends inside one goes on with the next. Shared by the stages that tell
// furniture and web clutter apart and that join a paragraph's lines, a
// paragraph cut by a page or column break, a note's lines, a bibliography
// entry's lines and a table cell's.
import { joinTextFragments, isCjkChar } from "../shared/index.js";

/** A web address: the http(s) scheme or "www.", up to white space or a closing mark. */
export const URL_RE = /(?:https?:\/\/|www\.)[^\s<>"'）)】\]]*/gi;

/**
 * A line that ends inside a web address: its last word is one, broken after a
 * mark that an address goes on from, or after its scheme ("http://" and
 * "www.example.org/…").
 */
const ENDS_IN_BROKEN_URL_RE = /(?:https?:\/\/|www\.)(?:[^\s<>"'）)】\]]*[\/.\-_?=&#~%])?$/i;
/** A text that ends in a web address (its last word is one). */
const ENDS_IN_URL_RE = /(?:https?:\/\/|www\.)[^\s<>"'）)】\]]*$/i;
/** The marks a broken address ends with (the last of `ENDS_IN_BROKEN_URL_RE`). */
const BREAKS_URL_CODES = new Set(Array.from("/.-_?=&#~%", (c) => c.charCodeAt(0)));

/** A line that ends in an address's scheme, its two slashes opening the next line ("via https:" and "//db.debian.org/…"). */
const ENDS_IN_SCHEME_RE = /(?:^|[\s(<"'“])https?:$/i;

/** A text that opens with a web address. */
const OPENS_URL_RE = /^(?:https?:\/\/|www\.)/i;
/** Chinese or Japanese words (ideographs and kana), not their punctuation. */
const CJK_WORD_CHAR_RE = /[\u3040-\u30FF\u3400-\u9FFF\uF900-\uFAFF]/;

/**
 * The next line of a paragraph joined to its text: an address broken at the
 * line's end ("…/guide/start." and "html) …", "https:" and "//db…") goes on
 * without a space; an address is set off by a space from Chinese on either
 * side of the line's end ("…/registers" and "查阅。", "可在" and
 * "https://…"), as the words run together otherwise and an address holds no
 * Chinese; otherwise the shared join rule, with the document's own words
 * (`words`) to mend a word broken by a hyphen.
 */
export function joinLine(text, next, words) {
  if (goesOnInAddress(text, next)) return text + next;
  if (text.endsWith(":") && next.startsWith("//") && ENDS_IN_SCHEME_RE.test(text.slice(-9))) return text + next;
  if (isCjkChar(next[0]) && ENDS_IN_URL_RE.test(text.slice(text.lastIndexOf(" ") + 1))) return text + " " + next;
  if (addressAfterChinese(text, next)) return text + " " + next;
  return joinTextFragments(text, next, words);
}

/** Whether `next` opens with a web address right after Chinese or Japanese words ending `text` ("可在" and "https://…"). */
function addressAfterChinese(text, next) {
  return CJK_WORD_CHAR_RE.test(text[text.length - 1]) && OPENS_URL_RE.test(next);
}

/**
 * Whether a web address and Chinese or Japanese words meet where `text` ends
 * and `next` begins, on either side ("可在" and "https://…", "…/registers"
 * and "查阅"): a gap the page shows between them is a space, though the join
 * rule sets Chinese tight against Latin letters.
 */
export function addressMeetsChinese(text, next) {
  if (addressAfterChinese(text, next)) return true;
  return CJK_WORD_CHAR_RE.test(next[0]) && ENDS_IN_URL_RE.test(text.slice(text.lastIndexOf(" ") + 1));
}

/**
 * Whether `text` ends inside a web address that `next` goes on with: its last
 * word is an address broken after a mark ("…www.stats.ox." and "ac.uk/…").
 * Its full stop then ends no sentence.
 */
export function goesOnInAddress(text, next) {
  // Only the last word is looked at: a block grows line by line. Most lines
  // end in a letter or a comma, which no broken address does.
  return BREAKS_URL_CODES.has(text.charCodeAt(text.length - 1)) && /^[a-z0-9\/]/.test(next) &&
    ENDS_IN_BROKEN_URL_RE.test(text.slice(text.lastIndexOf(" ") + 1));
}
