// Whether a change to the PDF reader leaves every PDF reading exactly as it
// did: each PDF under tests/fixtures and bench/inputs (and the import bench's
// own inputs under test-output/bench, once made) read in Node by the code of
// an earlier commit and by the working tree, each with the PDF library set up
// as that revision's tests set it up, and their pages' lines (keys in
// order), articles and plain texts compared byte for byte. A refusal counts
// as its code. Exits with 1 when any PDF reads otherwise.
//
//   node bench/import-same.mjs [REVISION] [--show]   (default: main)
// With --show, the plain texts of each PDF that reads otherwise are written
// to test-output/import-same-texts/ (NAME.before.txt, NAME.after.txt), one
// paragraph a line, for a diff to say what changed.
import { readFileSync, readdirSync, statSync, existsSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { execSync } from "node:child_process";
import { pathToFileURL } from "node:url";
import { ROOT } from "../scripts/bundle.mjs";

const args = process.argv.slice(2);
const show = args.includes("--show");
const rev = args.find((a) => !a.startsWith("--")) || "main";
const textsDir = join(ROOT, "test-output/import-same-texts");
if (show) {
  rmSync(textsDir, { recursive: true, force: true });
  mkdirSync(textsDir, { recursive: true });
}
const oldTree = join(ROOT, "test-output/import-same");
rmSync(oldTree, { recursive: true, force: true });
mkdirSync(oldTree, { recursive: true });
// The reader's code with what its test support takes from beside it (the
// library's build-time correction under scripts/, the helpers under
// tests/support/), at whichever of these places the revision keeps them.
const TREES = ["web", "scripts", "tests/support"];
const kept = TREES.filter((dir) => execSync(`git ls-tree --name-only ${rev} -- ${dir}`, { cwd: ROOT, encoding: "utf8" }).trim());
execSync(`git archive ${rev} ${kept.join(" ")} | tar -x -C ${JSON.stringify(oldTree)}`, { cwd: ROOT, shell: "/bin/sh" });

// Where a revision keeps the PDF reader's face and the tests' Node set-up of
// the library: the newest place first, then where earlier revisions kept them.
const READER = ["web/import/pdf/index.js", "web/import/pdf-article.js"];
const SUPPORT = ["tests/support/import/pdf-library.js", "web/import/test-support.js"];
const load = async (root, places) => {
  const found = places.find((place) => existsSync(join(root, place)));
  if (!found) throw new Error(`none of ${places.join(", ")} under ${root}`);
  return import(pathToFileURL(join(root, found)).href);
};
const [before, now] = [await load(oldTree, READER), await load(ROOT, READER)];
// Each revision reads with the PDF library as its own tests set it up (the
// document options it gives, such as the character maps).
const [beforeSupport, nowSupport] = [await load(oldTree, SUPPORT), await load(ROOT, SUPPORT)];

const files = [];
const walk = (dir) => {
  if (!existsSync(dir)) return;
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) walk(path);
    else if (/\.pdf$/i.test(name)) files.push(path);
  }
};
for (const dir of ["tests/fixtures", "bench/inputs", "test-output/bench"]) walk(join(ROOT, dir));

const sortedKeys = (value) =>
  JSON.stringify(value, (k, v) => (v && typeof v === "object" && !Array.isArray(v) ? Object.fromEntries(Object.keys(v).sort().map((key) => [key, v[key]])) : v));
const libs = new Map([[before, await beforeSupport.nodePdfLib()], [now, await nowSupport.nodePdfLib()]]);
async function reading(code, bytes) {
  try {
    const lines = await code.readPdfPageLines(bytes.slice(), libs.get(code));
    return [sortedKeys(lines), JSON.stringify(code.pdfLinesToArticle(lines)), JSON.stringify(code.pdfLinesToText(lines))];
  } catch (err) {
    return ["refused: " + (err.code || err.message)];
  }
}

let differ = 0;
for (const path of files) {
  const bytes = new Uint8Array(readFileSync(path));
  const [a, b] = [await reading(before, bytes), await reading(now, bytes)];
  const what = ["lines", "article", "text"].filter((_, i) => a[i] !== b[i]);
  if (what.length) differ++;
  if (what.length && show) {
    const name = path.slice(ROOT.length + 1).replace(/[\/]/g, "_").replace(/\.pdf$/i, "");
    const plain = (r) => (r.length > 1 ? JSON.parse(r[1]).paras.join("\n") : r[0]);
    writeFileSync(join(textsDir, name + ".before.txt"), plain(a) + "\n");
    writeFileSync(join(textsDir, name + ".after.txt"), plain(b) + "\n");
  }
  console.log(what.length ? `DIFFERS (${what.join(", ")})` : "same   ", path.slice(ROOT.length + 1));
}
console.log(`${files.length} PDFs, ${differ} read otherwise than at ${rev}`);
process.exit(differ ? 1 : 0);
