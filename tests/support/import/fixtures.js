// The committed import fixtures (tests/fixtures/import) as the tests take
// them: as browser-like files, or as bytes. Never imported by the page.
import { readFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

export const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), "../../fixtures/import");

const TYPES = { pdf: "application/pdf", txt: "text/plain", html: "text/html", md: "text/markdown", csv: "text/csv" };

/** A committed fixture as a File (name, MIME type by extension unless given, contents). */
export function fixtureFile(name, { as = name, type } = {}) {
  const ext = as.split(".").pop().toLowerCase();
  return new File([readFileSync(join(FIXTURES, name))], as, { type: type ?? TYPES[ext] ?? "" });
}

export function fixtureBytes(name) {
  return new Uint8Array(readFileSync(join(FIXTURES, name)));
}
