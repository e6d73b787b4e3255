// The pure functions that parse section HTML, on the page's own HTML parser:
// plain text, the section filter, the one-page view, titles, splitting by
// chapter and the contents' headings. A table of edge cases each.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { ROOT, bundleScript } from "../../scripts/bundle.mjs";
import { appUnderTest, serveApp, openPage } from "../support/browser.js";

const app = appUnderTest({
  serve: async () => {
    const script = await bundleScript(join(ROOT, "tests/browser/write-model-harness.js"), { minify: false });
    return serveApp({ "/model.html": { type: "text/html", body: `<!doctype html><meta charset="utf-8"><body><script>${script}</script></body>` } });
  },
});

let page;
const call = (name, ...args) => page.evaluate(([n, a]) => window.__m[n](...a), [name, args]);

test("pure functions of section HTML", async (t) => {
  page = await openPage(app.browser, app.url + "/model.html");
  await page.waitForFunction(() => window.__m);

  await t.test("plain text: block ends and line breaks become line breaks; nothing runs", async () => {
    const cases = [
      ["", ""],
      [null, ""],
      ["<p>a</p><p>b</p>", "a\nb\n"],
      ["a<br>b<BR/>c", "a\nb\nc"],
      ["<h2>T</h2><ul><li>x</li><li>y</li></ul>", "T\nx\ny\n"],
      ["<p>Tom &amp; &lt;Jerry&gt;</p>", "Tom & <Jerry>\n"],
      ["Title<p>Body</p>", "TitleBody\n"],
    ];
    for (const [html, want] of cases) assert.equal(await call("stripHtmlToText", html), want, String(html));
    await call("stripHtmlToText", `<img src="x" onerror="window.__ran = 1"><p>ok</p>`);
    await call("cleanSectionHtml", `<img src="x" onerror="window.__ran = 1"><p>ok</p>`);
    await page.waitForTimeout(50);
    assert.equal(await page.evaluate(() => window.__ran), undefined);
  });

  await t.test("the section filter: the editor's tags, fresh and without attributes", async () => {
    const cases = [
      ['<p>Red <span style="color:red">word</span> here</p>', "<p>Red word here</p>"],
      ["<h1>Big</h1><h2>B</h2><h5>small</h5>", "<h3>Big</h3><h3>B</h3><h3>small</h3>"],
      ['<p class="x" onclick="evil()">a <a href="http://x">link</a> <b id="k">b</b></p>', "<p>a link <b>b</b></p>"],
      ["<table><tr><td>cell 1</td><td>cell 2</td></tr></table>", "cell 1cell 2"],
      ["<div>line one</div><div>line <i>two</i></div>", "<p>line one</p><p>line <i>two</i></p>"],
      ["<div><p>inside</p></div>", "<p>inside</p>"],
      ["<p>a<!-- note --></p><script>alert(1)</script>", "<p>a</p>alert(1)"],
      ["<ul><li>one</li><li><strong>two</strong></li></ul><ol><li><em>3</em></li></ol>", "<ul><li>one</li><li><strong>two</strong></li></ul><ol><li><em>3</em></li></ol>"],
      ["<p>&lt;script&gt; stays text</p>", "<p>&lt;script&gt; stays text</p>"],
      ["", ""],
    ];
    for (const [html, want] of cases) assert.equal(await call("cleanSectionHtml", html), want, html);
  });

  await t.test("one page: an untitled split blank document joins into one section, every word kept", async () => {
    const doc = (templateId, sections) => ({ docId: "d", templateId, customTitle: null, refFiles: [], sections });
    const s = (id, title, text) => ({ id, title, hint: "h", text });
    const joined = await call("asOnePage", doc("blank", [s("a", "", "first<div>second</div>"), s("b", " ", "<p> </p>"), s("c", "", "third <b>bold</b><ul><li>x</li></ul> tail")]));
    assert.deepEqual(joined.sections, [{ id: "a", title: "", hint: "", text: "<p>first</p><p>second</p><p>third <b>bold</b></p><ul><li>x</li></ul><p> tail</p>" }]);
    const titled = doc("blank", [s("a", "Intro", "<p>x</p>"), s("b", "", "<p>y</p>")]);
    assert.deepEqual(await call("asOnePage", titled), titled);
    const other = doc("academic", [s("a", "", "<p>x</p>"), s("b", "", "<p>y</p>")]);
    assert.deepEqual(await call("asOnePage", other), other);
  });

  await t.test("shown titles", async () => {
    const doc = (templateId, customTitle, texts) => ({ docId: "d", templateId, customTitle, refFiles: [], sections: texts.map((text, i) => ({ id: "s" + i, title: "", hint: "", text })) });
    const long = "x".repeat(100);
    const cases = [
      [null, "Untitled"],
      [doc("blogpost", "  My essay  ", ["<p>first</p>"]), "My essay"],
      [doc("blogpost", long, []), "x".repeat(80)],
      [doc("blogpost", "   ", ["", "<p> </p><p>  Second line  </p>"]), "Second line"],
      [doc("blogpost", null, ["<p>" + long + "</p>"]), "x".repeat(60)],
      [doc("blogpost", null, ["", "<p><br></p>"]), "Blog post / article (empty)"],
      [doc("novel", null, [""]), "Untitled"],
    ];
    for (const [d, want] of cases) assert.equal(await call("deriveDocTitle", d), want);
    await call("setLang", "zh");
    assert.equal(await call("deriveDocTitle", doc("blogpost", null, [""])), "博客 / 文章（空）");
    assert.equal(await call("deriveDocTitle", null), "未命名");
    await call("setLang", "en");
  });

  await t.test("splitting by chapter looks at top-level blocks only", async () => {
    assert.deepEqual(await call("splitIntoChapters", "<p>前言</p><p>text0</p><p>第一章</p><p>text1</p><p>第二章</p><p>text2</p>"), [
      { title: "前言", html: "<p>text0</p>" },
      { title: "第一章", html: "<p>text1</p>" },
      { title: "第二章", html: "<p>text2</p>" },
    ]);
    assert.deepEqual(await call("splitIntoChapters", "before <b>x</b><p>Chapter 1</p><p>a</p><h3>Chapter\t\t2</h3>tail"), [
      { title: null, html: "<p>before</p><b>x</b>" },
      { title: "Chapter 1", html: "<p>a</p>" },
      { title: "Chapter 2", html: "<p>tail</p>" },
    ]);
    const inOne = "<p>第一章<br>text<br>第二章<br>more</p>";
    assert.equal(await call("splitIntoChapters", inOne), null, "headings inside one paragraph do not split");
    assert.deepEqual(await call("chapterHeadingsIn", inOne), ["第一章", "第二章"], "but the hint counts them");
    assert.equal(await call("splitIntoChapters", "<p>第一章</p><p>only one</p>"), null);
    assert.deepEqual((await call("splitIntoChapters", "<p> </p><p>第一章</p><p>a</p><p>第二章</p>")).map((p) => p.title), ["第一章", "第二章"]);
  });

  await t.test("the contents' headings of a section", async () => {
    assert.deepEqual(await call("pageHeadings", "<h3>Methods</h3><p>text</p><h1>  Results   here </h1><p>Chapter 2</p><h3>Methods</h3><p>第三章 尾<br>body</p>"), [
      "Methods",
      "Results here",
      "Chapter 2",
      "第三章 尾body", // a block's whole text, its line break ignored
      "第三章 尾", // and the line itself, from the plain text
    ]);
    assert.deepEqual(await call("pageHeadings", "<h3>" + "y".repeat(81) + "</h3><p>plain</p>"), []);
  });

  await t.test("a long section's headings and size follow each edit as if read afresh", async () => {
    // each step changes the HTML the step before left, as typing does; the
    // answer must be the one read from the whole HTML
    const failures = await page.evaluate(() => {
      const m = window.__m;
      const afresh = (html) => {
        const seen = new Set();
        const list = [];
        const add = (t) => !seen.has(t) && (seen.add(t), list.push(t));
        for (const el of new DOMParser().parseFromString(html, "text/html").body.children) {
          const t = el.textContent.replace(/\s+/g, " ").trim();
          if (t && t.length <= 80 && (/^H[1-4]$/.test(el.tagName) || m.isChapterHeading(t))) add(t);
        }
        for (const s of m.chapterSpans(m.stripHtmlToText(html))) add(s.title);
        const plain = m.stripHtmlToText(html);
        return JSON.stringify({ heads: list, chars: plain.length, filled: plain.trim() !== "" });
      };
      const now = (html) => JSON.stringify({ heads: m.pageHeadings(html), ...m.sectionTextSize(html) });
      const paras = Array.from({ length: 3000 }, (_, i) => (i % 500 === 7 ? `<h3>Part ${i}</h3>` : `<p>Paragraph ${i} of the long section, with <b>bold</b> words.</p>`));
      // and, read whole at first, blocks of every shape: a chapter line inside a
      // paragraph, a lone line break, bare words before an element, a comment,
      // a list, bare words at the end
      paras[10] = "<p>第一章<br>and its first line</p>";
      paras[11] = "<br>";
      paras[12] = "loose words <p>Chapter 2</p>";
      paras[13] = "<!-- a note --><ul><li>Chapter 3</li><li>an item</li></ul>";
      paras[14] = "<h1>  A   heading </h1>";
      paras.push("the end, bare");
      let html = paras.join("");
      const at = (needle, from = 0) => html.indexOf(needle, from);
      const steps = [
        ["a letter typed in the middle", () => html.replace("Paragraph 1500 of", "Paragraph 1500x of")],
        ["a heading made of a paragraph", () => html.replace("<p>Paragraph 1600 of the long section, with <b>bold</b> words.</p>", "<h3>Results</h3>")],
        ["a chapter line typed", () => html.replace("<p>Paragraph 2000 ", "<p>Chapter 9</p><p>Paragraph 2000 ")],
        ["a line break in a paragraph", () => html.replace("Paragraph 2100 of", "第十回<br>Paragraph 2100 of")],
        ["a paragraph deleted", () => html.replace("<p>Paragraph 1200 of the long section, with <b>bold</b> words.</p>", "")],
        ["a heading's text changed", () => html.replace("<h3>Part 507</h3>", "<h3>Part 507 and more</h3>")],
        ["a letter at the very start", () => "<p>A</p>" + html],
        ["a letter at the very end", () => html.slice(0, -4) + "z</p>"],
        ["the first block gone", () => html.slice(at("</p>") + 4)],
        ["two paragraphs joined", () => html.replace(" words.</p><p>Paragraph 2500", " words.Paragraph 2500").replace(/(Paragraph 2500[^<]*<b>bold<\/b> words\.)<\/p>/, "$1</p>")],
        ["a tag opened that closes much later", () => html.replace("<p>Paragraph 1700 ", "<ul><li><p>Paragraph 1700 ").replace("<p>Paragraph 1800 ", "</li></ul><p>Paragraph 1800 ")],
        ["the same edit taken back", () => html.replace("<ul><li><p>Paragraph 1700 ", "<p>Paragraph 1700 ").replace("</li></ul><p>Paragraph 1800 ", "<p>Paragraph 1800 ")],
        ["a paste of many paragraphs", () => html.replace("<p>Paragraph 900 ", paras.slice(0, 400).join("") + "<p>Paragraph 900 ")],
        ["another section altogether", () => paras.slice(100, 2900).reverse().join("")],
      ];
      const out = [];
      if (now(html) !== afresh(html)) out.push("the first reading");
      for (const [what, step] of steps) {
        const next = step();
        if (next === html) out.push(what + ": the step changed nothing");
        html = next;
        if (now(html) !== afresh(html)) out.push(what + ": " + now(html).slice(0, 300) + " ≠ " + afresh(html).slice(0, 300));
      }
      return out;
    });
    assert.deepEqual(failures, []);
  });
  await page.context().close();
});
