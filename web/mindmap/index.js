// Mind maps, for Read and Think mode: the model (cleaning an AI's tree, the
// tree operations, the layout, the outline) and the editing dialog.
export * from "./model.js";
import { guarded } from "../foundation/fault.js";
import { MindMapModal as MapDialog } from "./modal.js";
// A map the dialog cannot read shows a message in its place, never a blank page.
export const MindMapModal = guarded(MapDialog, "dialog");
export { mapIdentity } from "./edits.js";
