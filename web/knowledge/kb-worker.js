// The knowledge base's worker script (built into kb-worker.js beside the
// page): answers each request with the step's result, and says it is ready
// once it runs, so the page knows it can hand work over.
import { kbWorkAnswerer } from "./work.js";
// the PDF library iterates its text streams, which some web views' workers cannot do by themselves
import "../import/pdf/library/stream-polyfill.js";

const answer = kbWorkAnswerer((message) => self.postMessage(message));
self.onmessage = (event) => {
  answer(event.data);
};
self.postMessage({ ready: true });
