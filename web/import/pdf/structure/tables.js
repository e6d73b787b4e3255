// A table that goes on over a page or column break, its heading row repeated
// at the top of each page: the row is read once, where the table begins.
//
//   in:  Block[][] (of the blocks stage), one list per column in reading order
//   out: the same lists, without the repeated heading rows

const isRow = (b) => b.float === "table";

/**
 * The columns' blocks without a table's heading row repeated where the table
 * goes on: the first row of a column, where the column before ended in a row
 * of a table, that reads as that table's first row did.
 */
export function withoutRepeatedHeaderRows(columnBlocks) {
  let heading = null;
  let endedInTable = false;
  return columnBlocks.map((list) => {
    const out = [];
    // The rows opening a column after one that ended in a table go on with that table.
    let goesOn = endedInTable;
    for (const b of list) {
      const row = isRow(b);
      if (!row) goesOn = false;
      if (row && goesOn && out.length === 0 && b.text === heading) continue;
      if (row && !goesOn && (out.length === 0 || !isRow(out[out.length - 1]))) heading = b.text;
      out.push(b);
    }
    if (list.length) endedInTable = isRow(list[list.length - 1]);
    return out;
  });
}
