// The language a paragraph is written in, as far as its type needs to know:
// Chinese and Japanese set their quote marks at full width, Korean wraps at
// the spaces between words. Set on the paragraph's element as its language.

const isHangul = (c) => (c >= 0xac00 && c <= 0xd7af) || (c >= 0x1100 && c <= 0x11ff) || (c >= 0x3130 && c <= 0x318f);
const isKana = (c) => (c >= 0x3040 && c <= 0x30ff) || (c >= 0x31f0 && c <= 0x31ff) || (c >= 0xff66 && c <= 0xff9f);
const isHan = (c) => (c >= 0x4e00 && c <= 0x9fff) || (c >= 0x3400 && c <= 0x4dbf) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0x20000 && c <= 0x3134f);
const LETTER_RE = /\p{L}/u;

/** The share of a text's words a script must hold to set the paragraph's language. */
export const LANG_SHARE = 0.3;

/**
 * "zh" (Han characters, no kana), "ja" (kana among them), "ko" (Hangul), or
 * "" (any other script: the paragraph is given no language of its own).
 * Each Han or kana character counts as a word, as does each run of Hangul
 * (Korean puts spaces between its words) and each run of other letters, so a
 * few English words do not outweigh a Chinese sentence, nor a Chinese name or
 * a Korean word an English one.
 */
export function paraLang(text) {
  const s = typeof text === "string" ? text : "";
  let han = 0;
  let kana = 0;
  let hangul = 0;
  let words = 0;
  let run = ""; // the kind of the run of letters the last character belongs to: "", "latin", "hangul"
  for (const ch of s) {
    const c = ch.codePointAt(0);
    let kind = "";
    if (c < 0x80) kind = (c | 32) >= 97 && (c | 32) <= 122 ? "latin" : "";
    else if (isHangul(c)) kind = "hangul";
    else if (isKana(c)) kana++;
    else if (isHan(c)) han++;
    else if (LETTER_RE.test(ch)) kind = "latin";
    if (kind && kind !== run) {
      if (kind === "hangul") hangul++;
      else words++;
    }
    run = kind;
  }
  const all = words + han + kana + hangul;
  if (all === 0) return "";
  if (hangul / all >= LANG_SHARE && hangul >= han + kana) return "ko";
  if (kana > 0 && (kana + han) / all >= LANG_SHARE) return "ja";
  if (han / all >= LANG_SHARE) return "zh";
  return "";
}
