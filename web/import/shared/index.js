// What every importer shares: joining two pieces of text (CJK and Latin, words
// broken at a line end), medians, sentence ends, what reads as a heading, and
// the import failures with their messages, and what counts as words in any
// script.
export * from "./text-join.js";
export * from "./headings.js";
export * from "./failures.js";
export * from "./script-classes.js";
