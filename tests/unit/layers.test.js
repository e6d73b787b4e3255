// The page's folders stand in layers, and imports run only downwards: the
// foundations, the store, the AI calls and the importers serve every mode;
// the mind maps and the knowledge base serve the three modes; the root mounts
// the modes; the entry starts the root. A module of one mode never imports
// another mode's. An import against the layers is a part of the page reaching
// up into what it serves, which makes a circle one change away.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, dirname, normalize, relative } from "node:path";
import { fileURLToPath } from "node:url";

const WEB = join(dirname(fileURLToPath(import.meta.url)), "../../web");

const LAYER = {
  foundation: 0,
  storage: 1,
  ai: 2,
  import: 2,
  mindmap: 3,
  knowledge: 3,
  write: 4,
  read: 4,
  think: 4,
  app: 5,
  index: 6,
};

function modules(dir, out = []) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) {
      if (name !== "vendor" && name !== "node_modules") modules(path, out);
    } else if (/\.m?js$/.test(name) && !/\.test\.m?js$/.test(name)) out.push(path);
  }
  return out;
}

/** Every import between two of the page's folders: [from module, to module]. */
function crossings() {
  const out = [];
  for (const file of modules(WEB)) {
    const text = readFileSync(file, "utf8");
    for (const m of text.matchAll(/(?:\bfrom|\bimport)\s*\(?\s*["'](\.\.?\/[^"']+)["']/g)) {
      const target = normalize(join(dirname(file), m[1]));
      const rel = relative(WEB, target);
      if (rel.startsWith("..")) continue; // outside the page (the shell's host list)
      const a = relative(WEB, file).split("/")[0];
      const b = rel.split("/")[0];
      if (a !== b) out.push([relative(WEB, file), rel]);
    }
  }
  return out;
}

test("every folder of the page has its layer", () => {
  const folders = readdirSync(WEB).filter((n) => statSync(join(WEB, n)).isDirectory());
  assert.deepEqual(folders.filter((f) => !(f in LAYER)), []);
});

test("imports between the page's folders run only downwards", () => {
  const all = crossings();
  assert.ok(all.length > 100, "the scan finds the page's imports");
  const upward = all.filter(([from, to]) => LAYER[from.split("/")[0]] <= LAYER[to.split("/")[0]]);
  assert.deepEqual(upward.map(([from, to]) => `${from} -> ${to}`), []);
});
