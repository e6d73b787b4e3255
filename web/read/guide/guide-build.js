// Building the reading guide of the open reading: the article sorted part by
// part (three requests at a time, each part tried twice, the next
// collaborator from scratch when one sorts nothing), then the plan (overview
// and questions) and, when it gave too many groups, the merge. The result is
// stored into the reading the build began on, open or not, through
// `patchGuide`: one step of that reading's queue, starting from the reading as
// it is when the step runs.
import { L, aiLanguageName } from "../../foundation/lang.js";
import { readSetting } from "../../storage/settings.js";
import { callProvider } from "../../ai/call.js";
import { extractJson } from "../../ai/replies.js";
import { collabName, activeCollaborators } from "../../ai/providers.js";
import { quickResponder } from "../../ai/rounds.js";
import { clock } from "../clock.js";
import { deriveReadingTitle } from "../session/sessions-model.js";
import { firstReadyCollab } from "../ready-collab.js";
import {
  cutParts,
  qTarget,
  sortSystemText,
  sortUserText,
  readSortReply,
  planSystemText,
  planUserText,
  mergeSystemText,
  mergeUserText,
  readOverview,
  readGroups,
  mergeAccepted,
  couldNotReadText,
  nothingCloseText,
  sorterStartText,
  partDoneText,
  planBusyText,
} from "./guide-model.js";
import { hintedError } from "../../ai/error-hints.js";

const SORT_WORKERS = 3;
const SORT_ATTEMPTS = 2;
export const GUIDE_TUTOR_SETTING = "guide-tutor";

/** Who writes and marks the questions among the active collaborators. */
export function guideTutor(active) {
  const list = Array.isArray(active) ? active : [];
  const id = readSetting(GUIDE_TUTOR_SETTING, "");
  return (
    (id && list.find((c) => c.id === id)) ||
    list.find((c) => c.providerId === "anthropic" || /claude/i.test(String(c.modelId || ""))) ||
    quickResponder(list)
  );
}

/**
 * Applies `fn` to the guide of reading `id` and stores the result: through the
 * open reading's save when it is open, else in its stored record (one queued
 * step; a missing or unreadable record is left alone). `fn` returning
 * undefined changes nothing. Failures are ignored.
 */
export function makePatchGuide(rc) {
  return (id, fn) =>
    Promise.resolve(
      rc.store.forReading(
        id,
        () => {
          const cur = rc.sessionRef.current;
          const next = fn(cur.guide || {});
          if (next !== undefined) rc.store.saveSession({ ...cur, guide: next });
        },
        (stored) => {
          const next = fn(stored.guide || {});
          return next === undefined ? undefined : { ...stored, guide: next };
        },
      ),
    ).catch(() => undefined);
}


/**
 * `ui`: setBusy(text), setError(text|null), clearAfterBuild(), each about the
 * open reading. A build keeps to the reading it began on: what it has to say
 * reaches the view only while that reading is open, and a build of another
 * reading may run beside it.
 */
export function createGuideBuilder(rc, patchGuide, ui) {
  const building = new Map(); // reading id → its build's busy text
  const isOpen = (id) => !!rc.sessionRef.current && rc.sessionRef.current.id === id;
  const busy = (id, text) => {
    building.set(id, text);
    if (isOpen(id)) ui.setBusy(text);
  };

  async function sortWith(id, collab, parts, paras, title) {
    const name = collabName(collab);
    const tiers = new Array(paras.length).fill(null);
    const gists = new Array(paras.length).fill("");
    let next = 0;
    let done = 0;
    let sorted = 0;
    let lastError = null;
    const worker = async () => {
      while (next < parts.length) {
        const k = next++;
        const part = parts[k];
        for (let attempt = 0; attempt < SORT_ATTEMPTS; attempt++) {
          try {
            const raw = await callProvider(collab, sortSystemText(aiLanguageName()), sortUserText(title, paras, part, k === 0), { feature: "guide" });
            const got = readSortReply(raw, part);
            if (!got.size) throw new Error(couldNotReadText());
            for (const [i, r] of got) {
              if (tiers[i] === null) sorted++;
              tiers[i] = r.tier;
              gists[i] = r.gist;
            }
            break;
          } catch (err) {
            lastError = err;
          }
        }
        done++;
        if (parts.length > 1) busy(id, partDoneText(name, done, parts.length));
      }
    };
    await Promise.all(Array.from({ length: Math.min(SORT_WORKERS, parts.length) }, worker));
    return { tiers, gists, sorted, lastError };
  }

  async function ask(collab, system, prompt) {
    return extractJson(await callProvider(collab, system, prompt, { feature: "guide" }));
  }

  async function buildGuide() {
    const s = rc.sessionRef.current;
    if (!s || building.has(s.id)) return;
    const active = activeCollaborators(rc.collabsRef.current);
    const first = firstReadyCollab(rc.collabsRef.current);
    if (!first) {
      ui.setError(L("Add an API key in Settings (⚙ at the top right) first.", "先在右上角 ⚙「设置」里填上 API key。"));
      return;
    }
    ui.setError(null);
    const id = s.id;
    building.set(id, "");
    const paras = s.paras;
    const title = deriveReadingTitle(s);
    const parts = cutParts(paras);
    try {
      // the sort, one candidate after another
      const failedNames = [];
      let lastError = null;
      let sorter = null;
      let result = null;
      for (const cand of [first, ...active.filter((c) => c !== first)]) {
        busy(id, sorterStartText(failedNames, collabName(cand), parts.length));
        const r = await sortWith(id, cand, parts, paras, title);
        if (r.sorted > 0) {
          sorter = cand;
          result = r;
          break;
        }
        lastError = r.lastError || lastError;
        failedNames.push(collabName(cand));
      }
      if (!sorter) throw lastError || new Error(couldNotReadText());
      const unsorted = result.tiers.filter((t) => t === null).length;
      const tiers = result.tiers.map((t) => t || "skim");
      const gists = result.gists;
      const closeCount = tiers.filter((t) => t === "close").length;
      if (!closeCount) throw new Error(nothingCloseText());

      // the plan and the merge: any failure leaves the guide as far as it got
      const q = qTarget(closeCount);
      const tutor = guideTutor(active) || sorter;
      let overview = null;
      let groups = [];
      try {
        busy(id, planBusyText(collabName(tutor)));
        const planSystem = planSystemText(q, aiLanguageName());
        const planUser = planUserText(title, paras, tiers, gists);
        let plan = null;
        try {
          plan = await ask(tutor, planSystem, planUser);
        } catch (err) {
          if (tutor === sorter) throw err;
        }
        if (tutor !== sorter && !(plan && (plan.overview || plan.groups))) plan = await ask(sorter, planSystem, planUser);
        overview = readOverview(plan);
        groups = readGroups(plan && plan.groups, tiers);
        if (groups.length > q + 1) {
          const merged = readGroups((await ask(tutor, mergeSystemText(q, aiLanguageName()), mergeUserText(groups)))?.groups, tiers);
          if (mergeAccepted(groups, merged)) groups = merged;
        }
      } catch {
        // the sorting alone still makes a guide
      }

      const guide = { createdAt: clock.now(), byName: collabName(sorter), tiers, gists, overview, groups, unsorted, read: {} };
      await patchGuide(id, (stored) => ({ on: stored.on !== false, ...guide }));
      if (isOpen(id)) ui.clearAfterBuild();
    } catch (err) {
      if (isOpen(id)) ui.setError(L("Couldn’t make the guide: ", "导读没做成：") + hintedError(err));
    } finally {
      building.delete(id);
      if (isOpen(id)) ui.setBusy("");
    }
  }

  /** The busy text of the build of reading `id` ("" when none runs). */
  const busyTextFor = (id) => building.get(id) || "";

  return { buildGuide, busyTextFor };
}
