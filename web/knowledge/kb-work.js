// The knowledge base's heavy steps (`KB_WORK_OPS`), run in the page's worker
// for reading files, or here when no worker runs (`fileWork`).
import { fileWork } from "../import/work/index.js";
import { KB_WORK_OPS } from "./work.js";

/** Runs the knowledge base's step `op` on `args` (see `fileWork`). */
export const kbWork = (op, args, pause, opts = {}) => fileWork(op, args, pause, { ...opts, here: KB_WORK_OPS });

/** A text read and held where the steps run (`keepTextFile`): the page knows only its length. */
export class KeptText {
  constructor(length) {
    this.length = Number(length) || 0;
  }
}
