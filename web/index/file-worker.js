// The page's worker script (built into file-worker.js beside the page): reads
// files for Read and the knowledge base, and makes and reads the knowledge
// base's records, answering each request with the step's result; it says it
// is ready once it runs, so the page knows it can hand work over.
import { kbWorkAnswerer } from "../knowledge/work.js";
// the PDF library iterates its text streams, which some web views' workers cannot do by themselves
import "../import/pdf/library/stream-polyfill.js";

const answer = kbWorkAnswerer((message) => self.postMessage(message));
self.onmessage = (event) => {
  answer(event.data);
};
self.postMessage({ ready: true });
