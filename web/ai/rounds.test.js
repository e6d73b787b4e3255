import { test, describe, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../foundation/lang.js";
import { installPageGlobals } from "../../tests/support/web-storage.js";
import {
  pickResponders,
  quickResponder,
  paragraphOwner,
  answerInTurn,
  resetOneAnswerHint,
  othersAskNote,
  followUpNote,
  earlierAnswersBlock,
  repeatsEarlier,
  nothingToAddText,
  nothingToAddMessage,
  roundNoticeMessage,
} from "./rounds.js";

const ai = (id, name, providerId = "openai") => ({ id, name, providerId, modelId: "m", apiKey: "k", enabled: true });
const gpt = ai("g1", "GPT");
const gemini = ai("g2", "Gemini");
const claude = ai("c3", "", "anthropic");

let page;
beforeEach(() => {
  page = installPageGlobals();
  setLang("en");
  resetOneAnswerHint();
});
afterEach(() => {
  page.restore();
  setLang("en");
});

const plan = (text, active = [gpt, gemini]) => {
  const p = pickResponders(text, active);
  return [p.mode, p.list.map((c) => c.id)];
};

describe("who answers", () => {
  test("names, everyone, quick questions and the ask-first default", () => {
    const cases = [
      ["@gpt what now", ["named", ["g1"]]],
      ["gemini, what do we do", ["named", ["g2"]]],
      ["Gemini：你好", ["named", ["g2"]]],
      ["GPT、Gemini 你们觉得呢", ["named", ["g1"]]],
      ["gpt5 is out, thoughts", ["ask-first", ["g1", "g2"]]],
      ["gpt", ["ask-first", ["g1", "g2"]]],
      ["thanks @gemini", ["named", ["g2"]]],
      ["@gpt and @gemini compare", ["named", ["g1", "g2"]]],
      ["@geminis hello", ["ask-first", ["g1", "g2"]]],
      ["大家觉得这段怎么样", ["all", ["g1", "g2"]]],
      ["这个观点你怎么看", ["all", ["g1", "g2"]]],
      ["What do you think of the ending?", ["all", ["g1", "g2"]]],
      ["I disagree with that", ["all", ["g1", "g2"]]],
      ["这个词什么意思", ["quick", ["g1"]]],
      ["What does 'ostensibly' mean?", ["quick", ["g1"]]],
      ["Please translate this line", ["quick", ["g1"]]],
      ["这个词什么意思" + "啊".repeat(114), ["ask-first", ["g1", "g2"]]],
      ["Summarise the second section for me.", ["ask-first", ["g1", "g2"]]],
    ];
    for (const [text, want] of cases) assert.deepEqual(plan(text), want, text);
    assert.equal(("这个词什么意思" + "啊".repeat(113)).length, 120);
    assert.deepEqual(plan("这个词什么意思" + "啊".repeat(113)), ["quick", ["g1"]]);
  });

  test("a short name is not named by a longer word after the at sign, but is before punctuation", () => {
    const g = ai("g", "G");
    assert.deepEqual(plan("@gem hello", [g, gemini]), ["ask-first", ["g", "g2"]]);
    assert.deepEqual(plan("@g? hello", [g, gemini]), ["named", ["g"]]);
    assert.deepEqual(plan("hi @c++ and (x)", [ai("p", "C++"), ai("q", "GPT (fast)")]), ["named", ["p"]]);
  });

  test("one AI or none always answers alone, as all", () => {
    assert.deepEqual(plan("what does it mean", [gpt]), ["all", ["g1"]]);
    assert.deepEqual(plan("hello", []), ["all", []]);
  });

  test("the quick answerer is the chosen active AI, else the first active one", () => {
    page.localStorage.setItem("pm:quick-answerer", "g2");
    assert.equal(quickResponder([gpt, gemini]).id, "g2");
    assert.deepEqual(plan("这个词什么意思"), ["quick", ["g2"]]);
    page.localStorage.setItem("pm:quick-answerer", "gone");
    assert.equal(quickResponder([gpt, gemini]).id, "g1");
  });

  test("paragraph owners take turns", () => {
    const three = [gpt, gemini, claude];
    assert.deepEqual([0, 1, 2, 3, 4, 5, 6, -3].map((i) => paragraphOwner(three, i).id), ["g1", "g2", "c3", "g1", "g2", "c3", "g1", "g1"]);
  });
});

function recorder(results = {}, { current = () => true } = {}) {
  const calls = [];
  const notices = [];
  const o = {
    respond: async (collab, text, askNames, earlier) => {
      calls.push({ id: collab.id, askNames, earlier });
      const r = results[collab.id];
      if (r instanceof Error) throw r;
      return typeof r === "function" ? r() : r;
    },
    stillCurrent: current,
    notice: (t) => notices.push(t),
  };
  return { o, calls, notices };
}

describe("a round of answers", () => {
  test("everyone in order, each later AI given a copy of what the earlier ones said", async () => {
    const { o, calls, notices } = recorder({
      g1: { others: null, reply: "First view." },
      g2: { reply: "" },
      c3: { reply: "Third view." },
    });
    await answerInTurn("What do you think?", [gpt, gemini, claude], o);
    assert.deepEqual(calls.map((c) => c.id), ["g1", "g2", "c3"]);
    assert.deepEqual(calls[0].earlier, []);
    assert.deepEqual(calls[1].earlier, [{ name: "GPT", text: "First view." }]);
    assert.deepEqual(calls[2].earlier, [{ name: "GPT", text: "First view." }], "an empty reply is no earlier answer");
    assert.ok(calls.every((c) => c.askNames.length === 0));
    assert.deepEqual(notices, []);
  });

  test("ask-first: the first AI is told who else is here; only others === true lets them add", async () => {
    for (const [first, goesOn] of [
      [{ others: true, reply: "A" }, true],
      [true, true],
      [{ others: false, reply: "A" }, false],
      [{ others: "yes", reply: "A" }, false],
      [null, false],
      [undefined, false],
      [new Error("boom"), false],
    ]) {
      resetOneAnswerHint();
      const { o, calls, notices } = recorder({ g1: first, g2: { reply: "B" } });
      await answerInTurn("Summarise the second section.", [gpt, gemini, claude], o);
      assert.deepEqual(calls[0].askNames, ["Gemini", "Claude"]);
      if (goesOn) {
        assert.deepEqual(calls.map((c) => c.id), ["g1", "g2", "c3"]);
        assert.deepEqual(calls[1].askNames, []);
        assert.deepEqual(notices, []);
      } else {
        assert.deepEqual(calls.map((c) => c.id), ["g1"], String(first));
        assert.deepEqual(notices, [
          "Only GPT answered — a quick question needs just one answer. Say “everyone” to hear them all, or “@name” to pick one. Who answers quick questions is set in Settings → AI.",
        ]);
      }
    }
  });

  test("a quick round asks only the quick answerer and shows the hint once per page run", async () => {
    setLang("zh");
    const first = recorder({ g1: { reply: "x" } });
    await answerInTurn("这个词什么意思", [gpt, gemini], first.o);
    assert.deepEqual(first.calls.map((c) => c.id), ["g1"]);
    assert.deepEqual(first.notices, [
      "简单问题只请 GPT 回答，省得每个 AI 都答一遍。想听大家的看法，就说「大家怎么看」；想指定谁，就用「@名字」。简单问题交给谁，可以在设置 → AI 里换。",
    ]);
    const second = recorder({ g1: { others: false, reply: "x" } });
    await answerInTurn("Summarise it.", [gpt, gemini], second.o);
    await answerInTurn("这个词什么意思", [gpt, gemini], second.o);
    assert.deepEqual(second.notices, []);
  });

  test("a failed answer in an everyone round does not stop the next AI", async () => {
    const { o, calls } = recorder({ g1: new Error("API down"), g2: { reply: "ok" } });
    await answerInTurn("everyone, thoughts?", [gpt, gemini], o);
    assert.deepEqual(calls.map((c) => c.id), ["g1", "g2"]);
  });

  test("a newer message stops the round before its next answer; the one under way finishes", async () => {
    let current = true;
    const { o, calls } = recorder(
      {
        g1: () => {
          current = false;
          return { reply: "done anyway" };
        },
      },
      { current: () => current },
    );
    await answerInTurn("everyone?", [gpt, gemini, claude], o);
    assert.deepEqual(calls.map((c) => c.id), ["g1"]);
  });

  test("answers are strictly one after another, each waiting for the AI to be idle", async () => {
    const log = [];
    let busy = 0;
    await answerInTurn("everyone?", [gpt, gemini, claude], {
      waitIdle: async (c) => log.push("wait " + c.id),
      respond: async (c) => {
        busy++;
        assert.equal(busy, 1, "never two at once");
        log.push("start " + c.id);
        await new Promise((ok) => setTimeout(ok, 5));
        log.push("end " + c.id);
        busy--;
        return { reply: c.id };
      },
      stillCurrent: () => true,
      notice() {},
    });
    assert.deepEqual(log, ["wait g1", "start g1", "end g1", "wait g2", "start g2", "end g2", "wait c3", "start c3", "end c3"]);
  });
});

describe("prompt pieces and repeats", () => {
  test("the ask note, the follow-up note and the earlier-answers block", () => {
    assert.equal(othersAskNote([]), "");
    assert.match(othersAskNote(["Gemini"]), /^ Gemini is also here, and will add their own answers after yours only if it is worth it\. So include "others" in your JSON: true when/);
    assert.match(othersAskNote(["Gemini", "Claude"]), /^ Gemini, Claude are also here/);
    assert.ok(othersAskNote(["x"]).endsWith("a translation, a simple fact, a quick clarification."));
    assert.equal(followUpNote([]), "");
    const one = followUpNote([{ name: "GPT", text: "a" }]);
    assert.match(one, /^ GPT has already answered this message — see ALREADY ANSWERED below\. Do NOT answer it again/);
    assert.ok(one.includes('Begin with which it is ("更正：", "补充：" or "另一种看法：" — "Correction:", "To add:" or "Another view:" in English), say what'));
    assert.ok(one.endsWith("the reply must be an empty string — silence is the right answer when they got it right."));
    assert.match(followUpNote([{ name: "A", text: "" }, { name: "B", text: "" }]), /^ A, B have already/);
    assert.equal(earlierAnswersBlock([]), "");
    assert.equal(
      earlierAnswersBlock([
        { name: "GPT", text: "One." },
        { name: "Gemini", text: "Two." },
      ]),
      "\n\nALREADY ANSWERED:\nGPT: One.\n\nGemini: Two.",
    );
  });

  test("a repeat shares over 70% of its pairs with an earlier answer and is more than half as long", () => {
    const earlier = [{ name: "GPT", text: "The author argues that memory shapes identity more than genes do." }];
    const cases = [
      ["abcdefghij", false], // nine distinct pairs
      ["The author argues that memory shapes identity more than genes do!", true],
      ["THE AUTHOR ARGUES THAT MEMORY SHAPES IDENTITY MORE THAN GENES, DO.", true],
      ["To add: genes matter too.", false],
      ["Another view: identity is social, built from our relations with others, not memory alone.", false],
    ];
    for (const [reply, want] of cases) assert.equal(repeatsEarlier(reply, earlier), want, reply);
    const long = [{ name: "A", text: "x".repeat(5) + "The author argues that memory shapes identity more than genes do, and culture also matters a great deal in every society we know of." }];
    assert.equal(repeatsEarlier("memory shapes identity more", long), false, "a short addition on the same topic is no repeat");
  });

  test("the nothing-to-add notice and its chat message", () => {
    const earlier = [{ name: "GPT", text: "a" }, { name: "Gemini", text: "b" }];
    assert.equal(nothingToAddText("Claude", earlier), "Claude read GPT and Gemini’s answer and has nothing to correct or add.");
    setLang("zh");
    assert.equal(nothingToAddText("Claude", earlier), "Claude 看过 GPT和Gemini 的回答，没有要更正或补充的。");
    const m = nothingToAddMessage(claude, earlier.slice(0, 1));
    assert.deepEqual(
      { role: m.role, name: m.name, collabId: m.collabId, notice: m.notice, plain: m.plain, text: m.text },
      { role: "notice", name: "Claude", collabId: "c3", notice: true, plain: true, text: "Claude 看过 GPT 的回答，没有要更正或补充的。" },
    );
    assert.ok(m.id && m.time);
    const n = roundNoticeMessage("hint");
    assert.deepEqual([n.role, n.name, n.text, n.notice, n.plain, "collabId" in n], ["notice", "Penmoor", "hint", true, true, false]);
  });
});
