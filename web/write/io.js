// Import and export of Write-mode documents. The workspace calls these from
// the template picker's import row and the "Document ▾" menu; while one is
// null its row or menu item is not offered.
//
//   importFileForWriting(file, w)   a .docx or .txt file → `w.life.startFromImportedHtml`;
//                                   rejects with the message shown under the picker's row
//   exportDocument(kind, doc)       kind "md", "doc" or "pdf"
export const importFileForWriting = null;
export const exportDocument = null;
