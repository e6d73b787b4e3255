// The page of the Chromium table of kept records (kept-records.test.js): the
// records modules of every mode over the page's store, which the fake desktop
// bridge serves. `window.__k.damaged(i, text)` and `window.__k.unreadable(i)`
// run one row of the shared table and say what the data folder holds.
import { chooseStorage, fileNameFor } from "../../web/storage/store.js";
import { RECORD_DAMAGED_EVENT, retryUnsavedRecords, unsavedRecords } from "../../web/storage/kept-records.js";
import { KINDS, DAMAGED_TEXTS } from "../support/record-kinds.js";

const told = [];
window.addEventListener(RECORD_DAMAGED_EVENT, (ev) => told.push(ev.detail));
chooseStorage();

const fake = () => window.__PENMOOR__.__fake;
const dir = () => window.__PENMOOR__.path.appDataDir();
const files = () => fake().appDataFiles();

async function put(name, text) {
  fake().setFile((await dir()) + "/" + name, text);
}

async function prepare(k, text) {
  for (const [name, t] of Object.entries(k.also || {})) await put(name, t);
  await put(fileNameFor(k.key), text);
}

const copiesOf = (k) => {
  const start = fileNameFor(k.key).replace(/\.json$/, ".damaged-");
  return Object.entries(files())
    .filter(([name]) => name.startsWith(start))
    .map(([name, text]) => ({ name, text }));
};

const holding = (k) => {
  const text = files()[fileNameFor(k.key)];
  return text === undefined ? null : k.holds(JSON.parse(text));
};

window.__k = {
  kinds: KINDS.map((k) => k.kind),
  damagedTexts: DAMAGED_TEXTS,
  /** Row `i`, damaged with `text`: the copies, how often the person was told, what the record holds. */
  async damaged(i, text) {
    const k = KINDS[i];
    for (const c of copiesOf(k)) fake().removeFile((await dir()) + "/" + c.name);
    const toldBefore = told.length;
    await prepare(k, text);
    await k.work();
    const holds = holding(k);
    await k.work();
    return {
      copies: copiesOf(k).map((c) => c.text),
      told: told.slice(toldBefore).filter((d) => d.key === k.key).map((d) => d.place),
      dir: await dir(),
      holds,
      expected: k.after(null),
    };
  },
  /** Row `i`, its file refused: untouched meanwhile, named as not saved, then landed once readable. */
  async unreadable(i) {
    const k = KINDS[i];
    const text = JSON.stringify(k.stored);
    await prepare(k, text);
    const copiesBefore = copiesOf(k).length;
    fake().fail("fs.readTextFile", "Permission denied (os error 13)", { match: fileNameFor(k.key) });
    await k.work();
    await retryUnsavedRecords();
    const untouched = files()[fileNameFor(k.key)] === text;
    const named = unsavedRecords().some((r) => r.key === k.key);
    fake().clearFailures();
    await retryUnsavedRecords();
    return {
      untouched,
      named,
      holds: holding(k),
      expected: k.after(k.stored),
      stillNamed: unsavedRecords().some((r) => r.key === k.key),
      newCopies: copiesOf(k).length - copiesBefore,
    };
  },
};
