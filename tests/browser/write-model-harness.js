// Write mode's pure functions on a page of their own, where the platform's
// HTML parser does their parsing.
import * as model from "../../web/write/model.js";
import * as chapters from "../../web/write/chapters.js";
import * as transfer from "../../web/write/transfer.js";
import * as findModel from "../../web/write/find-model.js";
import { setLang } from "../../web/foundation/lang.js";

window.__m = { ...model, ...chapters, ...transfer, ...findModel, setLang };
