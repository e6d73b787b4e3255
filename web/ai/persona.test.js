import { test } from "node:test";
import assert from "node:assert/strict";
import { buildPersonaPrefix, WRITE_PERSONA_ENDING, READ_PERSONA_ENDING, THINK_PERSONA_ENDING } from "./persona.js";

const CORE =
  'You are "Ada" in this conversation — answer as that name and no other. ' +
  "The interface already labels every message with your name, so never sign off: do not put your name, a dash-and-name, or any closing signature at the end of what you write. " +
  "This interface does not render Markdown, so Markdown syntax arrives as raw punctuation on screen. " +
  'Do not use **bold** or __bold__, *italics* or _italics_, `backticks` or ``` fences, "#" or "##" headings, list markers such as "- ", "* " or "1. ", [links](with the address in parentheses), or tables drawn with | bars. ' +
  "Write ordinary prose; where you need to separate points, use separate sentences or plain line breaks. ";

const ada = { id: "a", providerId: "anthropic", modelId: "m", apiKey: "k", enabled: true, name: "Ada" };

test("the persona preface: the core, and the personality sentence with each mode's ending only when there is a personality", () => {
  const cases = [
    [{ ...ada }, THINK_PERSONA_ENDING, CORE],
    [{ ...ada, persona: "   " }, THINK_PERSONA_ENDING, CORE],
    [{ ...ada, persona: " Dry wit " }, THINK_PERSONA_ENDING, CORE + "Personality/tone to adopt: Dry wit. But this mode still requires care regardless of personality — see below. "],
    [{ ...ada, persona: "Dry wit" }, READ_PERSONA_ENDING, CORE + "Personality/tone to adopt: Dry wit. Stay genuinely honest within that personality. "],
    [
      { ...ada, persona: "Dry wit" },
      WRITE_PERSONA_ENDING,
      CORE + "Personality/tone to adopt: Dry wit. Stay genuinely helpful and honest even within that personality — personality shapes tone and phrasing, not judgment or willingness to disagree. ",
    ],
  ];
  for (const [collab, ending, want] of cases) assert.equal(buildPersonaPrefix(collab, ending), want);
});

test("a collaborator without a typed name is called by its service's name", () => {
  const text = buildPersonaPrefix({ id: "d", providerId: "deepseek", modelId: "m", apiKey: "k", enabled: true, name: " " }, THINK_PERSONA_ENDING);
  assert.ok(text.startsWith('You are "DeepSeek" in this conversation'), text.slice(0, 60));
});
