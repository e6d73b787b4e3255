import { test } from "node:test";
import assert from "node:assert/strict";
import { pptxToText } from "./pptx.js";
import { fixtureFile, fixtureBytes } from "../../../tests/support/import/fixtures.js";
import { makeZip } from "../../../tests/support/import/make-zip.js";
import { setLang } from "../../foundation/lang.js";

test("slides are read in show order and keep their place numbers, empty slides leaving gaps", async () => {
  assert.equal(
    await pptxToText(fixtureFile("slides.pptx")),
    "Slide 1\nReading the Record\nMira Castell\nSpring seminar\n\n" +
      "Slide 3\nThree kinds of reliance\nQuotation\nParaphrase\nSilent reliance & its risks\n\n" +
      "Slide 4\nWhat we found\nDetailed reasons are reversed less often\nThe effect is narrow",
  );
  // The same file after its slides were dragged into reverse order.
  const reordered = await pptxToText(fixtureFile("slides-reordered.pptx"));
  assert.match(reordered, /^Slide 1\nWhat we found\n[\s\S]*\n\nSlide 2\nThree kinds of reliance\n[\s\S]*\n\nSlide 4\nReading the Record\n/);
  setLang("zh");
  try {
    assert.match(await pptxToText(fixtureFile("slides.pptx")), /^第 1 页\nReading the Record/);
  } finally {
    setLang("en");
  }
});

test("without a slide list the slide parts go by their number", async () => {
  const slide = (t) => `<p:sld><p:txBody><a:p><a:r><a:t>${t}</a:t></a:r><a:r><a:t xml:space="preserve"> &amp; more</a:t></a:r></a:p><a:p/></p:txBody></p:sld>`;
  const zip = makeZip([
    { name: "ppt/slides/slide10.xml", data: slide("Tenth") },
    { name: "ppt/slides/slide9.xml", data: slide("Ninth") },
    { name: "ppt/slides/slide1.xml", data: slide("First") },
  ]);
  assert.equal(await pptxToText(new File([zip], "x.pptx")), "Slide 1\nFirst & more\n\nSlide 2\nNinth & more\n\nSlide 3\nTenth & more");
});

test("a damaged presentation is refused as damaged", async () => {
  const real = fixtureBytes("slides.pptx");
  await assert.rejects(pptxToText(new File([real.slice(0, 2000)], "cut.pptx")), { message: "the file is damaged." });
});

test("without raw-deflate decompression PowerPoint files are refused", async () => {
  const saved = globalThis.DecompressionStream;
  globalThis.DecompressionStream = class {
    constructor(format) {
      if (format === "deflate-raw") throw new TypeError("Unsupported compression format");
    }
  };
  try {
    await assert.rejects(pptxToText(fixtureFile("slides.pptx")), {
      message: "this computer’s system is too old to read PowerPoint files here.",
    });
  } finally {
    globalThis.DecompressionStream = saved;
  }
});
