// Where a document's references list begins: a line that is only the heading
// of a bibliography. From it on, every line of the document is an entry.

export const REFERENCES_HEADING_RE = /^(?:references|bibliography|works cited|literature cited|参考文献)$/i;

/** The index of the references heading among `lines`, or -1. */
export const referencesHeadingAt = (lines) => lines.findIndex((l) => REFERENCES_HEADING_RE.test(l.text.trim()));
