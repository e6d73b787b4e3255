// What the page benchmarks measure inside the page, shared by the Chromium
// benches (handed to the page through the driver) and by the desktop
// program's test build (bundled into its app-bench page), so both engines run
// the very same measurement on the very same inputs. Plain page code: no
// imports, and each function given to a driver is self-contained.

// ---- Write: a keystroke until its save is issued and the next frame painted ----

/**
 * Runs in the page before the application: the hosting page's store, held in
 * memory and seeded with `seed`, which times each document save as it is
 * issued; and `window.__measure()`, resolving with the time from the last
 * keydown until the first frame painted after its save.
 */
export function timedStore(seed) {
  const data = new Map(Object.entries(seed));
  window.__saves = [];
  window.storage = {
    async get(key) {
      return data.has(key) ? { key, value: data.get(key) } : null;
    },
    async set(key, value) {
      if (key.startsWith("shared-document-v5:")) window.__saves.push(performance.now());
      data.set(key, String(value));
      return { key, value };
    },
    async delete(key) {
      data.delete(key);
      return { key, deleted: true };
    },
  };
  window.addEventListener("keydown", () => (window.__keydown = performance.now()), true);
  window.__measure = () =>
    new Promise((resolve) => {
      const wait = () => {
        const save = window.__saves.find((t) => t >= window.__keydown);
        if (save === undefined) return requestAnimationFrame(wait);
        requestAnimationFrame(() => {
          // the frame is painted once the task after its animation frame runs
          const ch = new MessageChannel();
          ch.port1.onmessage = () => resolve(performance.now() - window.__keydown);
          ch.port2.postMessage(0);
        });
      };
      wait();
    });
}

/** The store's records that open Write mode on `doc`. */
export function writeSeed(doc) {
  return {
    "shared-document-index-v5": JSON.stringify([{ docId: doc.docId, title: "x", updatedAt: 1 }]),
    "shared-current-doc-id-v5": doc.docId,
    [`shared-document-v5:${doc.docId}`]: JSON.stringify({ doc, version: 1 }),
  };
}

/** The find query of the find bench; `longWriteDocument({ marked: true })` holds it 1,000 times. */
export const FIND_QUERY = "rain";

/**
 * 100 sections of about 2,000 characters (200,000 in all); with `marked`,
 * ten paragraphs of each hold the find query once.
 */
export function longWriteDocument({ marked = false } = {}) {
  const plain = "The quiet of the morning settled over the valley, and the river kept its slow counsel. ";
  const rain = "The quiet of the morning settled over the valley, and the rain kept its slow counsel. ";
  const sections = [];
  for (let i = 0; i < 100; i++) {
    let text = "";
    if (marked) for (let p = 0; text.length < 2000; p++) text += "<p>" + (p < 10 ? rain : plain) + plain + "</p>";
    else while (text.length < 2000) text += "<p>" + plain + plain + "</p>";
    sections.push({ id: "s" + i, title: "Section " + (i + 1), hint: "", text });
  }
  return { docId: "long-doc", templateId: "academic", customTitle: null, refFiles: [], sections };
}

/**
 * The one-page document a long text's import makes: the paragraphs of a
 * 100,000-paragraph text ("Paragraph 1 of a very long text, one line each.",
 * …) as far as `chars` characters of it reach, one P each in its one section.
 */
export function importedWriteDocument(chars = 200000) {
  const paras = [];
  let length = -2;
  for (let i = 1; i <= 100000; i++) {
    const p = `Paragraph ${i} of a very long text, one line each.`;
    if ((length += p.length + 2) > chars) break;
    paras.push("<p>" + p + "</p>");
  }
  return { docId: "imported-doc", templateId: "blank", customTitle: "long", refFiles: [], sections: [{ id: "s1", title: "", hint: "", text: paras.join("") }] };
}

export const emptyWriteDocument = () => ({ docId: "empty-doc", templateId: "blank", customTitle: null, refFiles: [], sections: [{ id: "s1", title: "", hint: "", text: "" }] });

/** The keys of a keystroke bench, in order: letters, a space every twentieth. */
export const keystrokeKey = (i) => (i % 20 === 19 ? "Space" : "KeyA");

// ---- Read: open and reveal ----

const WORDS = "the court held that estoppel applies where a party relied on a promise made by another and acted to its detriment in reliance".split(" ");

/** A paragraph of about 600 characters with star-paging marks inside. */
export function readParagraph(i) {
  let t = `Paragraph ${i + 1}. `;
  let k = i;
  while (t.length < 580) {
    t += WORDS[k++ % WORDS.length] + " ";
    if (k % 37 === 0) t += `*${100 + (i % 800)} `; // star paging inside the text
  }
  return t.trim() + ".";
}

/** A reading of `n` paragraphs with `notes` notes, every other one a looked-up word nested in a longer AI note. */
export function readArticle(n, notes) {
  const paras = Array.from({ length: n }, (_, i) => readParagraph(i));
  const annotations = [];
  for (let j = 0; j < notes; j++) {
    const p = Math.floor((j * n) / notes);
    const text = paras[p];
    const nested = j % 2 === 1;
    const word = WORDS[(j * 7) % WORDS.length].length > 3 ? WORDS[(j * 7) % WORDS.length] : "estoppel";
    const at = Math.max(0, text.indexOf(" " + word + " ") + 1);
    const start = nested ? at : 0;
    const end = nested ? at + word.length : Math.min(text.length, 120);
    annotations.push({
      id: "n" + j,
      paraIndex: p,
      start,
      end,
      quote: text.slice(start, end),
      note: "A note on this passage.",
      kind: ["key", "term", "issue", "doubt", "note"][j % 5],
      role: nested ? "user" : "ai",
      byName: "Claude",
      collabId: "c1",
      createdAt: j,
    });
    if (nested) annotations.push({ ...annotations[annotations.length - 1], id: "w" + j, start: 0, end: Math.max(end, 80), kind: "key", role: "ai" });
  }
  return { paras, annotations: annotations.slice(0, notes) };
}

/** The local storage that opens Read mode with the reading `id` in its library. */
export function readStorageFor(id, { paras, annotations }) {
  const reading = { id, paras, customTitle: "Bench " + id, annotations, createdAt: 1, updatedAt: 1 };
  return {
    "pm:app-mode": "read",
    "pm:read-side-tab": "notes",
    "pm:read-session-index-v1": JSON.stringify([{ id, title: "Bench " + id, updatedAt: 1 }]),
    ["pm:read-session-v1:" + id]: JSON.stringify(reading),
  };
}

/** The word a reveal bench finds to bring the reading's last shown paragraph up. */
export const REVEAL_WORD = "quidditas";

/** The text of a reveal bench's import box: `n` shown paragraphs and `more` behind them. */
export function revealText(n, more) {
  const paras = Array.from({ length: n + more }, (_, i) => readParagraph(i));
  paras[n - 1] += " " + REVEAL_WORD;
  return paras.join("\n\n");
}

/**
 * Clicks `selector` and resolves to the time until the frame after which at
 * least `count` elements match `readySelector` was painted.
 */
export const clickToPaint = ([selector, readySelector, count]) =>
  new Promise((resolve) => {
    const t0 = performance.now();
    document.querySelector(selector).click();
    const ready = () => document.querySelectorAll(readySelector).length >= count;
    const painted = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
    if (ready()) return painted();
    const mo = new MutationObserver(() => {
      if (ready()) {
        mo.disconnect();
        painted();
      }
    });
    mo.observe(document.body, { childList: true, subtree: true });
  });

/** The median; of an even count, the mean of the two middle values. */
export const median = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// ---- Read: a PDF chosen until the tidy screen is painted ----

/**
 * Runs in Read mode's importer, given the PDF as a `File`. Each round takes,
 * in alternating order, the floor (the PDF library's own text extraction of
 * the file: open it, every page's text content) and the import as a person
 * makes it (the file handed to the importer's file field, the text in the
 * box, "Tidy up", until the tidy screen's first frame is painted, and on
 * until every paragraph is drawn). The first round is a warm-up. Resolves to
 * { floor: [ms], read: [ms], toBox: [ms], whole: [ms], paras }.
 */
export async function pdfIntoRead(file, rounds) {
  const frameAfter = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const until = (ok) =>
    new Promise((resolve) => {
      if (ok()) return resolve();
      const mo = new MutationObserver(() => {
        if (ok()) {
          mo.disconnect();
          resolve();
        }
      });
      mo.observe(document.body, { childList: true, subtree: true, attributes: true, characterData: true });
    });
  const extract = async () => {
    const task = window.__pdfjsLib.getDocument({ data: new Uint8Array(await file.arrayBuffer()) });
    const doc = await task.promise;
    for (let n = 1; n <= doc.numPages; n++) await (await doc.getPage(n)).getTextContent();
    await task.destroy();
  };
  let paras = 0;
  const read = async () => {
    const t0 = performance.now();
    const input = document.querySelector(".rd-file-input");
    const dt = new DataTransfer();
    dt.items.add(file);
    input.files = dt.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));
    // the text is in (in the box, or held beside it when long): "Tidy up" is enabled
    await until(() => !document.querySelector(".rd-choose-file").disabled && !document.querySelector(".rd-open-tidy").disabled);
    const toBox = performance.now() - t0;
    document.querySelector(".rd-open-tidy").click();
    // the tidy screen's first paint: its count and the paragraphs at the top
    // (a long draft draws the rest a chunk at a time after it)
    await until(() => {
      const count = document.querySelector(".rd-tidy-count");
      paras = count ? parseInt(count.textContent, 10) : 0;
      return paras > 0 && document.querySelectorAll(".rd-tidy-para").length > 0;
    });
    await frameAfter();
    const ms = performance.now() - t0;
    await until(() => document.querySelectorAll(".rd-tidy-para").length >= paras);
    await frameAfter();
    const whole = performance.now() - t0;
    // back to an empty importer for the next round
    const back = [...document.querySelectorAll("button")].find((b) => /Discard changes|放弃整理/.test(b.textContent));
    if (back) back.click();
    await until(() => document.querySelector(".rd-choose-file"));
    const held = document.querySelector(".rd-import-held-clear");
    if (held) held.click();
    const again = document.querySelector(".rd-import-box");
    if (again) {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(again, "");
      again.dispatchEvent(new Event("input", { bubbles: true }));
    }
    await until(() => document.querySelector(".rd-open-tidy").disabled);
    await frameAfter();
    return { ms, toBox, whole };
  };
  const out = { floor: [], read: [], toBox: [], whole: [], paras: 0 };
  for (let r = 0; r <= rounds; r++) {
    let f;
    let m;
    if (r % 2) {
      m = await read();
      const t = performance.now();
      await extract();
      f = performance.now() - t;
    } else {
      const t = performance.now();
      await extract();
      f = performance.now() - t;
      m = await read();
    }
    if (r === 0) continue;
    out.floor.push(f);
    out.read.push(m.ms);
    out.toBox.push(m.toBox);
    out.whole.push(m.whole);
  }
  out.paras = paras;
  return out;
}

/** Prints a `pdfIntoRead` result (in the bench's process). */
export function printPdfIntoRead(where, r, loads) {
  const floor = median(r.floor);
  const read = median(r.read);
  const ratio = read / floor;
  console.log(`PDF into Read (${where}), ${r.paras} paragraphs, ${r.floor.length} rounds after a warm-up (load average ${loads}):`);
  console.log(`  the PDF library's text extraction (floor) ${floor.toFixed(0)} ms`);
  console.log(`  chosen until the text is in the box        ${median(r.toBox).toFixed(0)} ms (${(median(r.toBox) / floor).toFixed(2)} ×)`);
  console.log(`  chosen until the tidy screen is painted    ${read.toFixed(0)} ms`);
  console.log(`  ratio ${ratio.toFixed(2)} × (target ≤ 1.3: ${ratio <= 1.3 ? "within" : "over"})`);
  console.log(`  (not a target) until every paragraph is drawn: ${median(r.whole).toFixed(0)} ms`);
}

// ---- Write: a long plain text pasted ----

/** The last words of the pasted article: it is all in once they show. */
export const PASTE_END = "the last line of the pasted article";

/**
 * A long article as plain text, as a person copies it from a text file:
 * `paras` paragraphs of about 180 characters, a blank line between them
 * (1,650 of them make 300 KB). The last paragraph ends with `PASTE_END`.
 */
export function pasteArticle(paras) {
  const out = [];
  for (let i = 0; i < paras; i++) {
    let t = `${i + 1}. `;
    for (let k = i; t.length < 170; k++) t += WORDS[k % WORDS.length] + " ";
    out.push(t.trim() + (i === paras - 1 ? ", " + PASTE_END + "." : "."));
  }
  return out.join("\n\n");
}

/** Runs in the page: a bare editable element over the page, the floor a paste into Write is measured against. */
export function bareEditable() {
  const el = document.createElement("div");
  el.contentEditable = "true";
  el.className = "bench-bare";
  el.style.cssText = "position:fixed;inset:60px 40px 40px 40px;overflow:auto;background:#fff;color:#000;z-index:9999;font:17px serif;";
  document.body.append(el);
  el.focus();
  return el;
}

/**
 * Runs in the page, before the paste's keys: resolves once `target` shows
 * the pasted text's end (and, for Write, the document's save was issued
 * after the keys) and the frame after it is painted, with the time from the
 * paste's keydown (`ms`), `end` being the text's last words; `hold`: the longest the page's thread was held
 * meanwhile, by a probe that asks for a turn whenever it gets one, and `gaps`,
 * each hold of 50 ms or more as [its start after the keydown, its length]; `saves`
 * (Write): the saves issued from the keydown until a second after.
 */
export function measurePaste(target, { write = false, end: lastWords, limitMs = 600000 }) {
  return new Promise((resolve) => {
    let t0 = null;
    let hold = 0;
    let last = 0;
    let on = true;
    // the page's holds of 50 ms or more, each [its start after the keydown, its length]
    const gaps = [];
    const probe = () => {
      if (!on) return;
      const t = performance.now();
      if (t0 !== null) hold = Math.max(hold, t - last);
      if (t0 !== null && t - last >= 50) gaps.push([Math.round(last - t0), Math.round(t - last)]);
      last = t;
      setTimeout(probe, 0);
    };
    // from the last node up a few levels (the whole text read at every frame would cost the page a 3 MB read a frame)
    const shows = () => {
      let n = target;
      while (n.lastChild) n = n.lastChild;
      for (let k = 0; n && n !== target && k < 4; k++, n = n.parentNode) if ((n.textContent || "").includes(lastWords)) return true;
      return (target.textContent || "").slice(-200).includes(lastWords);
    };
    const saved = () => !write || (window.__saves || []).some((t) => t >= t0);
    const check = () => {
      if (t0 !== null && shows() && saved()) {
        requestAnimationFrame(() => {
          const ch = new MessageChannel();
          ch.port1.onmessage = () => {
            const ms = performance.now() - t0;
            on = false;
            setTimeout(() => resolve({ ms, hold, gaps, saves: write ? window.__saves.filter((t) => t >= t0).length : undefined }), write ? 1000 : 0);
          };
          ch.port2.postMessage(0);
        });
        return;
      }
      if (t0 !== null && performance.now() - t0 > limitMs) {
        on = false;
        return resolve({ ms: null, hold, over: limitMs });
      }
      requestAnimationFrame(check);
    };
    window.addEventListener(
      "keydown",
      (ev) => {
        if (t0 === null && (ev.key === "v" || ev.key === "V") && ev.ctrlKey) {
          t0 = performance.now();
          last = t0;
          probe();
          requestAnimationFrame(check);
        }
      },
      true,
    );
  });
}
