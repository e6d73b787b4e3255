// Write mode's pure functions on a page of their own, where the platform's
// HTML parser does their parsing.
import * as model from "../../web/write/document/model.js";
import * as chapters from "../../web/write/editor/chapters.js";
import * as transfer from "../../web/write/transfer/transfer.js";
import * as findModel from "../../web/write/find/find-model.js";
import { setLang } from "../../web/foundation/lang.js";

window.__m = { ...model, ...chapters, ...transfer, ...findModel, setLang };
