// The session's two tools, the thinking map and the debate, behind one seam.
// ThinkModeApp calls `useThinkTools(think, sessions, exchange)` on every
// render (it is a hook) and draws what it returns:
//   debating      true while a debate runs: "Debate it" is disabled and
//                 "Stop debate" shows in the top bar
//   openMap()     the Tools item "Mind map"
//   openDebate()  the Tools item "Debate it"
//   stopDebate()  the top bar's "Stop debate"
//   overlays      the dialogs the tools draw (null while none is open)
// Work belongs to the session it began in: it takes the open session's token
// and every write checks it, so a map or a debate turn that comes back after
// the person opened another session (or deleted this one) changes nothing.
// A debate stops when its screen goes (the person left the mode), as the Stop
// button stops it: after the turn in progress. Until then every screen that
// shows its session shows it running and can stop it, and none starts a
// second one there.
import { e, useEffect, useRef, useState } from "../foundation/react.js";
import { APP_NAME, nowLabel, uid } from "../foundation/lang.js";
import { activeCollaborators, collabName } from "../ai/providers.js";
import { MindMapModal } from "../mindmap/index.js";
import { deriveThinkTitle } from "./model.js";
import { buildPersonaPrefix } from "./prompts.js";
import { isOpenToken, openToken, refreshScreens } from "./sessions.js";
import { setBusy } from "./exchange.js";
import {
  DEBATE_MODERATOR_SYSTEM,
  DEBATE_ROUNDS,
  SETUP_FIRST,
  THINK_MAP_SYSTEM,
  debateAnnouncement,
  debateBrokeText,
  debateContext,
  debateReplyOf,
  debateSetupFor,
  debateSpeaker,
  debateStoppedText,
  debateTurnSystem,
  mapErrorText,
  noAnswerReason,
  readThinkMap,
  thinkMapPrompt,
  transcriptEntry,
} from "./tools-model.js";
import { renderDebateSetup } from "./tool-views.js";
import { hintedError } from "../ai/error-hints.js";

// The debates running now, by session id, whichever screen started them.
const debates = new Map();

// Ends a debate quietly: its session is no longer the open one.
class Left extends Error {}
class Stopped extends Error {}

/** The map and debate functions over the screen state; `redraw` redraws the screen. */
export function makeThinkTools(think, sessions, exchange) {
  const callAI = exchange.callAI;
  // The map dialog: open, and its busy mark and error, each for the session they began in.
  const map = { open: false, busyFor: null, error: null };
  const debate = { running: false, stop: false, setup: null };

  const openId = () => (think.open ? think.open.session.id : null);

  function openMap() {
    if (!think.open) return;
    if (map.error && map.error.id === openId()) map.error = null;
    map.open = true;
    think.refresh();
  }

  function closeMap() {
    map.open = false;
    think.refresh();
  }

  /** Draws the map of the open session and keeps it there while that session stays open. */
  async function generateThinkMap() {
    const open = think.open;
    if (!open) return;
    const token = open.token;
    const id = open.session.id;
    const drawer = activeCollaborators(think.collabs)[0];
    if (!drawer) {
      map.error = { id, text: SETUP_FIRST() };
      think.refresh();
      return;
    }
    map.busyFor = id;
    map.error = null;
    think.refresh();
    try {
      const prompt = thinkMapPrompt({ topic: open.session.topic, chat: think.chat, notes: think.notes });
      const raw = await callAI(drawer, THINK_MAP_SYSTEM, prompt, { feature: "map" });
      const root = readThinkMap(raw);
      // The session's latest record (a rename made meanwhile stays), and only while it is open.
      if (isOpenToken(think, token)) sessions.saveSession({ ...think.open.session, mindMap: { root, createdAt: Date.now() } }, token);
    } catch (err) {
      if (isOpenToken(think, token)) map.error = { id, text: mapErrorText(err) };
    } finally {
      if (map.busyFor === id) map.busyFor = null;
      think.refresh();
    }
  }

  /** Keeps the person's edit of the map: the root replaced, `createdAt` kept, `editedAt` now. */
  function saveEditedMap(sessionId, root) {
    const open = think.open;
    if (!open || open.session.id !== sessionId || !open.session.mindMap || !root) return false;
    const mindMap = { ...open.session.mindMap, root, editedAt: Date.now() };
    return sessions.saveSession({ ...open.session, mindMap }, open.token);
  }

  /** Whether a debate runs: this screen's own, or one in the open session started by a screen since left. */
  function debating() {
    const id = openId();
    return debate.running || (id !== null && debates.has(id));
  }

  function openDebateSetup() {
    if (!think.open || debating()) return;
    debate.setup = debateSetupFor(think.open.session.topic, activeCollaborators(think.collabs));
    think.refresh();
  }

  function closeDebateSetup() {
    debate.setup = null;
    think.refresh();
  }

  function stopDebate() {
    const running = debate.running ? debate : debates.get(openId());
    if (!running) return;
    running.stop = true;
    think.refresh();
  }

  /** The screen goes: its debate stops as the Stop button stops it. */
  function leave() {
    if (debate.running) debate.stop = true;
  }

  /** Runs the debate the setup dialog holds. */
  async function runDebate(setup = debate.setup) {
    if (!setup || debating()) return;
    const pro = think.collabs.find((c) => c.id === setup.proId);
    const con = think.collabs.find((c) => c.id === setup.conId);
    const motion = String(setup.motion ?? "").trim();
    if (!think.open || !pro || !con || !motion) return;
    const token = think.open.token;
    const topic = think.open.session.topic;
    const sessionId = think.open.session.id;
    debate.setup = null;
    debate.running = true;
    debate.stop = false;
    debates.set(sessionId, debate);
    const proName = collabName(pro);
    const conName = collabName(con);
    const post = (m) => {
      if (!isOpenToken(think, token)) throw new Left();
      sessions.pushMessage({ id: uid(), role: "ai", time: nowLabel(), ...m }, token);
    };
    const transcript = [];
    const context = () => debateContext({ topic, chat: think.chat, transcript });
    const call = async (collab, sys) => {
      setBusy(think, collab.id, true);
      try {
        return await callAI(collab, buildPersonaPrefix(collab) + sys, context(), { feature: "debate" });
      } finally {
        setBusy(think, collab.id, false);
      }
    };
    try {
      post({ name: APP_NAME, tag: "debate", text: debateAnnouncement(motion, proName, conName) });
      for (const round of DEBATE_ROUNDS) {
        for (const [side, collab, name] of [
          ["pro", pro, proName],
          ["con", con, conName],
        ]) {
          if (debate.stop) throw new Stopped();
          if (!isOpenToken(think, token)) throw new Left();
          const raw = await call(collab, debateTurnSystem(side, motion, round));
          if (debate.stop) throw new Stopped();
          if (!isOpenToken(think, token)) throw new Left();
          const text = debateReplyOf(raw);
          if (!text) throw new Error(noAnswerReason());
          transcript.push(transcriptEntry(side, round.key, text));
          post({ name: debateSpeaker(name, side), collabId: collab.id, tag: side === "pro" ? "debate-pro" : "debate-con", text });
        }
      }
      if (debate.stop) throw new Stopped();
      if (!isOpenToken(think, token)) throw new Left();
      const raw = await call(pro, DEBATE_MODERATOR_SYSTEM);
      if (debate.stop) throw new Stopped();
      const text = debateReplyOf(raw);
      if (text) post({ name: debateSpeaker(proName, "sum"), collabId: pro.id, tag: "debate-sum", text });
    } catch (err) {
      if (!(err instanceof Left) && isOpenToken(think, token)) {
        const text = err instanceof Stopped ? debateStoppedText() : debateBrokeText(hintedError(err));
        sessions.pushMessage({ id: uid(), role: "ai", name: APP_NAME, tag: "debate", time: nowLabel(), text }, token);
      }
    } finally {
      debate.running = false;
      debate.stop = false;
      if (debates.get(sessionId) === debate) debates.delete(sessionId);
      think.refresh();
      refreshScreens();
    }
  }

  return { map, debate, openId, debating, openMap, closeMap, generateThinkMap, saveEditedMap, openDebateSetup, closeDebateSetup, stopDebate, leave, runDebate };
}

export function useThinkTools(think, sessions, exchange) {
  const holder = useRef(null);
  if (!holder.current) holder.current = makeThinkTools(think, sessions, exchange);
  const tools = holder.current;
  const [, setDraft] = useState(0);
  useEffect(() => () => tools.leave(), [tools]);
  const open = think.open;
  const overlays = [];
  if (tools.map.open && open) {
    const id = open.session.id;
    overlays.push(
      e(MindMapModal, {
        key: "map-" + id,
        title: deriveThinkTitle(open.session),
        fileName: deriveThinkTitle(open.session),
        map: open.session.mindMap || null,
        busy: tools.map.busyFor === id,
        error: tools.map.error && tools.map.error.id === id ? tools.map.error.text : "",
        onGenerate: () => tools.generateThinkMap(),
        onSave: (root) => tools.saveEditedMap(id, root),
        onClose: () => tools.closeMap(),
      }),
    );
  }
  if (tools.debate.setup && open) {
    overlays.push(
      renderDebateSetup({
        key: "debate-setup",
        setup: tools.debate.setup,
        ready: activeCollaborators(think.collabs),
        onChange: (patch) => {
          tools.debate.setup = { ...tools.debate.setup, ...patch };
          setDraft((n) => n + 1);
        },
        onStart: () => tools.runDebate(),
        onCancel: () => tools.closeDebateSetup(),
      }),
    );
  }
  return {
    debating: tools.debating(),
    openMap: tools.openMap,
    openDebate: tools.openDebateSetup,
    stopDebate: tools.stopDebate,
    overlays: overlays.length ? overlays : null,
  };
}
