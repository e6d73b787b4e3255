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

/** What a module imports by path, each as a path from the page's folder ("../x" outside it). */
function importsOf(file) {
  const text = readFileSync(file, "utf8");
  return [...text.matchAll(/(?:\bfrom|\bimport)\s*\(?\s*["'](\.\.?\/[^"']+)["']/g)].map((m) => relative(WEB, normalize(join(dirname(file), m[1]))));
}

/** Every import between two of the page's folders: [from module, to module]. */
function crossings() {
  const out = [];
  for (const file of modules(WEB)) {
    for (const rel of importsOf(file)) {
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

test("the importers take only from the foundations: nothing from the store, the build scripts or the benches", () => {
  const found = [];
  for (const file of modules(join(WEB, "import"))) {
    for (const rel of importsOf(file)) {
      const top = rel.split("/")[0];
      if (top !== "import" && top !== "foundation" && !rel.startsWith("import/pdf/library/vendor/")) found.push(`${relative(WEB, file)} -> ${rel}`);
    }
  }
  assert.deepEqual(found, []);
});

// The PDF reader's stages, in the order a page is read. A stage takes from
// no other stage: what one hands the next is data, put through by the
// reader's face (pdf/index.js), which alone calls them all. What several
// stages share stands beside them (headings/, addresses.js, note-marks.js)
// or in import/shared/.
const PDF = join(WEB, "import/pdf");
const STAGES = {
  library: ["library"],
  lines: ["runs.js", "lines.js", "fonts.js", "leaders.js"],
  zones: ["zones"],
  blocks: ["blocks"],
  structure: ["structure"],
  article: ["article.js"],
};

test("no stage of the PDF reader reaches into another", () => {
  const stageOf = (rel) =>
    Object.keys(STAGES).find((stage) => STAGES[stage].some((s) => rel === `import/pdf/${s}` || rel.startsWith(`import/pdf/${s}/`)));
  const found = [];
  for (const file of modules(PDF)) {
    const from = stageOf(relative(WEB, file));
    if (!from) continue;
    for (const rel of importsOf(file)) {
      const to = stageOf(rel);
      if (to && to !== from) found.push(`${relative(WEB, file)} -> ${rel}`);
    }
  }
  assert.deepEqual(found, []);
  const places = Object.values(STAGES).flat();
  assert.deepEqual(places.filter((s) => !statSync(join(PDF, s), { throwIfNoEntry: false })), [], "every stage is there");
});
