// Mind maps, for Read and Think mode: the model (cleaning an AI's tree, the
// tree operations, the layout, the outline) and the editing dialog.
export * from "./model.js";
export { MindMapModal } from "./modal.js";
export { mapIdentity } from "./edits.js";
