// A seeded knowledge base of real-looking English and Chinese legal text:
// files and readings (with translations and notes), made the same way for a
// given seed. Used by the ranking tests and the knowledge-base benchmarks.
import { mkdirSync, writeFileSync, copyFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

/** A small fast seeded random source: () → [0, 1). */
export function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const EN = (
  "court appeal judgment contract breach damages liability negligence duty care plaintiff defendant claimant respondent " +
  "statute section provision interpretation construction meaning intention parties agreement term clause condition warranty " +
  "remedy injunction specific performance restitution unjust enrichment tort nuisance trespass property lease landlord tenant " +
  "company director shareholder fiduciary trust trustee beneficiary estate equity estoppel promise consideration offer acceptance " +
  "evidence witness testimony burden proof standard reasonable doubt balance probabilities precedent ratio obiter dicta holding " +
  "employment dismissal discrimination wages pension insurance policy premium indemnity subrogation carrier cargo shipment " +
  "arbitration tribunal award jurisdiction forum convention treaty sovereign immunity constitution rights freedom expression privacy " +
  "data protection consent processing controller subcontract subcontractor lawyer lawyers counsel solicitor barrister professor student " +
  "lecture slides seminar reading week notes summary chapter article paper analysis argument objection reply conclusion 2019 2021 1998 " +
  "the of and to in a is that for on with as by was be it this which or from are"
).split(" ");

const ZH = (
  "合同 解释 违约 责任 损害 赔偿 法院 判决 上诉 原告 被告 当事人 条款 约定 履行 解除 侵权 过错 因果 关系 证据 证明 " +
  "标准 法律 规定 适用 公司 董事 股东 信义 义务 信托 受益人 财产 租赁 出租人 承租人 劳动 解雇 歧视 工资 保险 " +
  "仲裁 裁决 管辖 宪法 权利 自由 隐私 数据 保护 同意 处理 课程 讲义 论文 分析 论证 结论 法官 认为 本案 争议 焦点 " +
  "的 了 是 在 和 对 就 也 与 及 其"
).split(" ");

// The long tail of real text: names, places and rare terms, made from syllables.
const SYL = "ar bel cor dan el fen gar hal in jor kel lan mor nes or pel quin ros sal tor ul ven wil yor zan".split(" ");
const HAN = "甲乙丙丁戊己庚辛壬癸张王李赵刘陈杨黄周吴徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董潘袁蔡蒋余于杜叶程魏苏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤";
const tail = (seed, n, make) => {
  const rand = seededRandom(seed);
  return Array.from({ length: n }, () => make(rand));
};
const RARE_EN = tail(3, 4000, (r) => Array.from({ length: 2 + Math.floor(r() * 2) }, () => SYL[Math.floor(r() * SYL.length)]).join(""));
const RARE_ZH = tail(5, 3000, (r) => HAN[Math.floor(r() * HAN.length)] + HAN[Math.floor(r() * HAN.length)]);

function sentence(rand, zh) {
  const n = 6 + Math.floor(rand() * 14);
  const words = [];
  for (let i = 0; i < n; i++) {
    // a skewed pick, so some words are common and many are rare, as in real text
    const list = rand() < 0.3 ? (zh ? RARE_ZH : RARE_EN) : zh ? ZH : EN;
    words.push(list[Math.floor(list.length * rand() ** 1.6)]);
  }
  if (zh) return words.join("") + "。";
  const s = words.join(" ");
  return s[0].toUpperCase() + s.slice(1) + ".";
}

function paragraph(rand, zh) {
  const n = 2 + Math.floor(rand() * 5);
  const out = [];
  for (let i = 0; i < n; i++) out.push(sentence(rand, zh && rand() < 0.95));
  return out.join(zh ? "" : " ");
}

/**
 * `docs` documents holding `paras` paragraphs in all (as `KbDoc`s, without
 * their rank indexes), about a third of them Chinese; every fifth a reading
 * with a few notes and, now and then, translated paragraphs.
 */
export function makeCorpus({ seed = 7, docs = 100, paras = 10000 } = {}) {
  const rand = seededRandom(seed);
  const out = [];
  const per = Math.max(1, Math.round(paras / docs));
  let left = paras;
  for (let d = 0; d < docs && left > 0; d++) {
    const count = d === docs - 1 ? left : Math.min(left, Math.max(1, Math.round(per * (0.5 + rand()))));
    left -= count;
    const zh = rand() < 0.33;
    const reading = d % 5 === 4;
    const list = [];
    for (let i = 0; i < count; i++) list.push(paragraph(rand, zh));
    const doc = {
      id: (reading ? "r" : "f") + d,
      kind: reading ? "read" : "file",
      title: (zh ? "案例 " : "Case ") + d + (reading ? "" : zh ? ".docx" : ".pdf"),
      folder: reading ? "" : "course/" + (d % 3),
      paras: list,
    };
    if (reading) {
      doc.annotations = [];
      for (let k = 0; k < Math.min(count, 3); k++) {
        const at = Math.floor(rand() * count);
        doc.annotations.push({ paraIndex: at, note: sentence(rand, !zh), quote: list[at].slice(0, 20) });
      }
      doc.translation = { paras: {} };
      for (let k = 0; k < Math.min(count, 4); k++) doc.translation.paras[Math.floor(rand() * count)] = [sentence(rand, !zh), sentence(rand, !zh)];
    }
    out.push(doc);
  }
  return out;
}

/** Queries of the kinds people ask: words, phrases, Chinese terms, mixed. */
export const QUERIES = [
  ["contract interpretation"],
  ["breach", "damages", "remedy"],
  ["contract law"],
  ["合同解释"],
  ["违约责任", "损害赔偿"],
  ["fiduciary duty", "信义义务"],
  ["specific performance", "injunction", "2019"],
  ["unjust enrichment restitution"],
  ["data protection consent", "数据保护"],
  ["subcontract lawyer"],
  ["arbitration award jurisdiction"],
  ["法院认为本案争议焦点"],
];

/**
 * The folder that the benches add to the knowledge base, written at `dir`:
 * `Library` with a text of 3,000,000 characters, a PDF of 112 pages and 198
 * small texts in `Library/small` (200 files). Returns the Library's path.
 */
export function kbAddFolder(dir) {
  const top = join(dir, "Library");
  mkdirSync(join(top, "small"), { recursive: true });
  const long = makeCorpus({ seed: 9, docs: 1, paras: 26000 })[0].paras.join("\n\n").slice(0, 3000000);
  writeFileSync(join(top, "long.txt"), long);
  copyFileSync(join(dirname(fileURLToPath(import.meta.url)), "inputs/long-paper.pdf"), join(top, "paper.pdf"));
  const small = makeCorpus({ seed: 10, docs: 198, paras: 198 * 8 });
  for (let i = 0; i < 198; i++) writeFileSync(join(top, "small", `${i}.txt`), `File ${i}\n\n` + small[i % small.length].paras.join("\n\n"));
  return top;
}
