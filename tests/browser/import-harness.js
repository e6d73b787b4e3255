// The importers on a page of their own, for the import browser tests: every
// name of web/import, the language switch, and a way to fetch a fixture as a
// browser file.
import * as importers from "../../web/import/index.js";
import { setLang } from "../../web/foundation/lang.js";

window.__imp = {
  ...importers,
  setLang,
  async fixture(name, as = name, type = "") {
    const res = await fetch(`/fixtures/${name}`);
    if (!res.ok) throw new Error(`no fixture ${name}`);
    return new File([await res.blob()], as, { type });
  },
};
