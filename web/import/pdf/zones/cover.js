// The cover sheet a database (JSTOR, HeinOnline) puts in front of a
// download: no page of the article, though it may name the article's title.

/** The cover sheet JSTOR and HeinOnline put in front of a download. */
export const COVER_PAGE_RE =
  /JSTOR is a not-for-profit service|Your use of the JSTOR archive indicates|Content downloaded\/printed from\s*HeinOnline|Your use of this HeinOnline PDF indicates/i;
const AUTHORS_LINE_RE = /^Author\(s\)\s*:/i;

/**
 * The pages without a database's cover sheet, and the title the sheet names
 * (its first line, when an authors line follows it): `{ pages, title }`, the
 * title "" when there is none. A one-page file is never a cover sheet.
 */
export function withoutCoverSheet(pages) {
  if (pages.length < 2 || !COVER_PAGE_RE.test(pages[0].map((l) => l.text).join(" "))) return { pages, title: "" };
  const cover = pages[0];
  const title = cover[1] && AUTHORS_LINE_RE.test(cover[1].text) ? cover[0].text.trim() : "";
  return { pages: pages.slice(1), title };
}
