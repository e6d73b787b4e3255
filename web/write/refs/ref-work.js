// The reference files of the open document: the person adds and removes
// them, a collaborator saves and removes its own. Files chosen together are
// read at the same time and each is appended to the document as it is when
// its text is ready, under the five-file limit checked again at that moment.
// A file still being read when another document opens is attached to neither.
import { useState, useRef, useCallback } from "../../foundation/react.js";
import { uid } from "../../foundation/lang.js";
import { fileToPlainText } from "../../import/index.js";
import { collabName } from "../../ai/providers.js";
import {
  MAX_REF_FILES,
  MAX_REF_FILE_SIZE,
  MAX_REF_TEXT,
  aiFileName,
  withRefFile,
  refFilesOf,
  tooManyFilesText,
  tooLargeText,
  noTextText,
  tooLongText,
  cannotReadText,
  backupRefText,
} from "./ref-files.js";

const errText = (err) => (err && err.message ? err.message : String(err));

/** `w`: the workspace. */
export function useRefFiles(w) {
  const { life } = w;
  const [refError, setRefError] = useState("");
  const [reading, setReading] = useState(0);
  const [openFileId, setOpenFileId] = useState(null);
  const genRef = useRef(0); // raised when another document opens

  const handleRefFileUpload = (chosen) => {
    const d = life.docRef.current;
    if (!d) return;
    const docId = d.docId;
    const gen = genRef.current;
    const files = [...(chosen || [])];
    setRefError("");
    if (refFilesOf(d).length + files.length > MAX_REF_FILES) {
      setRefError(tooManyFilesText());
      return;
    }
    const current = () => gen === genRef.current && life.docRef.current && life.docRef.current.docId === docId;
    for (const file of files) {
      if (file.size > MAX_REF_FILE_SIZE) {
        setRefError(tooLargeText(file.name));
        continue;
      }
      setReading((n) => n + 1);
      (async () => {
        try {
          let text = String((await fileToPlainText(file)) ?? "");
          if (!current()) return;
          if (!text.trim()) {
            setRefError(noTextText(file.name));
            return;
          }
          if (text.length > MAX_REF_TEXT) {
            text = text.slice(0, MAX_REF_TEXT);
            setRefError(tooLongText(file.name));
          }
          const next = withRefFile(life.docRef.current, { id: uid(), name: file.name, content: text, addedBy: "user" });
          if (!next) {
            setRefError(tooManyFilesText());
            return;
          }
          life.saveDoc(next);
        } catch (err) {
          if (current()) setRefError(err && err.code === "backup" ? backupRefText(file.name) : cannotReadText(file.name, errText(err)));
        } finally {
          if (gen === genRef.current) setReading((n) => Math.max(0, n - 1));
        }
      })();
    }
  };

  const removeRefFile = (fileId) => {
    const d = life.docRef.current;
    if (!d || !refFilesOf(d).some((f) => f.id === fileId)) return;
    life.saveDoc({ ...d, refFiles: refFilesOf(d).filter((f) => f.id !== fileId) });
    if (openFileId === fileId) setOpenFileId(null);
  };

  /** A collaborator saves a file of its own; returns the saved name, or undefined when skipped. `docId`: the job's document. */
  const aiSaveRefFile = (collab, name, content, docId) => {
    const d = life.docRef.current;
    if (!d || !collab || (docId && d.docId !== docId)) return undefined;
    const text = typeof content === "string" ? content.trim() : "";
    if (!text) return undefined;
    const saved = aiFileName(name);
    const next = withRefFile(d, {
      id: uid(),
      name: saved,
      content: text.slice(0, MAX_REF_TEXT),
      addedBy: "ai",
      byCollabId: collab.id,
      byName: collabName(collab),
    });
    if (!next) return undefined;
    life.saveDoc(next);
    return saved;
  };

  /** A collaborator removes one of its own files; returns whether it did. */
  const aiRemoveRefFile = (collab, fileId, docId) => {
    const d = life.docRef.current;
    if (!d || !collab || (docId && d.docId !== docId)) return false;
    const file = refFilesOf(d).find((f) => f.id === fileId);
    if (!file || file.addedBy !== "ai" || file.byCollabId !== collab.id) return false;
    life.saveDoc({ ...d, refFiles: refFilesOf(d).filter((f) => f.id !== fileId) });
    return true;
  };

  const clearRefError = useCallback(() => setRefError(""), []);

  const resetRefs = () => {
    genRef.current++;
    setReading(0);
    setRefError("");
    setOpenFileId(null);
  };

  return {
    refError,
    clearRefError,
    reading,
    openFileId,
    setOpenFileId,
    handleRefFileUpload,
    removeRefFile,
    aiSaveRefFile,
    aiRemoveRefFile,
    resetRefs,
  };
}
