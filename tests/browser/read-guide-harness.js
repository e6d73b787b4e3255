// The reading guide's browser tests: a stored judgment of 70 paragraphs with
// a title and headings, and a fake AI that sorts, plans and marks from each
// request (close, skim or skip by a word in the paragraph; the answer's verdict
// by a word in it).
import { reading } from "./read-harness.js";

export const SORTER = "You help someone read a long text";
export const PLANNER = "You plan how someone will read";
export const MARKER = "Someone has just read a few paragraphs";

export const CLOSE = Array.from({ length: 15 }, (_, k) => 20 + k);
export const SKIP = [2, 3, 4, 5, 6, 7, 8, 9];

/** A judgment: [0] its title, headings at 1, 10, 40 and 60, close paragraphs 20–34, skipped 2–9. */
export function judgment(id = "j1", extra = {}) {
  const paras = Array.from({ length: 70 }, (_, i) => {
    if (CLOSE.includes(i)) return `Paragraph ${i + 1} REASONS why the tenant is bound, step ${i + 1} of the court's analysis.`;
    if (SKIP.includes(i)) return `Paragraph ${i + 1} PROCEDURE: counsel appeared, the hearing was adjourned, costs reserved.`;
    return `Paragraph ${i + 1} sets out background facts of the lease between the parties.`;
  });
  paras[0] = "Tenant v Landlord [2024] — Judgment";
  const styles = paras.map((_, i) => (i === 0 ? "h1" : [1, 10, 40, 60].includes(i) ? "h2" : ""));
  for (const i of [1, 10, 40, 60]) paras[i] = "Heading " + i;
  return reading(id, paras, { customTitle: "Tenant v Landlord", paraStyles: styles, ...extra });
}

/** The sort reply for a request: every paragraph of the prompt with its tier and a gist. */
export function sortReply(req) {
  const paras = [...String(req.prompt).matchAll(/^\[(\d+)\] (.*)$/gm)].map((m) => ({ n: Number(m[1]), text: m[2] }));
  return JSON.stringify({
    paras: paras.map(({ n, text }) => ({
      n,
      tier: /REASONS/.test(text) ? "close" : /PROCEDURE/.test(text) ? "skip" : "skim",
      gist: /^Heading/.test(text) ? "" : "gist of " + n,
    })),
  });
}

/** The plan: an overview and the close paragraphs in groups of three. */
export function planReply() {
  const groups = [];
  for (let k = 0; k < CLOSE.length; k += 3) groups.push({ paras: CLOSE.slice(k, k + 3).map((i) => i + 1), question: `What is step ${k / 3 + 1}?` });
  return JSON.stringify({ overview: { facts: "A tenant stayed on.", issue: "Is the tenant bound?", outcome: "Yes, by estoppel." }, groups });
}

/** The marking: "right" gets got, "half" close, anything else missed. */
export function markReply(req) {
  const answer = /THEIR ANSWER: (.*)/.exec(String(req.prompt))[1];
  const verdict = /right/.test(answer) ? "got" : /half/.test(answer) ? "close" : "missed";
  return JSON.stringify({ verdict, feedback: "On “" + answer + "”: fine." });
}

/** Replies for every guide request, by its system text. */
export function guideReply(req) {
  const system = String(req.system || "");
  if (system.startsWith(SORTER)) return { text: sortReply(req) };
  if (system.startsWith(PLANNER)) return { text: planReply(req) };
  if (system.startsWith(MARKER)) return { text: markReply(req) };
  return { text: "{}" };
}

export const isGuideCall = (start, service) => (r) => String(r.system || "").startsWith(start) && (!service || r.service === service);
