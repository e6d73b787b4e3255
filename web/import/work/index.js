// The page's one worker for reading files (file-worker.js beside the page),
// which Read and the knowledge base both use: the page's side of it, the
// steps of reading a file it runs, and how values cross to it and back.
export { fileWork, fileImportWork, workerRuns, workReset, WORKER_URL } from "./client.js";
export { FILE_WORK_OPS, workAnswerer } from "./ops.js";
export { NO_PDF_HERE, setPdfLibraryHere } from "./pdf-here.js";
export { packValue, unpackValue, WIRE_PIECE } from "./wire.js";
