import { test } from "node:test";
import assert from "node:assert/strict";
import { joinLine } from "./addresses.js";
import { pdfLinesToArticle } from "./index.js";
import { page, body } from "../../../tests/support/import/made-lines.js";

test("a line that ends inside a web address goes on with the next without a space; one beside Chinese is set off", () => {
  const cases = [
    ["read at http://", "www.example.org/coast/ and", "read at http://www.example.org/coast/ and"], // broken after the scheme
    ["see www.", "example.org/guide", "see www.example.org/guide"],
    ["at https://gauges.example.", "org/list.html for", "at https://gauges.example.org/list.html for"], // after a dot
    ["via https:", "//db.example.org/", "via https://db.example.org/"],
    ["登记簿也可在https://example.org/zh/registers", "查阅。", "登记簿也可在https://example.org/zh/registers 查阅。"],
    ["见 https://example.org/zh/", "查阅。", "见 https://example.org/zh/ 查阅。"],
    ["各港口的登记簿也可在", "https://example.org/zh/registers 查阅。", "各港口的登记簿也可在 https://example.org/zh/registers 查阅。"], // and after Chinese
    ["詳しくは", "www.example.jp/guide を参照", "詳しくは www.example.jp/guide を参照"],
    ["登记簿见（", "https://example.org/zh/）", "登记簿见（https://example.org/zh/）"], // an opening bracket takes no space
    ["the end of a sentence.", "Next one", "the end of a sentence. Next one"], // no address: the shared rule
    ["电子证据", "的审查", "电子证据的审查"],
    ["read at http://", "Www", "read at http:// Www"], // a capital opens no address's rest
    // unless the address plainly goes on: after a hyphen or an underscore, or with a word of an address's own
    ["at https://wiki.example.org/w/Building-on-", "Linux-(Debian) with", "at https://wiki.example.org/w/Building-on-Linux-(Debian) with"],
    ["at https://files.example.org/Icon_", "Library beside", "at https://files.example.org/Icon_Library beside"],
    ["at https://example.org/", "Project/scans.html for", "at https://example.org/Project/scans.html for"],
    ["see https://example.org/guide.", "The next one", "see https://example.org/guide. The next one"], // a full stop may end a sentence
    ["is it https://example.org/?", "Yes/no.", "is it https://example.org/? Yes/no."],
  ];
  for (const [text, next, want] of cases) assert.equal(joinLine(text, next), want, `${text} + ${next}`);
});

test("an address broken at a page break or in a note is read whole", () => {
  const opening = "The older registers were photographed in the spring and can be seen at https://archive.example.org/";
  const p1 = page([...body(5, "one"), opening, ["1 The copies are kept at https://archive.example.org/registers/", { drop: 22, h: 9 }], ["greyhaven/copies.html by the county.", { h: 9, drop: 11 }]]);
  const p2 = page(["registers/greyhaven-1950/index.html with the rest of the county’s papers.", ...body(4, "two")]);
  // The page's first line after a full stop inside an address goes on with it too.
  const dotted = page([...body(5, "three"), "and the gauges are listed at https://gauges.example."]);
  const p4 = page(["org/northern/list.html for anyone who wants them.", ...body(4, "four")]);
  const a = pdfLinesToArticle([p1, p2, dotted, p4]);
  const text = a.paras.join("\n");
  assert.ok(text.includes("seen at https://archive.example.org/registers/greyhaven-1950/index.html with"), text);
  assert.ok(text.includes("listed at https://gauges.example.org/northern/list.html for"), text);
  assert.ok(a.paras.some((p, i) => a.styles[i] === "note" && p.includes("https://archive.example.org/registers/greyhaven/copies.html")), text);
});
