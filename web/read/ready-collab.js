// Who does the reading aids' work: the first collaborator that can be asked
// (switched on, with a key), shared by translation, the guide and the study
// notes.
import { isActive } from "../ai/providers.js";

/** The first collaborator in list order that is enabled and has a key, or null. */
export function firstReadyCollab(list) {
  return (Array.isArray(list) ? list : []).find(isActive) || null;
}
