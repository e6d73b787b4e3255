// Long work in slices, so the page keeps drawing: a slicer says when the
// current slice has run its time and lets the page have a turn.

import { yieldToPage, makeSlicer, drain, drainSliced } from "../foundation/page-turn.js";

export { yieldToPage, makeSlicer, drain, drainSliced };
