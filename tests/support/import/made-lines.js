// Small made inputs for the PDF reader's stages: text runs as the PDF library
// gives them, and lines as the lines stage gives them. Never imported by the
// page.

/** A text run as the PDF library gives it: `h` its type height (12), `w` its width (half an em a character). */
export const run = (str, x, y, { h = 12, w = str.length * h * 0.5 } = {}) => ({ str, transform: [h, 0, 0, h, x, y], width: w, height: h });

/** One `PdfLine` at `y`: `x0` (72), `height` (12), `xEnd` (400 further). */
export const line = (text, y, { x0 = 72, height = 12, xEnd = x0 + 400 } = {}) => ({ text, y, x0, xEnd, height });

/**
 * One page's lines, top down. Each row is its text or [text, options]:
 * `drop` from the line above (14), `h` type height (12), `x0` (72), `xEnd`
 * (six units a character, at most 440 further), and any other key the line
 * should carry (`mono`, `cells`, …).
 */
export function page(rows, top = 780) {
  let y = top + 14;
  return rows.map((r) => {
    const [text, o = {}] = Array.isArray(r) ? r : [r, {}];
    const { drop = 14, h = 12, x0 = 72, xEnd, ...more } = o;
    y -= drop;
    return { text, y, x0, xEnd: xEnd ?? x0 + Math.min(440, text.length * 6), height: h, ...more };
  });
}

/** `n` lines of running text that end in no sentence, told apart by `tag`. */
export const body = (n, tag) => Array.from({ length: n }, (_, i) => `Body text ${tag} line ${"abcdefghijklmnop"[i]} that runs on,`);
