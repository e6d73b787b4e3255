// A page's columns: its lines cut where the content stream goes back up the
// page, and a narrow side column (an article-information column, a sidebar)
// set apart from the text beside it.

/**
 * A page's lines (in the content stream's order) cut into columns: a line
 * standing more than one body height above the line before it starts a new
 * one, since within a column every line comes below the last. A one-column
 * page is one column.
 */
export function splitColumns(lines, bodyHeight) {
  const columns = [];
  let cur = [];
  lines.forEach((l, i) => {
    if (i > 0 && l.y - lines[i - 1].y > bodyHeight && cur.length) {
      columns.push(cur);
      cur = [];
    }
    cur.push(l);
  });
  if (cur.length) columns.push(cur);
  return columns;
}

/** The left and right ends and the top and bottom baselines of some lines. */
function extent(lines) {
  const e = { x0: Infinity, x1: -Infinity, top: -Infinity, bottom: Infinity };
  for (const l of lines) {
    if (l.x0 < e.x0) e.x0 = l.x0;
    if (l.xEnd > e.x1) e.x1 = l.xEnd;
    if (l.y > e.top) e.top = l.y;
    if (l.y < e.bottom) e.bottom = l.y;
  }
  return e;
}

const within = (lines, e) => lines.filter((l) => l.y <= e.top + 2 && l.y >= e.bottom - 2);

/**
 * The lines of a column (of a page's `splitColumns`, with its neighbour
 * before or after it) that form a narrow side column: three lines or more
 * set beside the neighbour's lines at the same height, apart from them across
 * the page, which are at least 1.6 times as wide. An article-information
 * column beside the abstract, a sidebar; a title above them is not part of
 * it. Gives `{ from, to }` (the side lines are column.slice(from, to)) or null.
 * The two columns of a two-column page are as wide as each other.
 */
export function sideLinesOf(column, neighbours) {
  if (column.length < 3) return null;
  for (const other of neighbours) {
    if (!other || !other.length) continue;
    const mine = within(column, extent(other));
    if (mine.length < 3) continue;
    const me = extent(mine);
    const theirs = within(other, me);
    if (!theirs.length || theirs.some((l) => l.x0 < me.x1 && l.xEnd > me.x0)) continue;
    const them = extent(theirs);
    if (them.x1 - them.x0 < 1.6 * (me.x1 - me.x0)) continue;
    const from = column.indexOf(mine[0]);
    return { from, to: from + mine.length };
  }
  return null;
}


/**
 * A page's columns (`splitColumns`) with any narrow side column set apart:
 * the side lines are taken out and the rest split again (a side column drawn
 * in the middle of the text made a column break that is none). A side column
 * drawn before any text is a column of its own, marked `side`; any other is
 * kept on the column holding the line drawn just before it, in `sides`
 * ({ after: that line's index, lines }), to follow the paragraph it interrupts.
 */
export function withSideColumns(lines, bodyHeight) {
  const split = splitColumns(lines, bodyHeight);
  const groups = [];
  split.forEach((column, c) => {
    const side = sideLinesOf(column, [split[c - 1], split[c + 1]]);
    if (side) groups.push(column.slice(side.from, side.to));
  });
  if (!groups.length) return split;
  const sideLines = new Set(groups.flat());
  const rest = splitColumns(lines.filter((l) => !sideLines.has(l)), bodyHeight);
  const place = new Map();
  rest.forEach((column, c) => column.forEach((l, k) => place.set(l, { c, k })));
  const leading = [];
  let last = null;
  let g = 0;
  for (const l of lines) {
    if (g < groups.length && l === groups[g][0]) {
      const group = groups[g++];
      if (!last) leading.push(Object.assign(group, { side: true }));
      else {
        const column = rest[last.c];
        (column.sides || (column.sides = [])).push({ after: last.k, lines: group });
      }
    }
    if (place.has(l)) last = place.get(l);
  }
  return [...leading, ...rest];
}

