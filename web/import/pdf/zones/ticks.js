// A graph's tick labels drawn as text in the middle of a page, taken out
// before the page is cut into columns: drawn one above the other, each label
// is a line of its own, and each one drawn higher than the last would open a
// column of one bare number.

/** A tick label: one number ("3", "-0.5", "1,950", "20%"). */
const TICK_RE = /^[-−+]?\d[\d.,]*%?$/;
/** A line of numbers only, the labels along a graph's other axis ("1950 1960 1970"). */
const TICK_ROW_RE = /^[-−+]?\d[\d.,]*%?(?:\s+[-−+]?\d[\d.,]*%?){2,}$/;

const valueOf = (text) => Number(text.replace("−", "-").replace(/[,%]/g, ""));

/**
 * Whether the numbers step evenly, as an axis's ticks do: by the same amount
 * (0, 0.5, 1, 1.5) or by the same factor (10, 100, 1000).
 */
function evenlySpaced(values) {
  if (values.length < 3 || values.some((v) => !Number.isFinite(v))) return false;
  const step = values[1] - values[0];
  if (step === 0) return false;
  const scale = Math.max(...values.map(Math.abs));
  if (values.every((v, k) => k === 0 || Math.abs(v - values[k - 1] - step) <= 1e-9 * scale)) return true;
  if (values.some((v) => v <= 0)) return false;
  const ratio = values[1] / values[0];
  return values.every((v, k) => k === 0 || Math.abs(v / values[k - 1] - ratio) <= 1e-9 * ratio);
}

/**
 * Whether the lines `from` to `to` (a run of lines drawn one after another,
 * each one number) are a graph's axis: three labels or more in one type, set
 * flush on one side, evenly spaced on the page and in value, the larger
 * values higher up (a table's column of years runs down the page as they
 * grow); and no row of text at their heights: the cells of a table drawn
 * column by column each stand in a row with the cells beside them. (A label
 * or two may share a height with an axis's title.)
 */
function isAxis(lines, from, to) {
  const labels = lines.slice(from, to);
  const h = labels[0].height;
  if (labels.some((l) => Math.abs(l.height - h) > 0.1 * h)) return false;
  const flush = (key) => labels.every((l) => Math.abs(l[key] - labels[0][key]) <= 0.3 * h);
  if (!flush("xEnd") && !flush("x0")) return false;
  const step = labels[1].y - labels[0].y;
  if (Math.abs(step) < 0.8 * h || labels.some((l, k) => k > 0 && Math.abs(l.y - labels[k - 1].y - step) > 0.1 * h)) return false;
  const values = labels.map((l) => valueOf(l.text));
  if (!evenlySpaced(values) || (values[1] - values[0]) * step < 0) return false;
  const others = lines.filter((_, k) => k < from || k >= to);
  const inRows = labels.filter((l) => others.some((o) => Math.abs(o.y - l.y) <= 0.3 * h)).length;
  return 2 * inRows < labels.length;
}

/**
 * Whether `row` is the labels along the graph's other axis, under the axis
 * `labels` stand on: numbers only, evenly spaced, growing to the right,
 * right of the axis's labels and at most two type heights below the lowest.
 */
function isOtherAxis(row, labels) {
  if (!TICK_ROW_RE.test(row.text)) return false;
  const values = row.text.split(/\s+/).map(valueOf);
  const lowest = Math.min(...labels.map((l) => l.y));
  const h = labels[0].height;
  return evenlySpaced(values) && values[1] > values[0] && row.x0 >= labels[0].x0 && row.y < lowest + 0.5 * h && lowest - row.y <= 2 * h;
}

/**
 * A page's lines without the tick labels of its graphs (`isAxis`), and
 * without the row of labels along each graph's other axis (`isOtherAxis`).
 * The same lines where there are none.
 */
export function withoutTickLabels(lines) {
  let drop = null;
  for (let i = 0; i < lines.length; ) {
    let j = i;
    while (j < lines.length && TICK_RE.test(lines[j].text)) j++;
    if (j - i >= 3 && isAxis(lines, i, j)) {
      drop = drop || new Set();
      const labels = lines.slice(i, j);
      for (const l of labels) drop.add(l);
      for (const row of [lines[i - 1], lines[j]]) if (row && isOtherAxis(row, labels)) drop.add(row);
    }
    i = Math.max(j, i + 1);
  }
  return drop ? lines.filter((l) => !drop.has(l)) : lines;
}
