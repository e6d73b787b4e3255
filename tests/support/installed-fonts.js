// A fontconfig set-up holding only the fonts the program's set-up installs
// (scripts/setup.sh: DejaVu's core faces and the Noto CJK faces), for tests of
// what a person sees on a machine that has nothing more, whatever else the
// machine running the tests has. The system's rules (generic families,
// language preferences) apply as they would there.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, symlinkSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const PACKAGES = ["fonts-dejavu-core", "fonts-noto-cjk"];
const FONT_FILE = /\.(ttf|ttc|otf)$/i;
const RULES = "/etc/fonts/conf.d";

let made = null;

/** The environment that gives a program only the installed fonts: { FONTCONFIG_FILE }. */
export function installedFontsEnv() {
  if (made) return made;
  const files = execFileSync("dpkg", ["-L", ...PACKAGES], { encoding: "utf8" })
    .split("\n")
    .filter((p) => FONT_FILE.test(p) && existsSync(p));
  if (files.length === 0) throw new Error(`none of the fonts of ${PACKAGES.join(", ")} is installed: run scripts/setup.sh`);
  const root = mkdtempSync(join(tmpdir(), "penmoor-fonts-"));
  const fonts = join(root, "fonts");
  mkdirSync(fonts);
  for (const f of files) symlinkSync(f, join(fonts, f.split("/").pop()));
  // the system's rules, less any that add folders of fonts of their own
  const rules = existsSync(RULES)
    ? readdirSync(RULES)
        .sort()
        .map((name) => join(RULES, name))
        .filter((p) => p.endsWith(".conf") && !/<dir[\s>]/.test(readFileSync(p, "utf8")))
    : [];
  const conf = [
    '<?xml version="1.0"?>',
    '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">',
    "<fontconfig>",
    `  <dir>${fonts}</dir>`,
    `  <cachedir>${join(root, "cache")}</cachedir>`,
    ...rules.map((p) => `  <include ignore_missing="yes">${p}</include>`),
    "</fontconfig>",
    "",
  ].join("\n");
  const file = join(root, "fonts.conf");
  writeFileSync(file, conf);
  made = { FONTCONFIG_FILE: file };
  return made;
}
