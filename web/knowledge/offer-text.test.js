import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { renderToStaticMarkup } from "react-dom/server";
import { setLang } from "../foundation/lang.js";
import { chatNotice } from "../foundation/chat.js";
import { KB_AI_NOTE, catalogText, lookupQuery, passagesFrom, promptWithPassages, kbLookedText } from "./offer-text.js";

afterEach(() => setLang("en"));

const file = (name, folder = "") => ({ id: name, name, folder });

test("catalogue: counts, folder groups by first segment, titles within 1,400 characters", () => {
  const cases = [
    ["nothing", [], [], ""],
    ["readings only", [], [{ title: "On Liberty" }, { title: "Dworkin" }], "0 files and 2 articles read in this app. Titles: On Liberty; Dworkin."],
    ["one named folder", [file("a.pdf", "Law/2021"), file("b.tar.gz", "Law")], [], "2 files (folders: Law 2) and 0 articles read in this app. Titles: a; b.tar."],
    ["outside folders only", [file("a.pdf"), file("b")], [], "2 files and 0 articles read in this app. Titles: a; b."],
    ["in and out", [file("x.md"), file("y.md", "Notes/w1"), file("z.md", "Cases")], [{ title: "" }], "3 files (folders: — 1, Notes 1, Cases 1) and 1 articles read in this app. Titles: x; y; z."],
  ];
  for (const [name, files, reads, want] of cases) assert.equal(catalogText(files, reads), want, name);

  const names = Array.from({ length: 30 }, (_, i) => file(String(i).padStart(2, "0") + "-" + "n".repeat(97) + ".pdf"));
  const text = catalogText(names, []);
  const list = text.slice(text.indexOf("Titles: ") + 8, text.indexOf(" … and"));
  // 13 names of 100 fit: the separators already added count, the one about to be added does not
  assert.equal(list.split("; ").length, 13);
  assert.ok(text.endsWith(" … and 17 more."));
  assert.match(KB_AI_NOTE("CAT"), /^\n\nThe person keeps a knowledge base — .*: CAT If your answer .*\{"searchKB": "<search words and phrases, separated by commas, in BOTH English and Chinese>"\} and the matching passages will be shown to you; otherwise answer normally\. When you use a passage, name its source by title, and quote a few words or use the text’s own paragraph number\.$/s);
});

test("lookup terms: phrases, then loose words of 3+ characters; likely titles by phrase", () => {
  const docs = [{ id: "a", title: "Contract Law Notes.pdf" }, { id: "b", title: "合同法讲义" }, { id: "c", title: "Other" }];
  const q = lookupQuery("contract law, 合同法；offer\n of", docs);
  assert.deepEqual(q.terms, ["contract law", "合同法", "offer", "of", "contract", "law", "合同法", "offer"]);
  assert.deepEqual(q.likely, ["a", "b"]);
});

test("passages stop at the first that does not fit; one reference per title, at its best paragraph; notes added", () => {
  const docA = { id: "a", kind: "file", title: "A.pdf", paras: [] };
  const docR = { id: "r", kind: "read", title: "Reading", annotations: [{ paraIndex: 2, note: "Key", check: { verdict: "wrong", text: "No.", byName: "Bo" } }, { paraIndex: 2, note: "Also" }] };
  const hit = (doc, para, len) => ({ session: doc, para, text: "t".repeat(len) });
  const got = passagesFrom([hit(docA, 4, 4000), hit(docR, 2, 1000), hit(docA, 1, 3000), hit(docR, 0, 1400), hit(docA, 9, 10)]);
  // 1,400 + 1,000 + 1,400 + 1,400 = 5,200 … all fit; a budget test follows
  assert.deepEqual(got.titles, ["A.pdf", "Reading"]);
  assert.deepEqual(got.refs, [
    { kind: "file", id: "a", para: 4, title: "A.pdf" },
    { kind: "read", id: "r", para: 2, title: "Reading" },
  ]);
  assert.ok(got.text.startsWith("[《A.pdf》 ¶5]\n" + "t".repeat(1400) + "\n\n[《Reading》 ¶3]\n"));
  assert.ok(got.text.includes("t".repeat(1000) + "\n(annotation: Key [checked by Bo: NOT ACCURATE — No.] / Also)\n\n"));

  const hits = Array.from({ length: 8 }, (_, i) => hit(docA, i, 1000)).concat([hit(docA, 8, 1400), hit(docA, 9, 5)]);
  const budget = passagesFrom(hits);
  assert.equal(budget.text.split("\n\n").length, 8, "8,000 then 1,400: the list ends though a short one would fit");
  assert.equal(passagesFrom([]).text, "");
  assert.equal(
    promptWithPassages("P", "a, b", ""),
    'P\n\n---\nKNOWLEDGE BASE — passages found for "a, b":\n(nothing matched — answer without it, and say so if it matters)\n\nNow answer, in the format originally requested.',
  );
});

test("notice text says what the chat's notice draws, in both languages", () => {
  const refsFor = (titles) => titles.map((title, i) => ({ kind: "file", id: "f" + i, para: 0, title }));
  const cases = [
    [["Ruling.pdf", "Notes.md"], "Ada looked in the knowledge base: 《Ruling》, 《Notes》", "Ada 查了知识库：《Ruling》、《Notes》"],
    [["a.pdf", "b", "c.tar.gz", "d.longext", "e", "f"], "Ada looked in the knowledge base: 《a》, 《b》, 《c.tar》, 《d.longext》, 《e》 and more", "Ada 查了知识库：《a》、《b》、《c.tar》、《d.longext》、《e》 等"],
  ];
  const drawn = (m) => renderToStaticMarkup(chatNotice(m)).replace(/<svg[\s\S]*?<\/svg>/, "").replace(/<[^>]+>/g, "");
  for (const [titles, en, zh] of cases) {
    for (const [lang, want] of [["en", en], ["zh", zh]]) {
      setLang(lang);
      assert.equal(kbLookedText("Ada", titles), want);
      assert.equal(drawn({ role: "notice", notice: true, name: "Ada", text: "old", kbRefs: refsFor(titles), kbWords: "x" }), want);
    }
  }
  setLang("en");
  assert.equal(kbLookedText("Ada", []), "Ada looked in the knowledge base — nothing relevant there.");
  setLang("zh");
  assert.equal(kbLookedText("Ada", []), "Ada 查了知识库，没有找到相关的内容。");
});
