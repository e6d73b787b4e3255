import { test } from "node:test";
import assert from "node:assert/strict";
import { cleanWebClutter } from "./clutter.js";

const clean = (t) => cleanWebClutter(t).text;

test("navigation, printed pages' address lines and footer menus go; the text and editorial marks stay", () => {
  const cases = [
    ["[Home] [Databases] [WorldLII] [Search] [Feedback]", ""], // a link bar
    ["[Home] | [Help] · [Context]", ""],
    ["The appeal is dismissed. [Back to Top]", "The appeal is dismissed."],
    ["[...]", "[...]"], // always only punctuation: kept
    ["See the order [1] and the ruling [2].", "See the order [1] and the ruling [2]."],
    ["Courts » Court of Appeal » 2021 » Cite as: [2021] CA 17", "Cite as: [2021] CA 17"],
    ["Home >> Cases >> 2021", ""],
    // An address after its label is what an entry or a table says (a browser's own address line is furniture, told by its place).
    ["The full text is online. URL: https://courts.example.org/ca/17.html", "The full text is online. URL: https://courts.example.org/ca/17.html"],
    ["Permalink: www.example.org/x and more", "Permalink: www.example.org/x and more"],
    ["[3] L. Fairweather. Kestrel Bay. Coastal History Press, 2011. URL: https://archive.example.org/~fairweather/kestrel-bay.pdf.",
      "[3] L. Fairweather. Kestrel Bay. Coastal History Press, 2011. URL: https://archive.example.org/~fairweather/kestrel-bay.pdf."],
    ["Vendor URL: https://gauges.example.org/reader/", "Vendor URL: https://gauges.example.org/reader/"],
    ["www.example.org", "www.example.org"], // an address alone on its line is part of the text
    ["https://a.example.org/x | https://b.example.org/y 1/3", ""], // an address line of a printed page
    // An address inside a sentence is what the sentence says.
    ["Choose one of the Debian mirror sites (https://www.debian.org/mirror/list).", "Choose one of the Debian mirror sites (https://www.debian.org/mirror/list)."],
    ["Let's get started by following www.example.org/start and its steps.", "Let's get started by following www.example.org/start and its steps."],
    ["The end. Copyright Policy | Disclaimers | Privacy Policy | Feedback | Contact Us", "The end."],
    ["The text ends here. | Copyright | Privacy | Help | About", "The text ends here."],
    ["Apples | Pears | Plums | Cherries", "Apples | Pears | Plums | Cherries"], // no footer words
    ["[Download PDF version of this report (2021) 3 LR 4]", ""], // a purchase link holding a citation
    ["An omission ... marked    with dots", "An omission ... marked with dots"],
    ["[unclosed [Home] text", "[unclosed text"],
    // Addresses in capitals, and the marks that alone let a paragraph be looked at.
    ["HTTPS://COURTS.EXAMPLE.ORG/CA/17", "HTTPS://COURTS.EXAMPLE.ORG/CA/17"],
    ["See WWW.EXAMPLE.ORG", "See WWW.EXAMPLE.ORG"],
    ["WWW.EXAMPLE.ORG 2/3", ""],
    ["Http://a.example.org/x 1/3", ""],
    ["Tabbed\there  too", "Tabbed\there too"],
    ["a > b >> c", "a > b >> c"],
    // Brackets without words are no links: a matrix's column heads in a listing, citation numbers.
    ["[,1] [,2] [,3] [,4] [,5]", "[,1] [,2] [,3] [,4] [,5]"],
    ["[1], [2]", "[1], [2]"],
    // A long text that holds the sign in passing is no trail (a manual's contents run on for pages).
    ["Part II. Common Template Reference Common » Base Template Reference is.component is.section section.level Common » Table Template Reference", "Part II. Common Template Reference Common » Base Template Reference is.component is.section section.level Common » Table Template Reference"],
  ];
  for (const [input, want] of cases) assert.equal(clean(input), want, input);
});

test("paragraphs are cleaned one by one and counted when dropped or changed", () => {
  const r = cleanWebClutter("[Home] [Search]\n\nFirst paragraph.\n\nSecond  paragraph.\n\n[Print]");
  assert.equal(r.text, "First paragraph.\n\nSecond paragraph.");
  assert.equal(r.removed, 3);
  assert.deepEqual(cleanWebClutter(""), { text: "", removed: 0 });
});
