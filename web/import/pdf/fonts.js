// What a run's font says of it: set in a code font (monospaced, or every
// character advancing alike where the library does not say so), or in a bold
// face, by the font's name. The lines stage marks its lines by them.
import { FULL_WIDTH_RE } from "./letter-spacing.js";

/**
 * Whether a run is set in a code font: one the PDF library calls monospaced
 * (all its widths equal), holding half-width text only, each character
 * advancing about half to two thirds of the type size, as a typewriter or
 * code font does (Courier 0.6, Latin Modern Mono 0.525). A CJK font's widths
 * are all equal too, a full em each: that tells nothing.
 */
export function setInCodeFont(style, str, w, h, evenFonts, font) {
  if (!style || FULL_WIDTH_RE.test(str)) return false;
  if (style.fontFamily !== "monospace") return evenFonts.has(font);
  const advance = w / (str.length * h);
  return advance >= 0.47 && advance <= 0.68;
}

/**
 * The fonts of a page whose every character advances the same, though the
 * library does not call them monospaced (a code font embedded without saying
 * so): three runs or more of eight characters or more, letters among them,
 * each advancing a code font's share of the type size per character, all
 * alike to a hundredth. Runs of a proportional font differ more than that
 * from one text to the next.
 */
export function evenlyAdvancingFonts(runs) {
  const advances = new Map();
  for (const it of runs) {
    if (!it || typeof it.str !== "string" || !it.transform || it.str.length < 8) continue;
    if (FULL_WIDTH_RE.test(it.str) || !/\p{L}/u.test(it.str)) continue;
    const h = Math.abs(Number(it.transform[3])) || Math.abs(Number(it.height));
    const w = Number(it.width);
    if (!h || !w) continue;
    const list = advances.get(it.fontName);
    const advance = w / (it.str.length * h);
    if (list) list.push(advance);
    else advances.set(it.fontName, [advance]);
  }
  const even = new Set();
  for (const [font, list] of advances) {
    if (list.length < 3) continue;
    const low = Math.min(...list);
    const high = Math.max(...list);
    if (low >= 0.47 && high <= 0.68 && high - low <= 0.01 * low) even.add(font);
  }
  return even;
}

/**
 * A bold face by its name, as the PDF gives it (a subset's tag before "+"
 * left out): Bold, Black, Heavy, Semibold, Demi, Times' Medium ("-Medi"),
 * TeX's bold extended ("CMBX10", "SFBX1200") and Libertine's ("TB"),
 * Japanese weights 6 to 9 ("HiraKakuProN-W6"), "-B"; and the heavy faces
 * Chinese and Japanese set headings in over a Song or Mincho body (黑体,
 * "SimHei", "GothicBBB-Medium"), which count only where the body is not
 * set in one of them.
 */
const BOLD_FONT_RE =
  /bold|black|heavy|semibold|demi|-medi$|^(?:cm(?:ss)?bx|cmb\d|sfbx|sfsx|ecbx|ecsx)|^lin\w*tb$|-?w[6-9]$|-b$|hei|黑|gothic|ゴシック/i;

/** Whether the font `name` (a run's `fontName`) is a bold face, by its name in `styles`. */
export function boldFace(styles, name, known) {
  let bold = known.get(name);
  if (bold === undefined) {
    const style = styles && styles[name];
    const face = style && typeof style.baseFont === "string" ? style.baseFont.replace(/^[A-Z]{6}\+/, "") : "";
    bold = BOLD_FONT_RE.test(face);
    known.set(name, bold);
  }
  return bold;
}
