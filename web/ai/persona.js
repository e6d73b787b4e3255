// The persona preface: the first text of every system prompt in which an AI
// speaks as one of the person's collaborators, in all three modes. One core
// (who it is, no signature, no Markdown) and, only for a collaborator with a
// personality, the personality sentence, whose ending each mode words its own
// way: Write keeps judgment apart from tone, Read asks for honesty within it,
// Think reminds that the mode still asks for care.
import { collabName } from "./providers.js";

/** Write mode's ending of the personality sentence. */
export const WRITE_PERSONA_ENDING =
  ". Stay genuinely helpful and honest even within that personality — personality shapes tone and phrasing, not judgment or willingness to disagree. ";
/** Read mode's ending of the personality sentence. */
export const READ_PERSONA_ENDING = ". Stay genuinely honest within that personality. ";
/** Think mode's ending of the personality sentence. */
export const THINK_PERSONA_ENDING = ". But this mode still requires care regardless of personality — see below. ";

/** The sentence that tells the AI that the chat shows no Markdown, naming the forms it must not use. */
export const PLAIN_TEXT_RULE =
  "This interface does not render Markdown, so Markdown syntax arrives as raw punctuation on screen. " +
  'Do not use **bold** or __bold__, *italics* or _italics_, `backticks` or ``` fences, "#" or "##" headings, ' +
  'list markers such as "- ", "* " or "1. ", [links](with the address in parentheses), or tables drawn with | bars. ' +
  "Write ordinary prose; where you need to separate points, use separate sentences or plain line breaks. ";

/**
 * The persona preface of `collab`. `modeEnding` closes the personality
 * sentence (one of the endings above); it is used only when the collaborator
 * has a personality (its `persona`, trimmed, not empty).
 */
export function buildPersonaPrefix(collab, modeEnding) {
  const name = collabName(collab);
  let text =
    `You are "${name}" in this conversation — answer as that name and no other. ` +
    "The interface already labels every message with your name, so never sign off: do not put your name, a dash-and-name, or any closing signature at the end of what you write. " +
    PLAIN_TEXT_RULE;
  const persona = collab && typeof collab.persona === "string" ? collab.persona.trim() : "";
  if (persona) text += "Personality/tone to adopt: " + persona + String(modeEnding ?? "");
  return text;
}
