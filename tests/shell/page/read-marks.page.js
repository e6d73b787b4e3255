// The reading view inside the real desktop program (the test build shows this
// as read-marks.html), with the fonts the program installs: a reading whose
// English paragraphs hold ’ ‘ “ ”, a Chinese paragraph with its own “ ” and a
// Korean one long enough to wrap. The page measures each mark as drawn (its
// width against the font size) and the Korean words the lines break inside,
// and asks for a picture of the view in English and in Chinese, by day and
// by night.
import { e } from "../../../web/foundation/react.js";
import { RootApp, switchLang } from "../../../web/app/root.js";
import { beforeFirstRender } from "../../../web/app/start.js";
import { setThemeOverride } from "../../../web/foundation/theme.js";
import { writeReading, storeIndexEntry } from "../../../web/read/session/records.js";
import { pageRun, waitFor, painted, asReturningWriter, drawn, errorText } from "./page-kit.js";

const PARAS = [
  "Nettle’s manual — the program’s guide",
  "Don’t read the ‘short’ version; the “long” one is the program’s real manual, and it’s worth the time it takes.",
  "法院认为“禁反言原则适用”于本租约，房东的‘承诺’很清楚。",
  "대법원은 이 사건 임대차 계약에 금반언의 원칙이 적용된다고 판단하였다. 임대인은 계약을 갱신하겠다는 약속을 분명히 하였고, 임차인은 그 약속을 믿고 상당한 비용을 들여 건물을 수리하였다. " +
    "원심은 이러한 사정을 충분히 살피지 아니한 채 임대인의 청구를 받아들였으므로, 원심 판결에는 신의성실의 원칙에 관한 법리를 오해하여 판결에 영향을 미친 잘못이 있다. 그러므로 원심 판결을 파기하고 사건을 원심 법원에 환송하기로 한다.",
];

const para = (i) => document.querySelector(`.rd-para[data-para-index="${i}"]`);

// The width of the first `mark` in paragraph i against its font size.
function markWidth(i, mark) {
  const el = para(i);
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const at = n.data.indexOf(mark);
    if (at < 0) continue;
    const range = document.createRange();
    range.setStart(n, at);
    range.setEnd(n, at + 1);
    return Math.round((range.getBoundingClientRect().width / parseFloat(getComputedStyle(el).fontSize)) * 100) / 100;
  }
  return null;
}

// The words of paragraph i (split at its spaces) that the lines break inside, and how many lines it takes.
function brokenWords(i) {
  const walker = document.createTreeWalker(para(i), NodeFilter.SHOW_TEXT);
  const broken = [];
  const lines = new Set();
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    for (const m of n.data.matchAll(/\S+/g)) {
      const range = document.createRange();
      range.setStart(n, m.index);
      range.setEnd(n, m.index + m[0].length);
      const tops = new Set([...range.getClientRects()].filter((r) => r.width > 1).map((r) => Math.round(r.top)));
      for (const t of tops) lines.add(t);
      if (tops.size > 1) broken.push(m[0]);
    }
  }
  return { broken, lines: lines.size };
}

async function main() {
  const { post } = await pageRun();
  const report = {};
  try {
    asReturningWriter({ "pm:app-mode": "read", "pm:autonomy": "off" });
    await beforeFirstRender();
    await writeReading({ id: "marks", paras: PARAS, paraStyles: ["h1", "", "", ""], customTitle: "Nettle’s manual", annotations: [], createdAt: 1000, updatedAt: 1000 });
    await storeIndexEntry({ id: "marks", title: "Nettle’s manual", updatedAt: 1000 });
    drawn(e(RootApp));
    (await waitFor("the library button", () => document.querySelector(".rd-library-btn"))).click();
    (await waitFor("the reading in the library", () => document.querySelector('.rd-library-row[data-id="marks"] .rd-library-open'))).click();
    await waitFor("the Korean paragraph", () => para(3));
    await document.fonts.ready;
    await painted();
    report.widths = {};
    for (const [i, mark] of [[0, "’"], [1, "’"], [1, "‘"], [1, "“"], [1, "”"], [2, "“"], [2, "”"], [2, "‘"], [2, "’"]]) report.widths[`${i} ${mark}`] = markWidth(i, mark);
    report.korean = brokenWords(3);
    report.langs = [0, 1, 2, 3].map((i) => para(i).lang);
    for (const [lang, theme] of [["en", "light"], ["zh", "dark"]]) {
      switchLang(lang);
      setThemeOverride(theme, true);
      await waitFor("the view in " + lang, () => (document.querySelector(".rd-new-article") || {}).textContent === (lang === "zh" ? "新文章" : "New article"));
      await painted();
      await post("/shot", { name: `shell-read-marks-${lang}-${theme}` });
    }
  } catch (err) {
    report.error = errorText(err);
  }
  await post("/report", report);
}

main();
