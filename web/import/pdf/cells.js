// The rows of a table, told by the cells the lines stage marks on a line
// (`cells`: where each part of a line set wide apart starts and ends): which
// lines of a column stand in one table's columns. The zones stage keeps a
// table's rows at a page's edge out of its furniture by them; the blocks
// stage tells a table's rows from prose.

/**
 * Whether two lines with cells are rows of one table: each cell after the
 * first that both have starts, ends (but for the last) or is centred where
 * its neighbour's is (within 0.3 of the type height); a row may lack its last
 * cells. Two lines of justified prose with a wide word gap each hardly ever
 * line up so. A last cell's end counts where both lines stop short of the
 * column's right edge (`rightEdge`, by two type heights): a column of
 * numbers set flush right, which prose set to the column's full measure
 * never is.
 */
function cellsAlign(a, b, rightEdge) {
  if (!a.cells || !b.cells) return false;
  // A table's rows share one type: a section's number and name over its first subsection's line up too.
  if (Math.abs(a.height - b.height) > 0.1 * Math.max(a.height, b.height)) return false;
  const h = Math.max(a.height, b.height);
  const tol = 0.3 * h;
  const n = Math.min(a.cells.length, b.cells.length);
  // Justified lines all end at the column's edge: there a last cell's end says nothing.
  const short = rightEdge - a.xEnd > 2 * h && rightEdge - b.xEnd > 2 * h;
  const inTurn = a.cells.slice(0, n).every(([s, e], k) => {
    if (k === 0) return true;
    const [s2, e2] = b.cells[k];
    const endsAlign = (k < n - 1 || short) && Math.abs(e - e2) < tol;
    return Math.abs(s - s2) < tol || endsAlign || Math.abs(s + e - s2 - e2) / 2 < tol;
  });
  if (inTurn) return true;
  // A row whose cells the text layer ran together, or that leaves a cell empty, has fewer: each of its cells
  // after the first starts where a cell of the other row does (two of them at least).
  const [few, many] = a.cells.length <= b.cells.length ? [a, b] : [b, a];
  return few.cells.length >= 3 && few.cells.slice(1).every(([s]) => many.cells.slice(1).some(([s2]) => Math.abs(s - s2) < tol));
}

/**
 * The lines of a column that are table rows: lines of cells that line up with
 * the row above or below, and the lines of cells in the same type right next
 * to such rows (a column aligned on its decimal point lines up by no edge).
 * `rightEdge`: where the column's lines end (without it, none ends short).
 */
export function tableRowIndexes(lines, rightEdge = -Infinity) {
  const rows = new Set();
  for (let i = 1; i < lines.length; i++) {
    if (cellsAlign(lines[i - 1], lines[i], rightEdge)) rows.add(i - 1).add(i);
  }
  if (!rows.size) return rows;
  const nextTo = (a, b) =>
    b.cells && b.cells.length >= 2 && Math.abs(a.height - b.height) <= 0.1 * a.height && Math.abs(a.y - b.y) < 1.6 * a.height;
  for (let i = 1; i < lines.length; i++) if (rows.has(i - 1) && nextTo(lines[i - 1], lines[i])) rows.add(i);
  for (let i = lines.length - 2; i >= 0; i--) if (rows.has(i + 1) && nextTo(lines[i + 1], lines[i])) rows.add(i);
  return rows;
}
