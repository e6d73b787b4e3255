// The quote marks of Latin text, in every font stack the page's style sheets
// name, on a machine with only the fonts the program installs (DejaVu and the
// CJK faces): drawn at a Latin width in either interface language, so "don’t"
// never reads "don’ t"; and at the CJK width in a Chinese paragraph of Read,
// where that is the convention.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, openPage } from "../support/browser.js";
import { installedFontsEnv } from "../support/installed-fonts.js";
import { openRead, storedReadings, reading } from "./read-harness.js";

const app = appUnderTest({ env: installedFontsEnv() });

const MARKS = ["‘", "’", "“", "”"];

// Every font-family the page's style sheets declare (custom properties that
// hold one too), with where it was found.
const stacksOf = (page) =>
  page.evaluate(() => {
    const found = new Map();
    const visit = (rules) => {
      for (const rule of rules) {
        if (rule.cssRules && !rule.style) visit(rule.cssRules);
        if (!rule.style || rule instanceof CSSFontFaceRule) continue;
        const family = rule.style.getPropertyValue("font-family").trim();
        if (family && !/^(inherit|initial|unset)$/.test(family)) found.set(family, found.get(family) || rule.selectorText);
        for (const name of rule.style) {
          if (name.startsWith("--") && /font|serif|sans|mono/.test(name)) {
            const value = rule.style.getPropertyValue(name).trim();
            if (value) found.set(`var(${name})`, found.get(`var(${name})`) || rule.selectorText + " " + name);
          }
        }
      }
    };
    for (const sheet of document.styleSheets) visit(sheet.cssRules);
    return [...found.entries()];
  });

// The width of each mark against the em, as drawn between two Latin letters
// ("don’t"), in a span set in `family` (inside an element of `lang` when
// given, else in the page's own language).
const widths = (page, family, lang) =>
  page.evaluate(
    async ({ family, lang, marks }) => {
      const box = document.createElement("div");
      if (lang) box.lang = lang;
      box.style.cssText = "position:absolute;left:0;top:0;font-size:100px;white-space:pre;";
      document.body.append(box);
      const wide = (text) => {
        const span = document.createElement("span");
        span.style.fontFamily = family;
        span.textContent = text;
        box.append(span);
        return span;
      };
      const bare = wide("nt");
      const spans = marks.map((mark) => [mark, wide("n" + mark + "t")]);
      await document.fonts.ready;
      const out = {};
      for (const [mark, span] of spans) out[mark] = (span.getBoundingClientRect().width - bare.getBoundingClientRect().width) / 100;
      box.remove();
      return out;
    },
    { family, lang, marks: MARKS },
  );

const LATIN = 0.7; // a Latin quote mark is well under this share of the em (0.6 in a monospaced face)
const FULL = 0.95; // a CJK one is a whole em

for (const lang of ["en", "zh"]) {
  test(`every font stack draws ‘ ’ “ ” of Latin text at a Latin width: ${lang} interface`, async () => {
    const page = await openPage(app.browser, app.url + "/", {
      localStorage: { "pm:ui-lang": lang, "pm:seen-version": "0.4.1" },
      sessionStorage: { "pm:welcome-seen": "1" },
      locale: lang === "zh" ? "zh-CN" : "en-US",
    });
    await page.waitForSelector(".mode-switch");
    const stacks = await stacksOf(page);
    assert.ok(stacks.length >= 5, "the stacks were found: " + JSON.stringify(stacks));
    const wrong = [];
    for (const [family, where] of stacks) {
      // a stack for Chinese or Japanese text only: the full width there
      const cjk = /\[lang="(zh|ja)"\]/.exec(where || "");
      const got = await widths(page, family, cjk ? cjk[1] : null);
      for (const [mark, w] of Object.entries(got)) {
        if (cjk ? w < FULL : !(w < LATIN)) wrong.push(`${where} (${family}): ${mark} is ${w.toFixed(2)} em`);
      }
    }
    assert.deepEqual(wrong, []);
    assert.ok(stacks.some(([, where]) => /lang="zh"/.test(where)), "the stacks of Chinese text were measured too");
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  });
}

// Where in a paragraph's text `mark` first stands (after `from`), as drawn: its width against the font size.
const markWidth = (page, index, mark, from = 0) =>
  page.evaluate(
    ({ index, mark, from }) => {
      const el = document.querySelector(`.rd-para[data-para-index="${index}"]`);
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      let seen = 0;
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const at = n.data.indexOf(mark, Math.max(0, from - seen));
        if (at >= 0) {
          const range = document.createRange();
          range.setStart(n, at);
          range.setEnd(n, at + mark.length);
          return range.getBoundingClientRect().width / parseFloat(getComputedStyle(el).fontSize);
        }
        seen += n.data.length;
      }
      return null;
    },
    { index, mark, from },
  );

// The words of a paragraph (split at its spaces) that the lines break inside.
const brokenWords = (page, index) =>
  page.evaluate((index) => {
    const el = document.querySelector(`.rd-para[data-para-index="${index}"]`);
    const node = el.firstChild.nodeType === Node.TEXT_NODE ? el.firstChild : el.querySelector("span").firstChild;
    const broken = [];
    let lines = new Set();
    for (const m of node.data.matchAll(/\S+/g)) {
      const range = document.createRange();
      range.setStart(node, m.index);
      range.setEnd(node, m.index + m[0].length);
      const tops = new Set([...range.getClientRects()].filter((r) => r.width > 1).map((r) => Math.round(r.top)));
      for (const t of tops) lines.add(t);
      if (tops.size > 1) broken.push(m[0]);
    }
    return { broken, lines: lines.size };
  }, index);

const KOREAN =
  "대법원은 이 사건 임대차 계약에 금반언의 원칙이 적용된다고 판단하였다. 임대인은 계약을 갱신하겠다는 약속을 분명히 하였고, 임차인은 그 약속을 믿고 상당한 비용을 들여 건물을 수리하였다. " +
  "원심은 이러한 사정을 충분히 살피지 아니한 채 임대인의 청구를 받아들였으므로, 원심 판결에는 신의성실의 원칙에 관한 법리를 오해하여 판결에 영향을 미친 잘못이 있다. 그러므로 원심 판결을 파기하고 사건을 원심 법원에 환송하기로 한다.";

for (const lang of ["en", "zh"]) {
  test(`Read: ’ of an English paragraph at a Latin width, “ ” of a Chinese one at full width, Korean wrapped at its spaces: ${lang} interface`, async () => {
    const paras = [
      "Nettle’s manual — the program’s guide",
      "Don’t read the ‘short’ version; the “long” one is the program’s real manual.",
      "法院认为“禁反言原则适用”于本租约，房东的‘承诺’很清楚。",
      KOREAN,
    ];
    const page = await openRead(app, storedReadings([reading("marks", paras, { paraStyles: ["h1", "", "", ""] })], { extra: { "pm:ui-lang": lang } }));
    await page.click(".rd-library-btn");
    await page.click('.rd-library-row[data-id="marks"] .rd-library-open');
    await page.waitForSelector('.rd-para[data-para-index="3"]');
    await page.evaluate(() => document.fonts.ready);
    const got = {};
    for (const [i, mark] of [[0, "’"], [1, "’"], [1, "‘"], [1, "“"], [1, "”"], [2, "“"], [2, "”"], [2, "‘"], [2, "’"]]) got[`${i} ${mark}`] = await markWidth(page, i, mark);
    const wrong = Object.entries(got).filter(([k, w]) => (k.startsWith("2 ") ? !(w >= FULL) : !(w < LATIN)));
    assert.deepEqual(wrong, [], JSON.stringify(got));
    const korean = await brokenWords(page, 3);
    assert.ok(korean.lines >= 3, `the Korean paragraph runs over several lines (${korean.lines})`);
    assert.deepEqual(korean.broken, [], "no Korean word is broken between lines");
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  });
}
