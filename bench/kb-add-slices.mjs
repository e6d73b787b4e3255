// The longest stretch the page would be held while a 3,000,000-character text
// and 199 small files go into the knowledge base: the add runs in Node over the
// fake shell's file store, and every pause the add offers the page is timed.
// A frame is 16.7 ms; the goal is no stretch longer than that.
//   node bench/kb-add-slices.mjs
import { createFakeBridge } from "../tests/support/fake-bridge.js";
import { memoryStorage, installPageGlobals } from "../tests/support/web-storage.js";
import { chooseStorage } from "../web/storage/store.js";
import { kbAddFile, kbAllDocs, kbForgetCaches } from "../web/knowledge/store.js";
import { prepareRanking } from "../web/knowledge/rank.js";
import { makeCorpus } from "./kb-corpus.mjs";

const bridge = createFakeBridge();
installPageGlobals({ window: { __PENMOOR__: bridge } });
chooseStorage({ win: { __PENMOOR__: bridge }, localStorage: memoryStorage() });
kbForgetCaches();

const file = (name, text) => {
  const bytes = new TextEncoder().encode(text);
  return { name, size: bytes.length, type: "text/plain", arrayBuffer: async () => bytes.buffer.slice(0), text: async () => text };
};
const big = makeCorpus({ seed: 9, docs: 1, paras: 26000 })[0].paras.join("\n\n").slice(0, 3000000);
const small = makeCorpus({ seed: 10, docs: 199, paras: 199 * 8 });

let last = performance.now();
let longest = 0;
let where = "";
let stage = "";
const slicer = makeTimedSlicer(8);
function makeTimedSlicer(budget) {
  let start = performance.now();
  return async () => {
    const t = performance.now();
    if (t - start < budget) return;
    if (t - last > longest) {
      longest = t - last;
      where = stage;
    }
    await new Promise((r) => setImmediate(r));
    start = last = performance.now();
  };
}

stage = "adding the long text";
console.log("long text:", big.length, "characters");
last = performance.now();
await kbAddFile(file("long.txt", big), "", slicer);
stage = "adding 199 small files";
for (const d of small) await kbAddFile(file(d.title + ".txt", d.paras.join("\n\n")), "bench", slicer);
stage = "building documents and rank indexes on first use";
const docs = await kbAllDocs(slicer);
await prepareRanking(docs, slicer);
const t = performance.now();
if (t - last > longest) {
  longest = t - last;
  where = stage;
}
console.log(`longest stretch without a pause: ${longest.toFixed(1)} ms (${where}); a frame is 16.7 ms`);
