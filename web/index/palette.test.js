// The palette's own rules: each name spells its day colour, every variable has
// a night value, the counts per role, and the night values the look depends on.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const HERE = dirname(fileURLToPath(import.meta.url));
const css = readFileSync(join(HERE, "palette.css"), "utf8").replace(/\/\*[\s\S]*?\*\//g, "");

function ruleBody(selector) {
  const at = css.indexOf(selector + " {");
  assert.ok(at >= 0, `rule ${selector} missing`);
  return css.slice(at, css.indexOf("}", at));
}

function declarations(body) {
  const out = new Map();
  for (const m of body.matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)) {
    assert.ok(!out.has(m[1]), `${m[1]} defined twice in one rule`);
    out.set(m[1], m[2].trim());
  }
  return out;
}

const day = declarations(ruleBody(":root"));
const night = declarations(ruleBody(':root[data-theme="dark"]'));
const palette = [...day.keys()].filter((k) => k.startsWith("--k-"));

/** What a variable's name says its day value is. */
function spelled(name) {
  const m = /^--k-(?:bg|fg|hl|line)-(.+)$/.exec(name);
  if (!m) return null;
  const rest = m[1];
  if (/^([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6})$/.test(rest)) return "#" + rest;
  const r = /^rgba-(\d+)-(\d+)-(\d+)-(\d+(?:-\d+)?)$/.exec(rest);
  if (r) return `rgba(${r[1]},${r[2]},${r[3]},${r[4].replace("-", ".")})`;
  return null;
}

test("palette: 149 variables, 63 fills, 37 text colours, 8 marks, 41 lines", () => {
  const count = (role) => palette.filter((k) => k.startsWith(`--k-${role}-`)).length;
  assert.deepEqual(
    { all: palette.length, bg: count("bg"), fg: count("fg"), hl: count("hl"), line: count("line") },
    { all: 149, bg: 63, fg: 37, hl: 8, line: 41 },
  );
});

test("palette: every name spells its day value exactly, letter case included", () => {
  for (const name of palette) {
    const want = spelled(name);
    assert.ok(want, `${name} does not follow the naming rule`);
    assert.equal(day.get(name).replace(/\s+/g, ""), want, name);
  }
});

test("palette: the night rule defines exactly the day rule's variables, with the dark colour scheme", () => {
  assert.deepEqual([...night.keys()].sort(), [...day.keys()].sort());
  assert.match(ruleBody(':root[data-theme="dark"]'), /color-scheme:\s*dark/);
  for (const [k, v] of night) assert.match(v, /^(#[0-9A-Fa-f]{3}|#[0-9A-Fa-f]{6}|rgba\([\d\s.,]+\))$/, k);
});

test("palette: the fixed day and night pairs", () => {
  const fixed = {
    "--k-bg-FBF7F1": ["#FBF7F1", "#2F2A22"],
    "--k-bg-FFFFFF": ["#FFFFFF", "#32312F"],
    "--k-fg-2B2A26": ["#2B2A26", "#D7D7D4"],
    "--k-fg-8F8570": ["#8F8570", "#AAA69D"],
    "--k-bg-5C7A5E": ["#5C7A5E", "#678969"],
    "--k-fg-5C7A5E": ["#5C7A5E", "#A8B6A9"],
    "--k-fg-FFFFFF": ["#FFFFFF", "#FFFFFF"],
    "--k-line-EAE3D6": ["#EAE3D6", "#575043"],
    "--k-line-D4AF5A": ["#D4AF5A", "#D4AF5A"],
    "--k-hl-FBE9A8": ["#FBE9A8", "#776422"],
    "--k-line-rgba-43-42-38-0-16": ["rgba(43,42,38,0.16)", "rgba(0, 0, 0, 0.35)"],
    "--collab-0": ["#5C7A5E", "#91AC92"],
    "--collab-1": ["#8C6A22", "#D9B363"],
    "--collab-2": ["#6B7CA8", "#8593B7"],
    "--collab-3": ["#A0568C", "#BB81AB"],
    "--branch-0": ["#5C7A5E", "#91AC92"],
    "--branch-1": ["#B8912F", "#D8B765"],
    "--branch-2": ["#6B7CA8", "#8593B7"],
    "--branch-3": ["#B0624C", "#C58978"],
    "--branch-4": ["#8A6BB0", "#9B81BC"],
    "--branch-5": ["#4E8C8C", "#83BABA"],
    "--branch-root": ["#2B2A26", "#A5A097"],
    "--plain-note": ["#8A8478", "#A5A097"],
    "--browser-note-bg": ["#EFF3F0", "#26302A"],
    "--browser-note-fg": ["#3B5240", "#A9C3AD"],
  };
  for (const [k, [d, n]] of Object.entries(fixed)) assert.deepEqual([day.get(k), night.get(k)], [d, n], k);
});

test("every palette variable the shared styles and widgets use exists", () => {
  const used = new Set();
  for (const dir of [HERE, join(HERE, "../foundation")]) {
    for (const f of readdirSync(dir)) {
      if (!f.endsWith(".css") && !f.endsWith(".js")) continue;
      const text = readFileSync(join(dir, f), "utf8");
      for (const m of text.matchAll(/var\((--k-[\w-]+)/g)) used.add(m[1]);
    }
  }
  const missing = [...used].filter((k) => !day.has(k));
  assert.deepEqual(missing, [], "palette variables used but not defined");
});
