// The interface language as the views see it. The root provides the language
// it holds; a memoised view reads it here, so that a language switch redraws
// it even when none of its own props changed (a memo compares props only, and
// every text is picked by `L` at drawing time).
import { createContext, useContext } from "./react.js";

export const LangContext = createContext("en");

/** The interface language of the drawing under way; calling it redraws the view on a switch. */
export function useLang() {
  return useContext(LangContext);
}
