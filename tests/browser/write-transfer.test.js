// Write mode's converters for import and export, on the page's own HTML
// parser: Markdown, the Word file, the print page, file names and titles, and
// the reduction of a Word converter's HTML. Outputs are compared whole.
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
const sec = (id, title, text) => ({ id, title, hint: "", text });
const doc = (templateId, sections, customTitle = null) => ({ docId: "d", templateId, customTitle, refFiles: [], sections });

test("import and export converters", async (t) => {
  page = await openPage(app.browser, app.url + "/model.html");
  await page.waitForFunction(() => window.__m);
  await call("setLang", "en");

  await t.test("file names, titles and escaping", async () => {
    const slugs = [
      ["Café — Draft 2", "caf-draft-2"],
      ["???", "document"],
      ["!! ??", "-"],
      ["  My Essay  ", "my-essay"],
      ["研究 计划 v2", "研究-计划-v2"],
      ["x".repeat(70), "x".repeat(60)],
      ["", "document"],
    ];
    for (const [title, want] of slugs) assert.equal(await call("slugForFilename", title), want, title);
    const titles = [
      ["Notes.final.TXT", "Notes.final"],
      ["essay.docx", "essay"],
      ["no-extension", "no-extension"],
      ["trailing.", "trailing."],
      ["a.b.", "a.b."],
    ];
    for (const [name, want] of titles) assert.equal(await call("titleFromFilename", name), want, name);
    assert.equal(await call("escapeHtml", `Tom & "Jerry" <b>`), `Tom &amp; "Jerry" &lt;b&gt;`);
  });

  await t.test("plain text becomes paragraphs, single breaks stay inside", async () => {
    const cases = [
      ["Line one\nline two\n\nPara two", "<p>Line one<br>line two</p><p>Para two</p>"],
      ["\n\n   \n\n", ""],
      ["a < b & c\r\n\r\nnext\r\nline", "<p>a &lt; b &amp; c</p><p>next<br>line</p>"],
      ["  one  \n \t \n\n\n two", "<p>one</p><p>two</p>"],
    ];
    for (const [text, want] of cases) assert.equal(await call("plainTextToEditorHtml", text), want, JSON.stringify(text));
  });

  await t.test("Word HTML reduced: headings as H3, paragraphs kept whole, other top-level elements as one paragraph", async () => {
    const cases = [
      ["<h1>Title</h1><h2 id='x'>Part</h2><p>text</p>", "<h3>Title</h3><h3>Part</h3><p>text</p>"],
      [
        '<p>See <a href="http://x.org">the site</a> now<sup><a href="#fn1" id="r1">[1]</a></sup> and H<sub>2</sub>O.</p>',
        "<p>See the site now[1] and H2O.</p>",
      ],
      ["<table><tr><td><p>a</p></td><td> b </td></tr></table><p>after</p>", "<p>a b</p><p>after</p>"],
      ['<p><img src="data:image/png;base64,AA"></p><img src="x" onerror="window.__ran=1">', "<p></p>"],
      ['<p class="c"><strong>b</strong> <em>i</em><br></p><ul><li>x<ol><li>y</li></ol></li></ul>', "<p><strong>b</strong> <em>i</em><br></p><ul><li>x<ol><li>y</li></ol></li></ul>"],
      ["loose text<!-- c --><div>  in a div  </div>", "loose text<p>in a div</p>"],
      ["<p>&lt;script&gt;</p>", "<p>&lt;script&gt;</p>"],
    ];
    for (const [html, want] of cases) assert.equal(await call("normalizeMammothHtmlForEditor", html), want, html);
    await page.waitForTimeout(50);
    assert.equal(await page.evaluate(() => window.__ran), undefined);
  });

  await t.test("section HTML to Markdown", async () => {
    const cases = [
      ["<p>One <strong>bold</strong> and <em>it</em></p><p>Two</p>", "One **bold** and _it_\n\nTwo"],
      ["first line<p>second</p>", "first line\nsecond"],
      ["<h3>Head</h3><p>body  </p>", "### Head\nbody"],
      ["a<br>b", "a\nb"],
      ["<ul><li>one<ol><li>x</li><li>y</li></ol></li><li>two</li></ul>", "- one\n  1. x\n  2. y\n- two"],
      ["<ol><li>a</li><p>skipped</p><li>b</li></ol><p>after</p>", "1. a\n2. b\n\nafter"],
      ["<p>*not* escaped # here</p>", "*not* escaped # here"],
      ["<div>as p</div>tail", "as p\n\ntail"],
      ["", ""],
    ];
    for (const [html, want] of cases) assert.equal(await call("htmlToMarkdown", html), want, html);
  });

  await t.test("whole documents as Markdown", async () => {
    const one = doc("blank", [sec("a", "", "<p>Hello</p><ul><li>x</li></ul>")], "My Page");
    assert.equal(await call("documentToMarkdown", one), "# My Page\n\nHello\n\n- x\n");
    const many = doc("essay", [
      sec("a", "Introduction", "<p>Intro text</p>"),
      sec("b", "Empty", "<p> </p>"),
      sec("c", "", "<p>Untitled part</p>"),
      sec("d", "Lists", "<ul><li>top<ol><li>first</li><li>second</li></ol></li></ul>"),
    ], "Essay");
    assert.equal(
      await call("documentToMarkdown", many),
      "# Essay\n\n## Introduction\n\nIntro text\n\nUntitled part\n\n## Lists\n\n- top\n  1. first\n  2. second\n",
    );
  });

  await t.test("the Word file and the print page, whole; nothing that runs reaches them", async () => {
    const d = doc("essay", [
      sec("a", "Intro & <aims>", '<p onclick="alert(1)">Hi <img src=x onerror="alert(2)"><b style="x">there</b></p>'),
      sec("b", "Empty", ""),
    ], "Café <Draft>");
    const body = '<h1>Café &lt;Draft&gt;</h1>\n<h2>Intro &amp; &lt;aims&gt;</h2>\n<p>Hi <b>there</b></p>\n';
    assert.equal(await call("documentToHtmlBody", d), body);
    assert.equal(
      await call("documentToWordText", d),
      "\uFEFF" +
        '<html xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:w="urn:schemas-microsoft-com:office:word" xmlns="http://www.w3.org/TR/REC-html40">\n' +
        "<head>\n" +
        '<meta charset="utf-8">\n' +
        "<!--[if gte mso 9]><xml><w:WordDocument><w:View>Print</w:View><w:DoNotOptimizeForBrowser/></w:WordDocument></xml><![endif]-->\n" +
        "<style>\n" +
        "body { font-family: Calibri, Arial, sans-serif; font-size: 12pt; line-height: 1.5; }\n" +
        "h1 { font-size: 20pt; margin: 0 0 4pt 0; }\n" +
        "h2 { font-size: 14pt; margin: 18pt 0 4pt 0; }\n" +
        "p { margin: 0 0 10pt 0; }\n" +
        "</style>\n" +
        "<title>Café &lt;Draft&gt;</title>\n" +
        "</head>\n<body>\n" +
        body +
        "</body>\n</html>\n",
    );
    const print = await call("documentToPrintPage", d);
    assert.equal(
      print,
      "<!DOCTYPE html>\n<html>\n<head>\n" +
        '<meta charset="utf-8">\n' +
        "<title>Café &lt;Draft&gt;</title>\n" +
        "<style>\n" +
        "@media print { @page { margin: 2.5cm; } }\n" +
        'body { font-family: Georgia, "Times New Roman", serif; font-size: 12pt; line-height: 1.6; color: #1a1a1a; max-width: 720px; margin: 40px auto; padding: 0 20px; }\n' +
        "h1 { font-size: 22pt; margin: 0 0 6pt 0; font-family: Arial, sans-serif; }\n" +
        "h2 { font-size: 14pt; margin: 22pt 0 6pt 0; font-family: Arial, sans-serif; text-transform: uppercase; letter-spacing: 0.03em; color: #555; }\n" +
        "p { margin: 0 0 12pt 0; }\n" +
        "</style>\n</head>\n<body>\n" +
        body +
        '<script>window.addEventListener("load", function () { window.print(); });</script>\n' +
        "</body>\n</html>\n",
    );
    const one = doc("blank", [sec("a", "Ignored", "<p>x</p>")], null);
    assert.equal(await call("documentToHtmlBody", one), "<h1>x</h1>\n<p>x</p>\n");
  });
});

test("finding in section boxes: across formatting, never across boxes, no overlaps, offsets kept by case folding", async (t) => {
  const found = (query, htmls) =>
    page.evaluate(
      ([q, hs]) => {
        const boxes = hs.map((h) => {
          const d = document.createElement("div");
          d.innerHTML = h;
          document.body.appendChild(d);
          return d;
        });
        const out = window.__m.collectFindRanges(q, boxes).map((r) => [boxes.indexOf(r.startContainer.parentElement.closest("body > div")), r.toString()]);
        boxes.forEach((b) => b.remove());
        return out;
      },
      [query, htmls],
    );
  const cases = [
    ["word", ["a <b>wo</b>rd here"], [[0, "word"]]],
    ["WORD", ["Word and wORD"], [[0, "Word"], [0, "wORD"]]],
    ["aa", ["aaaa a"], [[0, "aa"], [0, "aa"]]],
    ["ab", ["xa", "bx"], []],
    ["bul", ["İstanbul"], [[0, "bul"]]],
    ["i̇s", ["İstanbul"], []],
    ["x", ["x", "<p>y</p><p>x</p>"], [[0, "x"], [1, "x"]]],
    ["", ["anything"], []],
    ["  ", ["a  b"], [[0, "  "]]],
  ];
  for (const [q, htmls, want] of cases) assert.deepEqual(await found(q, htmls), want, q + " in " + htmls.join(" | "));
  assert.equal(await call("foldForFind", "İSTANBUL Ǆ"), "İstanbul ǆ");
});
