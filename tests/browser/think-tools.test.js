// The thinking map and the debate as a person uses them, on the built page
// with the fake AI service: the texts the collaborators receive word for
// word, the map kept and edited in its session, the debate's six turns and
// summary, its stop and its breaks, and work held while another session opens.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest } from "../support/browser.js";
import { gate } from "../support/fake-ai.js";
import { useFakeAi } from "./settings-harness.js";
import { ADA, BO, aiCalls, openThink, thinkFiles, chatShown, settled, startTopic, send, openFromHistory, screenshot } from "./think-harness.js";

const app = appUnderTest();
const fake = useFakeAi();

const persona = (name) =>
  `You are "${name}" in this conversation — answer as that name and no other. ` +
  "The interface already labels every message with your name, so never sign off: do not put your name, a dash-and-name, or any closing signature at the end of what you write. " +
  "This interface does not render Markdown, so Markdown syntax arrives as raw punctuation on screen. " +
  'Do not use **bold** or __bold__, *italics* or _italics_, `backticks` or ``` fences, "#" or "##" headings, list markers such as "- ", "* " or "1. ", [links](with the address in parentheses), or tables drawn with | bars. ' +
  "Write ordinary prose; where you need to separate points, use separate sentences or plain line breaks. ";
const MAP_SYSTEM =
  "Draw a mind map of where a person's thinking has got to on a question they are weighing. The root is the question itself; first-level branches are the main considerations (3 to 6) — options, reasons for and against, worries, values, open questions; below them the specific points raised (at most 5 under any node, at most 3 levels below the root). Map what was actually said, giving the person's own points priority over the AI's; do not add a verdict. Each node has a SHORT label (at most about 12 Chinese characters or 6 English words) and a one-sentence \"detail\", both in the language of the conversation. Plain text only. Respond in strict JSON only, no markdown fences: {\"label\": \"...\", \"detail\": \"...\", \"children\": [{\"label\": \"...\", \"detail\": \"...\", \"children\": [...]}]}.";
const BRIEFS = {
  opening: "OPENING: make your side's case. Give your two or three strongest reasons, grounded in what the person has actually said about their situation.",
  rebuttal: "REBUTTAL: answer the other side's points directly — quote or name them — and show where they are weaker than they look. Concede anything that is simply true.",
  closing: "CLOSING: in three or four sentences, state the single strongest reason for your side and what the person would have to believe for the other side to be right.",
};
const turnSystem = (name, side, motion, round) =>
  persona(name) +
  `You are the ${side} side in a structured debate held to help a person think through a decision. The motion: "${motion}". Argue your side as well and as honestly as you can: concrete reasons, no strawmen, nothing invented about the person's life beyond what they have said. ` +
  BRIEFS[round] +
  ' Keep it tight: at most about 150 words (or 250 Chinese characters). Write in the same language as the person\'s topic. Plain text, no Markdown. Respond in strict JSON only, no markdown fences: {"reply": "..."}.';
const MODERATOR = (name) =>
  persona(name) +
  'You moderated a debate held to help a person decide. Do NOT pick a winner and do not tell them what to do. In the same language as the person\'s topic, write: the real crux the two sides disagree about (one or two sentences), the strongest point each side made, and two or three questions the person could ask themselves to decide. Plain text with line breaks, no Markdown. Respond in strict JSON only, no markdown fences: {"reply": "..."}.';

const MAP = JSON.stringify({
  label: "Move to Lisbon?",
  detail: "The question",
  children: [
    { label: "Rent", detail: "Cheaper there", children: [{ label: "Half of now", detail: "d" }] },
    { label: "Friends", detail: "They stay here" },
  ],
});
const only = (text) => JSON.stringify({ reply: text, note: null, others: false });
const box = (page, label) => page.locator(`.mm-node[aria-label="${label}"]`);

async function moreItem(page, label) {
  await page.click(".mm-more");
  return page.getByRole("menuitem", { name: new RegExp("^" + label) });
}

async function tool(page, name) {
  await page.click(".tk-tools");
  await page.getByRole("menuitem", { name: new RegExp("^" + name) }).click();
}

/** A session on `topic` with one exchange (Ada answers alone). */
async function session(page, ai, topic, answer = "What pulls you?") {
  ai.replyFor("anthropic", only(answer));
  await startTopic(page, topic);
  await page.waitForSelector(".tk-session");
  await settled(page);
}

const shown = async (page) => (await chatShown(page)).map((m) => m.join(" | "));

test("the map: drawn from the chat and notes, edited, kept after a reload, and a failed redraw leaves it", async () => {
  const ai = fake.ai;
  ai.reset();
  let page = await openThink(app, ai);
  await session(page, ai, "Move to Lisbon?");
  await page.fill(".tk-note-input", "Rent is half");
  await page.press(".tk-note-input", "Enter");
  await page.click(".tk-note .tk-note-pin");
  await page.fill(".tk-note-input", "Friends stay");
  await page.press(".tk-note-input", "Enter");
  await page.click(".tk-new");
  await session(page, ai, "Another question");
  await openFromHistory(page, "Move to Lisbon?");

  await tool(page, "Mind map");
  await page.waitForSelector(".mm-modal");
  ai.replyFor("anthropic", "```json\n" + MAP + "\n```");
  await page.getByRole("button", { name: "Draw the map" }).click();
  await box(page, "Rent").waitFor();
  const call = aiCalls(ai).at(-1);
  assert.equal(call.system, MAP_SYSTEM, "no persona preface, no search offer");
  assert.equal(call.prompt, "QUESTION: Move to Lisbon?\n\nCONVERSATION:\nPERSON: Move to Lisbon?\nAda (AI): What pulls you?\n\nNOTES:\n- [pinned] Rent is half\n- Friends stay");
  let files = await thinkFiles(page);
  assert.deepEqual(files["think-session-index-v1"].map((s) => s.title), ["Move to Lisbon?", "Another question"], "the drawn session moves to the front");

  await box(page, "Rent").dblclick();
  await page.keyboard.press("Control+a");
  await page.keyboard.type("Rent and bills");
  await page.keyboard.press("Enter");
  await box(page, "Rent and bills").waitFor();
  await page.click(".mm-modal .pm-chat-close");
  await page.waitForSelector(".mm-modal", { state: "detached" });
  await tool(page, "Mind map");
  await box(page, "Rent and bills").waitFor();
  await screenshot(page, "think-map");
  files = await thinkFiles(page);
  const stored = Object.values(files).find((v) => v && v.topic === "Move to Lisbon?");
  assert.ok(stored.mindMap.editedAt >= stored.mindMap.createdAt);
  assert.equal(stored.mindMap.root.children[0].label, "Rent and bills");

  // after a reload, the edit is there
  await page.reload();
  await page.waitForSelector(".tk-start");
  await openFromHistory(page, "Move to Lisbon?");
  await tool(page, "Mind map");
  await box(page, "Rent and bills").waitFor();

  // a redraw that gives no usable map shows its error; the old map stays
  ai.replyFor("anthropic", '{"label": "Move to Lisbon?", "children": []}');
  await (await moreItem(page, "Redraw with AI")).click();
  await page.getByRole("button", { name: "Redraw", exact: true }).click();
  await page.waitForSelector(".mm-error");
  assert.equal((await page.textContent(".mm-error")).trim(), "Couldn’t draw the map: The AI returned no map.");
  await box(page, "Rent and bills").waitFor();
  files = await thinkFiles(page);
  assert.equal(Object.values(files).find((v) => v && v.topic === "Move to Lisbon?").mindMap.root.children[0].label, "Rent and bills");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

const turns = (who, side) => ["opening", "rebuttal", "closing"].map((r) => `{"reply": "${who} ${side} ${r}"}`);
async function debate(page) {
  await tool(page, "Debate it");
  await page.waitForSelector(".tk-debate");
  await page.click(".tk-debate-start");
}
const debateDone = (page) => page.waitForFunction(() => !document.querySelector(".tk-stop-debate") && !document.querySelector(".pm-brand-dot.busy"));

test("a debate with two AIs: six turns and the summary, word for word, in a session that held one before; stopped; broken off", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openThink(app, ai);
  await session(page, ai, "Take the job abroad?", "What scares you?");
  await tool(page, "Debate it");
  await page.waitForSelector(".tk-debate");
  assert.equal(await page.inputValue(".tk-debate-motion-input"), "Take the job abroad?");
  assert.deepEqual(await page.$$eval(".tk-debate select", (s) => s.map((x) => x.selectedOptions[0].textContent)), ["Ada", "Bo"]);
  await page.fill(".tk-debate-motion-input", "  ");
  assert.equal(await page.isDisabled(".tk-debate-start"), true);
  await page.fill(".tk-debate-motion-input", "Take the job abroad?");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".tk-debate", { state: "detached" });

  for (let n = 0; n < 2; n++) {
    ai.replyFor("anthropic", ...turns("Ada", "for"), '{"reply": "Crux: money or roots."}');
    ai.replyFor("deepseek", ...turns("Bo", "against"));
    await debate(page);
    await debateDone(page);
  }
  const calls = aiCalls(ai).slice(-7);
  const rounds = ["opening", "opening", "rebuttal", "rebuttal", "closing", "closing"];
  calls.slice(0, 6).forEach((c, i) =>
    assert.equal(c.system, turnSystem(i % 2 ? "Bo" : "Ada", i % 2 ? "AGAINST" : "FOR", "Take the job abroad?", rounds[i]), `turn ${i + 1}`),
  );
  assert.equal(calls[6].system, MODERATOR("Ada"));
  const before = "TOPIC: Take the job abroad?\n\nWHAT THE PERSON HAS SAID SO FAR (and the conversation around it):\nMia: Take the job abroad?\nAda (AI): What scares you?";
  assert.equal(calls[0].prompt, before, "the earlier debate is left out");
  assert.equal(calls[2].prompt, before + "\n\nDEBATE SO FAR:\nFOR (opening): Ada for opening\n\nAGAINST (opening): Bo against opening");
  const lines = await shown(page);
  assert.deepEqual(lines.slice(-8), [
    "Penmoor | Debate: Take the job abroad?\nFor: Ada   Against: Bo | debate",
    "Ada · for | Ada for opening | for",
    "Bo · against | Bo against opening | against",
    "Ada · for | Ada for rebuttal | for",
    "Bo · against | Bo against rebuttal | against",
    "Ada · for | Ada for closing | for",
    "Bo · against | Bo against closing | against",
    "Ada · moderator | Crux: money or roots. | summary",
  ]);
  await screenshot(page, "think-debate");

  // stopped while Bo's rebuttal is being written: it never appears
  const held = gate();
  ai.replyFor("anthropic", '{"reply": "A1"}', '{"reply": "A2"}');
  ai.replyFor("deepseek", '{"reply": "B1"}', { steps: [{ wait: held }, '{"reply": "B2 late"}'] });
  const count = ai.requests.length;
  await debate(page);
  await ai.waitForRequests(count + 4);
  assert.equal(await page.isVisible(".tk-stop-debate"), true, "Stop debate shows while it runs");
  await page.click(".tk-stop-debate");
  held.open();
  await debateDone(page);
  assert.deepEqual((await shown(page)).slice(-4), ["Ada · for | A1 | for", "Bo · against | B1 | against", "Ada · for | A2 | for", "Penmoor | Debate stopped. | debate"]);
  assert.equal(ai.requests.length, count + 4, "nothing follows the stop");

  // an empty turn, then a failing call, each break it off
  ai.replyFor("anthropic", '{"reply": ""}');
  await debate(page);
  await debateDone(page);
  assert.equal((await shown(page)).at(-1), "Penmoor | The debate broke off: a debater gave no answer | debate");
  // a turn in plain prose holds no reply either: it is never posted as a turn
  ai.replyFor("anthropic", "I think you should go, plainly.");
  await debate(page);
  await debateDone(page);
  assert.deepEqual((await shown(page)).slice(-2), [
    "Penmoor | Debate: Take the job abroad?\nFor: Ada   Against: Bo | debate",
    "Penmoor | The debate broke off: a debater gave no answer | debate",
  ]);
  ai.replyFor("anthropic", { status: 500, error: "Overloaded right now" });
  await debate(page);
  await debateDone(page);
  assert.match((await shown(page)).at(-1), /^Penmoor \| The debate broke off: .*Overloaded right now/);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("held work: a chat message waits for a debater; a map and a debate turn held while another session opens leave nothing", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openThink(app, ai);
  await session(page, ai, "Leave or stay?", "Why now?");

  // a message to Ada while its debate turn is held is answered after the turn
  const turn = gate();
  const later = gate();
  ai.replyFor((r) => /structured debate/.test(r.system || ""), { steps: [{ wait: turn }, '{"reply": "For, first"}'] }, {
    steps: [{ wait: later }, '{"reply": "Held rebuttal"}'],
  });
  ai.replyFor((r) => /brainstorming/.test(r.system || ""), only("After the turn."));
  let count = ai.requests.length;
  await debate(page);
  await ai.waitForRequests(count + 1);
  await send(page, "Quick question");
  turn.open();
  await page.waitForFunction(() => document.querySelector(".tk-chat-log").textContent.includes("After the turn."));
  const order = (await shown(page)).map((l) => l.split(" | ")[1]);
  assert.ok(order.indexOf("For, first") < order.indexOf("After the turn."), "the chat answer waits for the turn");

  // the debate's next turn is held; the person opens another session meanwhile
  await page.click(".tk-new");
  ai.replyFor((r) => /brainstorming/.test(r.system || ""), only("Hm?"));
  await startTopic(page, "Other question");
  await page.waitForFunction(() => document.querySelector(".tk-chat-log")?.textContent.includes("Hm?"));
  const other = await shown(page);
  later.open();
  await page.waitForFunction(() => !document.querySelector(".tk-stop-debate"));
  assert.deepEqual(await shown(page), other, "nothing of the debate in the other session");
  await openFromHistory(page, "Leave or stay?");
  const first = await shown(page);
  assert.ok(!first.some((l) => l.includes("Held rebuttal") || l.includes("stopped") || l.includes("broke off")), "nor in its own");
  assert.equal(ai.requests.filter((r) => /structured debate|You moderated/.test(r.system || "")).length, 2, "the debate ends at its next turn");

  // a map held while another session opens is stored nowhere
  const mapHeld = gate();
  ai.replyFor((r) => /Draw a mind map/.test(r.system || ""), { steps: [{ wait: mapHeld }, MAP] });
  count = ai.requests.length;
  await tool(page, "Mind map");
  await page.getByRole("button", { name: "Draw the map" }).click();
  await ai.waitForRequests(count + 1);
  await page.click(".mm-modal .pm-chat-close");
  await openFromHistory(page, "Other question");
  mapHeld.open();
  await tool(page, "Mind map");
  await page.getByRole("button", { name: "Draw the map" }).waitFor();
  const files = await thinkFiles(page);
  assert.ok(!Object.values(files).some((v) => v && v.mindMap), "no session holds the map");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("with one AI it argues both sides and moderates", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openThink(app, ai, { collabs: [ADA] });
  await session(page, ai, "Sell the flat?", "Why?");
  await tool(page, "Debate it");
  assert.equal(await page.textContent(".tk-debate-hint"), "With one AI set up, it argues both sides.");
  ai.replyFor("anthropic", '{"reply": "p1"}', '{"reply": "c1"}', '{"reply": "p2"}', '{"reply": "c2"}', '{"reply": "p3"}', '{"reply": "c3"}', '{"reply": "sum"}');
  await page.click(".tk-debate-start");
  await debateDone(page);
  assert.deepEqual((await shown(page)).slice(-7).map((l) => l.split(" | ").slice(0, 2).join(" | ")), [
    "Ada · for | p1",
    "Ada · against | c1",
    "Ada · for | p2",
    "Ada · against | c2",
    "Ada · for | p3",
    "Ada · against | c3",
    "Ada · moderator | sum",
  ]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

// A map nested `levels` deep below its centre, as JSON text (built as text: a
// tree this deep is past what JSON.stringify in Node can take).
function deepMapText(levels) {
  let open = "";
  for (let i = 0; i < levels; i++) open += `{"label":"Level ${i}","detail":"","children":[`;
  return open + `{"label":"Level ${levels}"}` + "]}".repeat(levels);
}

/** Puts `mapText` as the stored map of the open session, straight into its file, and opens the session afresh. */
async function storeMap(page, mapText, title) {
  const id = await page.getAttribute(".tk-session", "data-session");
  const path = `/home/person/.local/share/com.penmoor.app/think-session-v1_${id}.json`;
  await page.evaluate(
    ({ path, mapText }) => {
      const fake = window.__PENMOOR__.__fake;
      const text = fake.snapshot().appData[path.split("/").pop()];
      fake.setFile(path, text.replace(/\}\s*$/, `,"mindMap":{"root":${mapText},"createdAt":1}}`));
    },
    { path, mapText },
  );
  await page.reload();
  await page.waitForSelector(".tk-start");
  await openFromHistory(page, title);
}

test("a map 10,000 levels deep: refused as a reply, not drawn when stored; a stored map the dialog cannot read closes with a message", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openThink(app, ai, { collabs: [ADA] });
  await session(page, ai, "Deep thoughts");
  const deep = deepMapText(10000);
  assert.ok(deep.length > 160000);

  // the reply is refused with the map's own error; nothing is stored
  await tool(page, "Mind map");
  ai.replyFor("anthropic", deep);
  await page.getByRole("button", { name: "Draw the map" }).click();
  await page.waitForSelector(".mm-error");
  assert.equal(await page.textContent(".mm-error"), "Couldn’t draw the map: The AI returned no map.");
  let files = await thinkFiles(page);
  assert.ok(!Object.values(files).some((v) => v && v.mindMap), "no session holds the map");
  await page.click(".mm-modal .pm-chat-close");

  // stored anyway (an older version kept such maps): not drawn, offered for a new drawing
  await storeMap(page, deep, "Deep thoughts");
  await tool(page, "Mind map");
  await page.waitForSelector(".mm-undrawable");
  assert.equal(
    await page.textContent(".mm-undrawable"),
    "This map can’t be shown: it goes more than 100 levels deep. Draw it again to replace it.",
  );
  assert.equal(await page.locator(".mm-node").count(), 0);
  await screenshot(page, "think-map-too-deep");
  ai.replyFor("anthropic", MAP);
  await page.getByRole("button", { name: "Draw the map" }).click();
  await box(page, "Rent").waitFor();
  files = await thinkFiles(page);
  assert.equal(Object.values(files).find((v) => v && v.topic === "Deep thoughts").mindMap.root.children[0].label, "Rent");
  await page.click(".mm-modal .pm-chat-close");

  // a stored map the dialog cannot read: a message in its place, closed, and the rest goes on
  await storeMap(page, '{"label":"Broken","children":[null]}', "Deep thoughts");
  await tool(page, "Mind map");
  await page.waitForSelector(".pm-fault");
  assert.equal(await page.textContent(".pm-fault-text"), "Something went wrong while showing this window.");
  await screenshot(page, "think-map-fault");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".pm-fault", { state: "detached" });
  assert.equal(await page.locator(".mm-modal").count(), 0);
  ai.replyFor("anthropic", only("Still here."));
  await send(page, "Are you there?");
  await page.waitForFunction(() => /Still here\./.test(document.querySelector(".tk-chat-log").textContent));
  await page.click('.mode-switch-btn[data-mode="write"]');
  await page.waitForSelector(".wr-app");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("leaving the mode: a debate stops after its turn in progress and shows so where its session is open; never a second one beside it; a chat answer still on its way shows", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openThink(app, ai);
  await session(page, ai, "Move or stay?", "What pulls you?");
  const toMode = async (mode) => {
    await page.click(`.mode-switch-btn[data-mode="${mode}"]`);
    await page.waitForFunction((m) => document.querySelector("main[data-mode]")?.dataset.mode === m, mode);
  };
  const debateItemDisabled = async () => {
    await page.click(".tk-tools");
    const item = page.getByRole("menuitem", { name: /^Debate it/ });
    const off = await item.isDisabled();
    await page.keyboard.press("Escape");
    return off;
  };

  // the first turn is held while the person goes to Write and back
  const held = gate();
  ai.replyFor((r) => /structured debate/.test(r.system || ""), { steps: [{ wait: held }, '{"reply": "For, held"}'] });
  let count = ai.requests.length;
  await debate(page);
  await ai.waitForRequests(count + 1);
  await toMode("write");
  await toMode("think");
  await openFromHistory(page, "Move or stay?");
  assert.equal(await page.isVisible(".tk-stop-debate"), true, "the debate still winding down shows as running");
  assert.equal(await debateItemDisabled(), true, "no second debate on the same session");

  held.open();
  await page.waitForFunction(() => !document.querySelector(".tk-stop-debate"));
  await page.waitForFunction(() => document.querySelector(".tk-chat-log").textContent.includes("Debate stopped."));
  const lines = await shown(page);
  assert.equal(lines.at(-1), "Penmoor | Debate stopped. | debate", "shown in the open session without reopening it");
  assert.ok(!lines.some((l) => l.includes("For, held")), "the turn in progress is not posted");
  assert.equal(ai.requests.filter((r) => /structured debate|You moderated/.test(r.system || "")).length, 1, "nothing follows the stop");
  assert.equal(await debateItemDisabled(), false);

  // a chat answer still on its way when the person leaves shows once it lands
  const answer = gate();
  ai.replyFor("anthropic", { steps: [{ wait: answer }, only("Landed later.")] });
  ai.replyFor("deepseek", only("Bo here."));
  count = ai.requests.length;
  await send(page, "One more thing");
  await ai.waitForRequests(count + 1);
  await toMode("write");
  await toMode("think");
  await openFromHistory(page, "Move or stay?");
  answer.open();
  await page.waitForFunction(() => document.querySelector(".tk-chat-log").textContent.includes("Landed later."));
  const files = await thinkFiles(page);
  const log = Object.entries(files).find(([k]) => k.endsWith(":chat") && JSON.stringify(files[k]).includes("Move or stay?"))[1];
  assert.equal(log.filter((m) => m.text === "Landed later.").length, 1, "stored once");
  assert.equal((await shown(page)).filter((l) => l.includes("Landed later.")).length, 1, "shown once");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("an answer still on its way from a screen the person left writes nothing once its session was deleted", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openThink(app, ai, { collabs: [ADA] });
  await session(page, ai, "Drop this one?", "Sure?");
  const answer = gate();
  ai.replyFor("anthropic", { steps: [{ wait: answer }, only("Too late.")] });
  const count = ai.requests.length;
  await send(page, "Still there?");
  await ai.waitForRequests(count + 1);
  await page.click('.mode-switch-btn[data-mode="write"]');
  await page.waitForFunction(() => document.querySelector("main[data-mode]")?.dataset.mode === "write");
  await page.click('.mode-switch-btn[data-mode="think"]');
  await page.waitForSelector(".tk-app");
  await page.click(".tk-history-btn");
  await page.click(".tk-history-row .tk-history-delete");
  await page.click(".tk-delete .tk-danger");
  await page.waitForFunction(() => !document.querySelector(".tk-history-row"));
  answer.open();
  await ai.waitForRequests(count + 1);
  await new Promise((ok) => setTimeout(ok, 600));
  const files = await thinkFiles(page);
  assert.deepEqual(Object.keys(files).filter((k) => k.startsWith("think-session-v1:")), [], "nothing of the deleted session comes back");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
