// The two small text rules every importer shares: what counts as a CJK
// character, and how two pieces of text that ran one after the other are
// joined again (no space between Chinese characters, one space between Latin
// words, a word broken by a hyphen at a line end put back together).

/** CJK radicals to unified ideographs, compatibility ideographs, full-width forms and signs. */
export const CJK_RE = /[\u2E80-\u9FFF\uF900-\uFAFF\uFF00-\uFF60\uFFE0-\uFFE6]/;

/** The same class, searched throughout a text (to count CJK characters). */
export const CJK_GLOBAL_RE = /[\u2E80-\u9FFF\uF900-\uFAFF\uFF00-\uFF60\uFFE0-\uFFE6]/g;

export function isCjkChar(ch) {
  return typeof ch === "string" && ch.length > 0 && CJK_RE.test(ch[0]);
}

/** The number of CJK characters in `text`. */
export function countCjk(text) {
  const m = String(text || "").match(CJK_GLOBAL_RE);
  return m ? m.length : 0;
}

/**
 * The stops that end a sentence in scripts other than Latin and CJK, as the
 * inside of a character class: the Greek question mark, Armenian, Arabic and
 * Urdu, Devanagari, Tibetan, Burmese, Ethiopic and Khmer.
 */
export const SCRIPT_STOPS = "\u037E\u0589\u061B\u061F\u06D4\u0964\u0965\u0F0D\u104B\u1362\u1367\u17D4\u17D5";

/** The marks that end a sentence, as the inside of a character class. */
const SENTENCE_MARKS = `。．.！!？?；;："”»“』」）)\\]】${SCRIPT_STOPS}`;
const SENTENCE_MARK_RE = new RegExp(`[${SENTENCE_MARKS}]`);

/**
 * The text ends like a sentence (after optional white space): the Latin and
 * CJK stops and closing marks (the closing guillemet of Russian and French,
 * and the closing quote of German, among them), and the stops of other
 * scripts (`SCRIPT_STOPS`).
 */
export const SENTENCE_END_RE = new RegExp(`[${SENTENCE_MARKS}]\\s*$`);

/**
 * The text ends in a stop, a comma or a colon of any script, as a sentence or
 * a clause does and a title or a head never does.
 */
export const CLAUSE_END_RE = new RegExp(`[.,;:!?。，；：！？${SCRIPT_STOPS}]$`);

/**
 * Whether a line or block ends like a sentence, also when a raised note mark
 * (`endMark`) follows the sentence's last mark.
 */
export function endsLikeSentence(item) {
  const text = String(item.text);
  if (endsInSentenceMark(text, text.length)) return true;
  const mark = item.endMark;
  return !!mark && text.endsWith(mark) && endsInSentenceMark(text, text.length - mark.length);
}

/**
 * `SENTENCE_END_RE.test(text.slice(0, end))`, read back from `end` (the
 * pattern tried from the text's start passes over all of it, and a block's
 * text is asked at each of its lines), but for the stop of an abbreviation
 * that ends no sentence.
 */
function endsInSentenceMark(text, end) {
  let i = end - 1;
  while (i >= 0 && isSpaceCode(text.charCodeAt(i))) i--;
  if (i < 0 || !SENTENCE_MARK_RE.test(text[i])) return false;
  return text[i] !== "." || !ABBREVIATION_END_RE.test(text.slice(Math.max(0, i - 6), i + 1));
}

/**
 * An abbreviation whose stop ends no sentence, as the last word: "e.g.",
 * "i.e.", "etc.", "cf." ("… (e.g." / "a radio)."); a path's "/etc." is a word.
 */
const ABBREVIATION_END_RE = /(?:^|[\s(（[])(?:e\.\s?g|i\.\s?e|etc|cf)\.$/iu;

const WS = /\s/;

/**
 * `left` and `right` joined as they ran on the page or in the file. A word
 * broken by a hyphen at the end of `left` is put back together without a
 * space: without its hyphen when the rest begins in lower case in the
 * script of the letter before the hyphen ("speci-" "fied", "хра-" "нятся")
 * or when a word set in capitals goes on in capitals ("FIT-" "NESS": there
 * the case tells nothing of the break), with it otherwise ("Build-"
 * "Depends", "978-" "0521872652", "10-" "page", "PDF-" "файл"), unless the
 * document's own words (`words`, of `documentWords`) write it the other way
 * elsewhere. A compound opened by a word such as "well" or "twelve" keeps its
 * hyphen before lower case too ("well-" "known"), unless the document writes
 * the word whole; one whose hyphen is repeated at the next line's start
 * ("кто-" "-то") keeps it once.
 */
export function joinTextFragments(left, right, words) {
  const a = left == null ? "" : String(left);
  const b = right == null ? "" : String(right);
  if (!a) return b;
  if (!b) return a;
  if (a.endsWith("-")) {
    const stem = brokenStem(a);
    // The hyphen repeated at the next line's start, as Russian, Polish or
    // Portuguese set a compound broken at its own hyphen ("кто-" "-то"): one.
    if (stem && REPEATED_HYPHEN_RE.test(b)) return a + b.slice(1);
    const head = stem && WORD_HEAD_RE.exec(b);
    // A word of a script without case: only the document's words tell a break's hyphen from the text's own.
    if (head && sameCaselessScript(stem[0], head[0])) return words && !words.printedHyphen(stem[0], head[0]) ? a.slice(0, -1) + b : a + b;
    const lower = goesOnInLowerCase(stem, b) || (!!head && ALL_CAPITALS_RE.test(stem[0]) && ALL_CAPITALS_RE.test(head[0]) && sameCasedScript(stem[0], head[0]));
    // Only the document's words can overturn the usual rule: a pair written
    // with its hyphen keeps it before a lower-case letter, a word written
    // whole loses it before a capital or a digit.
    if (head && words) {
      const before = stem[0].toLowerCase();
      const after = head[0].toLowerCase();
      if (lower ? words.hyphenated(before + "-" + after) : !words.whole(before + after)) return a + b;
      if (lower && opensCompound(before, after) && !words.whole(before + after)) return a + b;
      return a.slice(0, -1) + b;
    }
    if (lower) return head && opensCompound(stem[0].toLowerCase(), head[0].toLowerCase()) ? a + b : a.slice(0, -1) + b;
    if (head) return a + b;
  }
  const last = a[a.length - 1];
  const first = b[0];
  if (words && LATIN_CODE_RE.test(last) && LATIN_CODE_RE.test(first) && brokenInChinese(a, b, words)) return a + b;
  if (WS.test(last) || WS.test(first)) return a + b;
  if (isCjkChar(last) || isCjkChar(first)) return markInLatinText(a, b, last, first) ? a + " " + b : a + b;
  return a + " " + b;
}

/** The CJK angle brackets, which fonts of Latin text name for their own ("angbracketleft"). */
const CJK_MARK_RE = /[\u3008\u3009]/;
/** The letters of CJK text: ideographs, kana, Hangul, full-width forms. */
const CJK_LETTER_RE = /[\u2E80-\u2FFF\u3040-\u30FF\u3100-\u31FF\u3400-\u9FFF\uAC00-\uD7AF\uF900-\uFAFF\uFF00-\uFF60]/;
/** How far from the join CJK letters make the text CJK. */
const CJK_TEXT_NEAR = 80;

/**
 * Whether a CJK angle bracket meets Latin text at the join, with no CJK
 * letter near it on either side: the brackets of a Latin font that its
 * glyph names map to the CJK ones ("where" "〈name〉"), set with the spaces
 * of the text around them. The tight setting of CJK punctuation is CJK
 * text's own.
 */
function markInLatinText(a, b, last, first) {
  const mark = CJK_MARK_RE.test(last) ? !isCjkChar(first) : CJK_MARK_RE.test(first) && !isCjkChar(last);
  return mark && !CJK_LETTER_RE.test(a.slice(-CJK_TEXT_NEAR)) && !CJK_LETTER_RE.test(b.slice(0, CJK_TEXT_NEAR));
}

/** A line that opens with a hyphen and a word: the hyphen of a compound broken at it, repeated. */
const REPEATED_HYPHEN_RE = /^-[\p{L}\p{N}]/u;
/** A word of two capitals or more, of any cased script ("FIT", "ГОСУДАР"). */
const ALL_CAPITALS_RE = /^(?:\p{Lu}\p{M}*){2,}$/u;
/** A text that opens with a lower-case letter of any script. */
const LOWER_START_RE = /^\p{Ll}/u;

/**
 * Whether the text after a hyphen at a line end goes on in lower case: it
 * opens with a lower-case letter, of the script of the letter before the
 * hyphen when there is one ("хра-" "нятся"). After a digit, or before a word
 * of another script, the hyphen joins two words ("10-" "page", "PDF-" "файл").
 */
function goesOnInLowerCase(stem, b) {
  if (!LOWER_START_RE.test(b)) return false;
  return !stem || sameCasedScript(stem[0], b);
}

const MARKS_AT_END_RE = /\p{M}+$/u;

/** The scripts that write words in two cases. */
const CASED_SCRIPTS = [
  "Latin", "Greek", "Cyrillic", "Armenian", "Georgian", "Coptic", "Glagolitic", "Cherokee", "Deseret", "Osage",
  "Old_Hungarian", "Warang_Citi", "Medefaidrin", "Adlam", "Vithkuqi",
].map((name) => new RegExp(`\\p{Script=${name}}$`, "u"));

/** Whether the last letter of `before` and the first of `after` are of one cased script. */
function sameCasedScript(before, after) {
  const first = String.fromCodePoint(after.codePointAt(0));
  // A mark set on the last letter (a text in decomposed form) is of no script of its own.
  const last = before.replace(MARKS_AT_END_RE, "");
  for (const script of CASED_SCRIPTS) if (script.test(last)) return script.test(first);
  return false;
}

/**
 * The scripts without case whose words a typesetter breaks with a hyphen at a
 * line end (Thai, the Indic scripts, Ethiopic…). Ideographs, kana and Hangul
 * break anywhere without one, and Arabic and Hebrew words are not broken:
 * a hyphen at their line ends is the text's own.
 */
const CASELESS_SCRIPTS = [
  "Thai", "Lao", "Khmer", "Myanmar", "Tibetan", "Devanagari", "Bengali", "Gurmukhi", "Gujarati", "Oriya", "Tamil", "Telugu",
  "Kannada", "Malayalam", "Sinhala", "Ethiopic", "Tai_Tham", "Balinese", "Javanese", "Sundanese",
].map((name) => new RegExp(`\\p{Script=${name}}$`, "u"));

/** Whether the last letter of `before` and the first of `after` are of one script without case (`CASELESS_SCRIPTS`). */
function sameCaselessScript(before, after) {
  const first = String.fromCodePoint(after.codePointAt(0));
  const last = before.replace(MARKS_AT_END_RE, "");
  for (const script of CASELESS_SCRIPTS) if (script.test(last)) return script.test(first);
  return false;
}

/**
 * Words that open a compound written with its hyphen ("well-known",
 * "self-evident", "twelve-page"), as a hyphen at a line end after them is
 * nearly always one of the text's own: few words are broken after them to
 * fit a line, and those are told by their endings (`WORD_ENDINGS`).
 */
const COMPOUND_HEADS = new Set([
  "well", "self", "ill", "half",
  "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "eleven", "twelve",
  "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty",
  "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety", "hundred", "thousand",
]);
/** Endings a word broken to fit a line leaves after one of `COMPOUND_HEADS` ("well-ness", "self-ish", "seven-ty"). */
const WORD_ENDINGS_RE = /^(?:ness|less|ish|ly|hood|ing|ed|er|ers|est|ary|ty|teen|th|ths|sion|sions|tion|tions|dom|ful|ward|wards|some|fold)$/;

/** Whether `before` and `after` (lower case) broken at a hyphen are a compound that keeps it. */
function opensCompound(before, after) {
  return COMPOUND_HEADS.has(before) && after.length >= 2 && !WORD_ENDINGS_RE.test(after);
}

const LATIN_CODE_RE = /[A-Za-z]/;
const LATIN_TAIL_RE = /[A-Za-z]+$/;
const LATIN_HEAD_RE = /^[A-Za-z]+/;
const LATIN_WORD_RE = /[a-z]+/g;
/** How far from a line's end Chinese makes it a line of Chinese text. */
const CHINESE_NEAR = 24;

/**
 * Whether a Latin word was broken between `a` and `b` inside Chinese text,
 * where a line may end anywhere and a line's end is no space ("宏包 m" and
 * "an 本身", "exam-zh-qu" and "estion.sty"): Chinese stands near the break,
 * the document writes the word whole inside a line, and not both pieces as
 * words of their own ("man" and "page" stay two words). A word of two
 * letters is left alone (two note marks "a" and "a").
 */
function brokenInChinese(a, b, words) {
  // Only the ends are looked at: a block's text grows line by line.
  if (!(CJK_RE.test(a.slice(-CHINESE_NEAR)) || CJK_RE.test(b.slice(0, CHINESE_NEAR)))) return false;
  const stem = LATIN_TAIL_RE.exec(a.slice(-CHINESE_NEAR))[0];
  const head = LATIN_HEAD_RE.exec(b)[0];
  if (stem.length + head.length < 3) return false;
  return words.inLine((stem + head).toLowerCase()) && !(words.inLine(stem.toLowerCase()) && words.inLine(head.toLowerCase()));
}

/**
 * The word before a hyphen that ends a text, and the word that opens a text:
 * letters of any script with their marks (a Devanagari vowel sign), and digits.
 */
const BROKEN_STEM_RE = /[\p{L}\p{M}\p{N}]+(?=-$)/u;
/** How much of a text's end is searched for the word before its hyphen at first. */
const STEM_TAIL = 64;

/**
 * The match of `BROKEN_STEM_RE` in `text` (which ends in a hyphen), searched
 * in the text's end only: a block's text grows line by line, and the pattern
 * tried from its start would pass over the whole block at every hyphen. The
 * end searched grows while the word may begin before it (a word that opens
 * the end searched, or one letter into it, where a pair of surrogates may be
 * cut).
 */
function brokenStem(text) {
  for (let size = STEM_TAIL; ; size *= 4) {
    if (size >= text.length) return BROKEN_STEM_RE.exec(text);
    const m = BROKEN_STEM_RE.exec(text.slice(-size));
    if (!m || m.index >= 2) return m;
  }
}
const WORD_HEAD_RE = /^[\p{L}\p{M}\p{N}]+/u;
/** A word as a document writes it, hyphenated compounds whole ("machine-readable", "R-help"). */
const WORD_RE = /[\p{L}\p{M}\p{N}]+(?:-[\p{L}\p{M}\p{N}]+)*/gu;
/** A word of `WORD_RE` that holds a hyphen, found where such a word begins; words without one are passed over. */
const HYPHENATED_WORD_RE = /(?<![\p{L}\p{M}\p{N}])[\p{L}\p{M}\p{N}]+(?:-[\p{L}\p{M}\p{N}]+)+/gu;

/** How many characters on either side of a hyphen stand for the pair it joins, in a script that runs its words together. */
const HYPHEN_SIDE = 4;
/** A hyphen between two letters (or marks, or digits), with what stands around it. */
const INNER_HYPHEN_RE = /(?<=[\p{L}\p{M}\p{N}])-(?=[\p{L}\p{M}\p{N}])/gu;

/** The letters around a hyphen that stand for a pair: up to `HYPHEN_SIDE` characters of each word. */
const hyphenKey = (before, after) => Array.from(before).slice(-HYPHEN_SIDE).join("") + "-" + Array.from(after).slice(0, HYPHEN_SIDE).join("");

/**
 * The words a document writes, for mending a word broken at a line end:
 * `hyphenated(form)` for a pair of words joined by a hyphen, `whole(form)` for
 * a word written in one piece, both in lower case. `texts` gives the
 * document's texts (its lines). Each list is gathered on the first question
 * it answers: the hyphenated pairs from the texts that hold a hyphen, the
 * whole words (asked only for a break before a capital or a digit) from all.
 * `inLine(form)` for a word of Latin letters written inside a line, not at
 * its start or end (a word broken at a line's end leaves its pieces there).
 * `printedHyphen(before, after)` for two words (`before` ending where the
 * hyphen stood, `after` opening after it) printed joined by a hyphen, as
 * the letters around it (`hyphenKey`): a script such as Thai runs its words
 * together, so a word is not told by the spaces around it.
 */
export function documentWords(texts) {
  let hyphenated = null;
  let whole = null;
  let inner = null;
  let hyphens = null;
  return {
    printedHyphen(before, after) {
      if (!hyphens) {
        hyphens = new Set();
        for (const text of texts()) {
          if (!text.includes("-")) continue;
          for (const m of text.matchAll(INNER_HYPHEN_RE)) {
            const from = text.slice(0, m.index).match(/[\p{L}\p{M}\p{N}]+$/u)[0];
            const to = text.slice(m.index + 1).match(/^[\p{L}\p{M}\p{N}]+/u)[0];
            hyphens.add(hyphenKey(from, to));
          }
        }
      }
      return hyphens.has(hyphenKey(before, after));
    },
    inLine(form) {
      if (!inner) {
        inner = new Set();
        for (const text of texts()) {
          if (!LATIN_CODE_RE.test(text)) continue;
          for (const m of text.toLowerCase().matchAll(LATIN_WORD_RE)) if (m.index > 0 && m.index + m[0].length < text.length) inner.add(m[0]);
        }
      }
      return inner.has(form);
    },
    hyphenated(form) {
      if (!hyphenated) {
        hyphenated = new Set();
        for (const text of texts()) {
          if (!text.includes("-")) continue;
          for (const word of text.toLowerCase().match(HYPHENATED_WORD_RE) || []) {
            const parts = word.split("-");
            for (let i = 1; i < parts.length; i++) hyphenated.add(parts[i - 1] + "-" + parts[i]);
          }
        }
      }
      return hyphenated.has(form);
    },
    whole(form) {
      if (!whole) {
        whole = new Set();
        for (const text of texts()) for (const word of text.toLowerCase().match(WORD_RE) || []) whole.add(word);
      }
      return whole.has(form);
    },
  };
}

/**
 * Every run of white space made one space, as `text.replace(/\s+/g, " ")`
 * does; a text whose only white space is single spaces (most lines) is
 * given back as it is, found in one pass without the pattern.
 */
export function squashSpaces(text) {
  let prevSpace = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 32) {
      if (prevSpace) return text.replace(/\s+/g, " ");
      prevSpace = true;
    } else if (isSpaceCode(c)) return text.replace(/\s+/g, " ");
    else prevSpace = false;
  }
  return text;
}

/** The element at ⌊n / 2⌋ of the numerically sorted list (the upper middle); 0 when empty. */
export function medianOf(nums) {
  if (!nums || !nums.length) return 0;
  // a block of one or two lines (most of them): nothing to order
  if (nums.length === 1) return +nums[0];
  if (nums.length === 2) return Math.max(+nums[0], +nums[1]);
  return nthSmallest(nums, Math.floor(nums.length / 2));
}

/** The value at ⌊share × n⌋ of the numerically sorted list; undefined when empty. */
export function percentileOf(nums, share) {
  if (!nums || !nums.length) return undefined;
  return nthSmallest(nums, Math.min(nums.length - 1, Math.floor(share * nums.length)));
}

// Work space for `nthSmallest`, grown as needed: one list is ordered at a time.
let scratch = new Float64Array(256);

/**
 * The element at `k` of the list as numbers, numerically sorted, found by
 * selection: the list is partly ordered around ever narrower pivots until
 * the place `k` is settled, in time linear in the list on average, where a
 * sort takes n log n (the document's thousands of line heights and steps, and
 * each column's starts and ends, are measured so). Short lists are sorted by
 * insertion, cheaper than a sort call. A list holding NaN or −0, where the
 * value at a place depends on how a sort orders them, is sorted as before.
 */
function nthSmallest(nums, k) {
  const n = nums.length;
  if (scratch.length < n) scratch = new Float64Array(Math.max(n, 2 * scratch.length));
  const a = scratch;
  for (let i = 0; i < n; i++) {
    const v = +nums[i];
    if (v !== v || (v === 0 && 1 / v < 0)) return sortedNumbers(nums)[k];
    a[i] = v;
  }
  let lo = 0;
  let hi = n - 1;
  // Past this many partitions the pivots are unlucky (the list is ordered against them): sort what is left.
  let partitions = 2 * Math.ceil(Math.log2(n)) + 4;
  while (hi - lo > 16) {
    if (--partitions < 0) {
      a.subarray(lo, hi + 1).sort();
      return a[k];
    }
    // The pivot: the middle of the first, middle and last values.
    const mid = (lo + hi) >>> 1;
    let x = a[lo];
    let y = a[mid];
    let z = a[hi];
    if (x > y) [x, y] = [y, x];
    if (y > z) y = x > z ? x : z;
    const pivot = y;
    // Hoare's partition: values below the pivot to the left, above it to the right, equal ones on either side.
    let i = lo;
    let j = hi;
    while (i <= j) {
      while (a[i] < pivot) i++;
      while (a[j] > pivot) j--;
      if (i <= j) {
        const t = a[i];
        a[i] = a[j];
        a[j] = t;
        i++;
        j--;
      }
    }
    // Now a[lo..j] ≤ pivot ≤ a[i..hi], and what lies between equals the pivot.
    if (k <= j) hi = j;
    else if (k >= i) lo = i;
    else return pivot;
  }
  for (let i = lo + 1; i <= hi; i++) {
    const v = a[i];
    let j = i - 1;
    while (j >= lo && a[j] > v) {
      a[j + 1] = a[j];
      j--;
    }
    a[j + 1] = v;
  }
  return a[k];
}

// The list as numbers, sorted (the order of a typed array's sort: −0 before
// +0, NaN last).
function sortedNumbers(nums) {
  const sorted = new Float64Array(nums.length);
  for (let i = 0; i < nums.length; i++) sorted[i] = +nums[i];
  return sorted.sort();
}

/**
 * The notes gathered at the end of an article (`paras`, `styles`): a heading
 * ("h2"), then each note ("note"); nothing when there are none.
 */
export function appendNotes(article, notes) {
  if (!notes.length) return article;
  article.paras.push(notesHeadingFor([...article.paras, ...notes]));
  article.styles.push("h2");
  for (const n of notes) {
    article.paras.push(n);
    article.styles.push("note");
  }
  return article;
}

/**
 * The heading over notes gathered at the end of an article: Chinese when more
 * than a quarter of the characters (white space not counted) of all its
 * paragraphs, notes included, are CJK.
 */
export function notesHeadingFor(texts) {
  // Without a CJK character anywhere, the count can only say "Notes".
  if (!texts.some((t) => CJK_RE.test(String(t)))) return "Notes";
  let all = 0;
  let cjk = 0;
  for (const t of texts) {
    const s = String(t);
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      if (isSpaceCode(c)) continue;
      all++;
      if (isCjkCode(c)) cjk++;
    }
  }
  return cjk > all / 4 ? "注释" : "Notes";
}

/** The white space of `\s`, by character code. */
function isSpaceCode(c) {
  if (c === 32 || (c >= 9 && c <= 13)) return true;
  if (c < 0xa0) return false;
  return c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 ||
    c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff;
}

function isCjkCode(c) {
  return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xff00 && c <= 0xff60) || (c >= 0xffe0 && c <= 0xffe6);
}
