// The six templates a Write-mode document can start from, in the order the
// picker lists them. Titles and hints are English/Chinese pairs: a new
// document copies them in the language of the moment and keeps them after.
import { tr, uid } from "../../foundation/lang.js";

const sec = (id, title = "", hint = "") => ({ id, title, hint });

/** Template id → { label, desc, sections: [{ id, title, hint }] }. */
export const TEMPLATES = {
  blank: {
    label: ["Blank document", "空白文档"],
    desc: ["No sections — start from scratch and write freely.", "不分章节，从零开始自由写作。"],
    sections: [sec("s1")],
  },
  academic: {
    label: ["Paper / report", "论文 / 报告"],
    desc: ["Title, abstract, introduction, body, conclusion, references.", "标题、摘要、引言、正文、结论、参考文献。"],
    sections: [
      sec("title", ["Title", "标题"], ["Title and author information", "标题与作者信息"]),
      sec("abstract", ["Abstract", "摘要"], ["The question, method and findings in a few sentences", "用几句话概括研究问题、方法与结论"]),
      sec("intro", ["Introduction", "引言"], ["Background, motivation, research question", "背景、动机、研究问题"]),
      sec("body", ["Body", "正文"], ["Main argument / method / results", "主体论证 / 方法 / 结果"]),
      sec("conclusion", ["Conclusion", "结论"], ["Sum up the findings, note limitations and future directions", "总结发现，指出局限与未来方向"]),
      sec("refs", ["References", "参考文献"]),
    ],
  },
  statement: {
    label: ["Application / personal statement", "申请信 / 个人陈述"],
    desc: [
      "For exchange, graduate school or job applications: opening, why here, experience, what you would bring.",
      "申请交换、读研、实习都用得上：开头、为什么是这里、我的经历、我能带来什么。",
    ],
    sections: [
      sec("opening", ["Opening", "开头"], ["Start from a real moment or experience, not “My name is…”", "从一个具体的经历或瞬间写起，别从「我叫……」开始"]),
      sec("why", ["Why here", "为什么是这里"], ["What this programme, school or job has that others don’t", "这个项目、学校或岗位有什么是别处没有的"]),
      sec("experience", ["My experience", "我的经历"], ["One or two things that show you are a good fit", "一两件能说明你合适的事"]),
      sec("bring", ["What I would bring", "我能带来什么"], ["What you would actually do there — the more specific the better", "你到了那里会做什么，越具体越好"]),
    ],
  },
  blogpost: {
    label: ["Blog post / article", "博客 / 文章"],
    desc: ["Title, hook, body sections, closing.", "标题、导语、正文小节、结尾。"],
    sections: [
      sec("title", ["Title", "标题"]),
      sec("hook", ["Hook", "导语"], ["Grab the reader in a paragraph or two", "开头抓住读者，一两段"]),
      sec("body1", ["Body 1", "正文一"]),
      sec("body2", ["Body 2", "正文二"]),
      sec("closing", ["Closing", "结尾"], ["Wrap up or call to action", "总结或号召行动"]),
    ],
  },
  productdoc: {
    label: ["Product doc", "产品文档"],
    desc: ["Overview, background, proposal, implementation details, open questions.", "概述、背景、方案、实现细节、开放问题。"],
    sections: [
      sec("overview", ["Overview", "概述"], ["One paragraph on what this is", "一段话说清楚这是什么"]),
      sec("background", ["Background", "背景"], ["Why this is worth doing", "为什么要做这件事"]),
      sec("proposal", ["Proposal", "方案"], ["How exactly it will work", "具体怎么做"]),
      sec("details", ["Implementation details", "实现细节"]),
      sec("open", ["Open questions", "开放问题"], ["What isn't figured out yet", "还没想清楚的地方"]),
    ],
  },
  pressrelease: {
    label: ["Press release", "新闻稿"],
    desc: ["Headline, lede, body, quote, about us.", "标题、导语、正文、引语、关于我们。"],
    sections: [
      sec("headline", ["Headline", "标题"]),
      sec("lede", ["Lede", "导语"], ["The core who / what / when / where / why", "核心的 5W1H 信息"]),
      sec("body", ["Body", "正文"]),
      sec("quote", ["Quote", "引语"], ["A quote from someone involved", "相关人物的引述"]),
      sec("boilerplate", ["About us", "关于我们"]),
    ],
  },
};

/** A fresh document id: a random part and the creation time in base 36. */
export function newDocId(now = Date.now()) {
  return uid() + "-" + now.toString(36);
}

/**
 * A new `SharedDocument` from a template, its titles and hints in the current
 * language. An unknown id takes the blank template's sections but keeps the id.
 */
export function buildDocFromTemplate(templateId) {
  const tpl = TEMPLATES[templateId] || TEMPLATES.blank;
  return {
    docId: newDocId(),
    templateId,
    customTitle: null,
    refFiles: [],
    sections: tpl.sections.map((s) => ({ id: s.id, title: tr(s.title) || "", hint: tr(s.hint) || "", text: "" })),
  };
}
