// Builds the page that the shell's test build shows in place of the
// application: the scenario below, bundled with the page modules it drives.
//   node tests/shell/page/build.mjs OUT_DIR
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { bundleScript } from "../../../scripts/bundle.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) throw new Error("usage: build.mjs OUT_DIR");
const code = await bundleScript(join(here, "scenario.js"), { minify: false });
const html = readFileSync(join(here, "index.html"), "utf8").replace(
  "<!-- SCENARIO -->",
  () => `<script>${code.replace(/<\/script/gi, "<\\/script")}</script>`,
);
mkdirSync(out, { recursive: true });
writeFileSync(join(out, "index.html"), html);
