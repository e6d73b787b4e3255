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
  if (goesOnInAddress(text, next) || goesOnAfterScheme(text, next)) return text + next;
  if (isCjkChar(next[0]) && ENDS_IN_URL_RE.test(text.slice(text.lastIndexOf(" ") + 1))) return text + " " + next;
  if (addressAfterChinese(text, next)) return text + " " + next;
  return joinTextFragments(text, next, words);
}

/** Whether `text` ends in an address's scheme whose two slashes open `next` ("via https:" and "//db…"). */
const goesOnAfterScheme = (text, next) => text.endsWith(":") && next.startsWith("//") && ENDS_IN_SCHEME_RE.test(text.slice(-9));

/** Whether the line `next` goes on with a web address that `text` ends inside, or in its scheme. */
export const continuesAddress = (text, next) => goesOnInAddress(text, next) || goesOnAfterScheme(text, next);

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

/** The next line goes on with an address in lower case, a digit, a slash or a tilde. */
const GOES_ON_RE = /^[a-z0-9\/~]/;
/** A word with a mark of an address inside it ("Project/Greyhaven/scans.html", "Linux-(Debian)"). */
const ADDRESS_WORD_RE = /^[A-Z][^\s]*[\/._\-=?&#%~()][^\s]*?(?:\s|$)/;

/**
 * Whether `text` ends inside a web address that `next` goes on with: its last
 * word is an address broken after a mark ("…www.stats.ox." and "ac.uk/…").
 * Its full stop then ends no sentence. An address goes on over the break
 * until it plainly ends: with a capital too after a hyphen or an underscore,
 * which no address ends with ("…/Building-on-" and "Linux-(Debian)"), and
 * after a slash or another mark when the next line's first word is of an
 * address itself ("…example.org/" and "Project/scans.html"); never with a
 * capital after a full stop or a question mark, where a sentence may end.
 */
export function goesOnInAddress(text, next) {
  // Only the last word is looked at: a block grows line by line. Most lines
  // end in a letter or a comma, which no broken address does.
  const mark = text.charCodeAt(text.length - 1);
  if (!BREAKS_URL_CODES.has(mark)) return false;
  const goesOn = GOES_ON_RE.test(next) || (CAPITAL_AFTER_CODES.has(mark) && /^[A-Z]/.test(next)) ||
    (!SENTENCE_MARK_CODES.has(mark) && ADDRESS_WORD_RE.test(next));
  return goesOn && ENDS_IN_BROKEN_URL_RE.test(text.slice(text.lastIndexOf(" ") + 1));
}

/** An address broken after these goes on whatever letter follows. */
const CAPITAL_AFTER_CODES = new Set(Array.from("-_", (c) => c.charCodeAt(0)));
/** An address broken after these may have ended a sentence. */
const SENTENCE_MARK_CODES = new Set(Array.from(".?", (c) => c.charCodeAt(0)));
