import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { htmlToText, htmlNestingDepth, MAX_HTML_DEPTH } from "./html.js";

// Node has no HTML parser: a stand-in that records what it was handed and
// gives the text between tags with the five entities decoded.
const handed = [];
before(() => {
  globalThis.DOMParser = class {
    parseFromString(html) {
      handed.push(html);
      const text = html
        .replace(/<[^<>]*>/g, "")
        .replace(/&lt;/g, "<")
        .replace(/&gt;/g, ">")
        .replace(/&amp;/g, "&");
      return { body: { textContent: text } };
    }
  };
});
after(() => delete globalThis.DOMParser);

test("nesting is counted without parsing: void elements and those with optional end tags add nothing", () => {
  const cases = [
    ["<p>a<p>b<p>c", 0],
    ["<div><div><b>x</b></div></div>", 3],
    ["<ul><li>a<li>b</ul><br><img src=x><hr/>", 1],
    ["<div>".repeat(1000), 1000],
    ['<a title="1 > 0">x</a>', 1],
    ["<b>".repeat(400) + "</b>".repeat(400) + "<i>".repeat(3), 400],
  ];
  for (const [html, depth] of cases) assert.equal(htmlNestingDepth(html), depth, html.slice(0, 40));
  assert.equal(htmlNestingDepth("<div>".repeat(100000), 10), 11, "stops counting past the limit");
});

test("pathological nesting is flattened before the parser sees it, keeping the text and its breaks", () => {
  handed.length = 0;
  const deep = "<html><body>" + "<div><b>".repeat(140000) + "deep &amp; down" + "</b></div>".repeat(20) + "<p>after</p> 1 < 2</body></html>";
  const text = htmlToText(deep);
  assert.equal(handed.length, 1);
  assert.doesNotMatch(handed[0], /<[a-z/]/i, "no tag reaches the parser");
  assert.equal(text, "deep & down\n\nafter\n\n 1 < 2");
  // A page of ordinary depth is parsed as it is.
  handed.length = 0;
  const page = "<div>" + "<section><p>x</p></section>".repeat(50) + "</div>";
  htmlToText(page);
  assert.match(handed[0], /<section>/);
  assert.ok(htmlNestingDepth(page) <= MAX_HTML_DEPTH);
});

test("scripts and styles go with their content; openings that never close cost one pass", () => {
  assert.equal(htmlToText("<p>a</p><script>var x = '<p>no</p>';</script><STYLE>p{}</STYLE><p>b</p>"), "a\n\nb");
  const unclosed = "<p>text</p>" + "<script".repeat(300000);
  const out = htmlToText(unclosed);
  assert.ok(out.startsWith("text"));
  // A closed script after an unclosed style is still removed.
  assert.equal(htmlToText("<style>a{}<p>x</p><script>bad()</script><p>y</p>"), "a{}x\n\ny");
});
