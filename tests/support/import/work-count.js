// How much work the PDF reader's stages do on made pages, counted as reads of
// their lines' fields: a rule that goes over the whole document (or a whole
// page) again for each line, or loops without end, reads far more than a
// handful of passes do. Never imported by the page.

/** Past this many reads of a line's fields, a line at a time, the work is taken for a runaway. */
export const READS_PER_LINE = 20_000;

/**
 * Every page's `lines` (one list per page) wrapped so that each read of a
 * line's field counts, and a read past `bound` (by default
 * `READS_PER_LINE` for each line) throws: `{ pages, reads() }`. A copy a
 * stage makes of a line is read whole once and is not counted after that.
 */
export function workCounted(pageLines, bound = READS_PER_LINE * pageLines.reduce((n, p) => n + p.length, 0)) {
  let reads = 0;
  const count = () => {
    if (++reads > bound) throw new Error(`the stages read the lines' fields more than ${bound} times`);
  };
  const handler = {
    get(target, key, receiver) {
      count();
      return Reflect.get(target, key, receiver);
    },
    getOwnPropertyDescriptor(target, key) {
      count();
      return Reflect.getOwnPropertyDescriptor(target, key);
    },
  };
  return { pages: pageLines.map((lines) => lines.map((l) => new Proxy(l, handler))), reads: () => reads };
}
