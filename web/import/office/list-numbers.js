// The labels of Word's automatic list numbering, which Word computes and
// never stores in the text ("1.", "iv", "第一条", "（一）", "②" …).

const ROMAN = [
  [1000, "M"], [900, "CM"], [500, "D"], [400, "CD"], [100, "C"], [90, "XC"],
  [50, "L"], [40, "XL"], [10, "X"], [9, "IX"], [5, "V"], [4, "IV"], [1, "I"],
];

/** Upper-case Roman numerals for 1 to 3,999; other numbers as digits. */
export function romanNumber(n) {
  if (!(n >= 1 && n <= 3999) || !Number.isInteger(n)) return String(n);
  let out = "";
  let rest = n;
  for (const [value, sign] of ROMAN) {
    while (rest >= value) {
      out += sign;
      rest -= value;
    }
  }
  return out;
}

/** a … z, then aa, ab … (1 a, 26 z, 27 aa, 53 ba); 0 or less gives nothing. */
export function letterNumber(n) {
  let rest = Math.floor(n);
  if (!(rest >= 1)) return "";
  let out = "";
  while (rest > 0) {
    rest -= 1;
    out = String.fromCharCode(97 + (rest % 26)) + out;
    rest = Math.floor(rest / 26);
  }
  return out;
}

const CN_DIGITS = "零一二三四五六七八九";
const CN_LEGAL_DIGITS = "零壹贰叁肆伍陆柒捌玖";

/** Chinese numerals for 1 to 999 (10 十, 11 十一, 101 一百零一, 110 一百一十); other numbers as digits. */
export function chineseNumber(n, digits = CN_DIGITS, ten = "十", hundred = "百") {
  if (!(n >= 1 && n <= 999) || !Number.isInteger(n)) return String(n);
  const h = Math.floor(n / 100);
  const t = Math.floor((n % 100) / 10);
  const u = n % 10;
  let out = "";
  if (h) out += digits[h] + hundred;
  if (t) out += (t === 1 && !h ? "" : digits[t]) + ten;
  else if (h && u) out += digits[0];
  if (u) out += digits[u];
  return out;
}

const CHINESE_FORMATS = new Set([
  "chineseCounting", "chineseCountingThousand", "taiwaneseCounting", "taiwaneseCountingThousand",
  "ideographDigital", "japaneseCounting",
]);
const STEMS = "甲乙丙丁戊己庚辛壬癸";

/** Counter `n` in the list level's number format `fmt`. */
export function formatListNumber(n, fmt) {
  switch (fmt) {
    case "decimalZero":
      return n >= 0 && n < 10 ? "0" + n : String(n);
    case "upperRoman":
      return romanNumber(n);
    case "lowerRoman":
      return romanNumber(n).toLowerCase();
    case "upperLetter":
      return letterNumber(n).toUpperCase();
    case "lowerLetter":
      return letterNumber(n);
    case "chineseLegalSimplified":
      return chineseNumber(n, CN_LEGAL_DIGITS, "拾", "佰");
    case "ideographTraditional":
      return n >= 1 ? STEMS[(n - 1) % 10] : String(n);
    case "decimalEnclosedCircle":
    case "decimalEnclosedCircleChinese":
      return n >= 1 && n <= 20 ? String.fromCharCode(0x245f + n) : String(n);
    case "decimalEnclosedParen":
      return `(${n})`;
    case "decimalFullWidth":
    case "decimalFullWidth2":
      return String(n).replace(/\d/g, (d) => String.fromCharCode(0xff10 + Number(d)));
    default:
      return CHINESE_FORMATS.has(fmt) ? chineseNumber(n) : String(n);
  }
}
