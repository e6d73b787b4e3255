import { test } from "node:test";
import assert from "node:assert/strict";
import { foldForFind, snippetAround, searchableText, docSnippet, titleHolds } from "./find-model.js";

test("case folding keeps every offset; snippets around the first match", () => {
  assert.equal(foldForFind("İSTANBUL Ǆ"), "İstanbul ǆ");
  assert.equal(foldForFind("İ").length, 1);
  const long = "The first part of the text\n\n  then the rain came down on every roof in the valley and went on";
  const cases = [
    ["rain", "rain", "rain"],
    ["It rains", "RAIN", "It rains"],
    [long, "  RAIN ", "… text then the rain came down on every roof in the vall…"],
    ["short text", "snow", null],
    ["anything", "  ", null],
    ["İstanbul", "bul", "İstanbul"],
  ];
  for (const [text, q, want] of cases) assert.equal(snippetAround(text, q), want, q);
});

test("the searchable text of a document, the snippet from the cache, titles matched by folding", () => {
  const plain = (html) => html.replace(/<[^>]+>/g, "");
  const doc = { sections: [{ id: "a", title: "Opening", text: "<p>Grey skies</p>" }, { id: "b", title: "", text: "<p>Then rain</p>" }, { id: "c", title: "Close", text: "" }] };
  assert.equal(searchableText(doc, plain), "Opening\nGrey skies\nThen rain\nClose\n");
  const cache = new Map([
    ["read", { updatedAt: 5, text: "Grey skies\nThen rain" }],
    ["unreadable", { updatedAt: 7, text: null }],
  ]);
  const snippets = [
    ["read", "RAIN", "Grey skies Then rain"],
    ["read", "snow", null],
    ["unreadable", "rain", null],
    ["never-read", "rain", null],
  ];
  for (const [id, q, want] of snippets) assert.equal(docSnippet(cache, id, q), want, id + " " + q);
  const titles = [
    ["Rain Notes", " rain ", true],
    ["İstanbul diary", "istanbul", false],
    ["İstanbul diary", "bul d", true],
    ["Anything", "", false],
    ["", "x", false],
  ];
  for (const [title, q, want] of titles) assert.equal(titleHolds(title, q), want, title + " / " + q);
});
