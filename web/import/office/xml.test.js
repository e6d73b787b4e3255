import { test } from "node:test";
import assert from "node:assert/strict";
import { parseXml } from "./xml.js";

const W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

test("elements, namespaces, attributes and text as an Office part writes them", () => {
  const root = parseXml(
    `<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<!-- made by hand -->` +
      `<w:document xmlns:w="${W}" xmlns:r="urn:rels"><w:body>` +
      `<w:p w:rsidR="00A1"><w:pPr><w:pStyle w:val='Heading&#49;'/></w:pPr>` +
      `<w:r><w:t xml:space="preserve"> a &amp; b &lt;c&gt; &#x4E2D;&#25991; </w:t><w:t><![CDATA[<raw> & more]]></w:t></w:r></w:p>` +
      `<x:other xmlns:x="urn:other" x:val="theirs" w:val="ours" plain="p"/>` +
      `<inner xmlns="urn:default"><deep/></inner>` +
      `</w:body></w:document>\n`,
  );
  assert.equal(root.local, "document");
  assert.equal(root.ns, W);
  const [body] = root.kids;
  const [p, other, inner] = body.kids;
  assert.equal(p.kids[0].kids[0].attr(W, "val"), "Heading1");
  assert.equal(p.attr(W, "rsidR"), "00A1");
  assert.equal(p.attr(W, "missing"), null);
  const [t1, t2] = p.kids[1].kids;
  assert.equal(t1.text, " a & b <c> 中文 ");
  assert.equal(t2.text, "<raw> & more");
  assert.equal(other.ns, "urn:other");
  assert.equal(other.attr("urn:other", "val"), "theirs");
  assert.equal(other.attr(W, "val"), "ours");
  assert.equal(other.attr("", "plain"), "p");
  assert.equal(inner.ns, "urn:default");
  assert.equal(inner.kids[0].ns, "urn:default");
});

test("what is not well-formed XML is refused, and so is a document type", () => {
  const bad = {
    "mismatched end tag": "<a><b></a></b>",
    "unclosed element": "<a><b></b>",
    "no root": "<!-- nothing -->",
    "two roots": "<a/><b/>",
    "text outside the root": "<a/>text",
    "stray markup": "<a><</a>",
    "unknown entity": "<a>&nbsp;</a>",
    "bare ampersand": "<a>fish & chips</a>",
    "ampersand in an attribute": '<a b="x & y"/>',
    "undeclared prefix": "<w:a/>",
    "document type with an entity": '<!DOCTYPE a [<!ENTITY e "boom">]><a>&e;</a>',
    "unquoted attribute": "<a b=c/>",
  };
  for (const [what, text] of Object.entries(bad)) assert.equal(parseXml(text), null, what);
  assert.ok(parseXml("<a>x</a >"));
  assert.equal(parseXml("<a>&#x110000;</a>").text, "&#x110000;");
});
