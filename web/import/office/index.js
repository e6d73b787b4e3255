// The Office readers: Word (.docx) to an article, PowerPoint (.pptx) to its
// slides' text, with the ZIP and XML readers and the list numbers they use.
export * from "./docx.js";
export * from "./pptx.js";
export * from "./zip.js";
export * from "./xml.js";
export * from "./list-numbers.js";
