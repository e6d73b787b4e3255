process.env.TZ = "Asia/Shanghai";

import { test } from "node:test";
import assert from "node:assert/strict";
import { lastBackupText } from "./backup-view.js";
import { setLang } from "../foundation/lang.js";

test("the time of the last backup: today or the local date, then the local time; none yet", (t) => {
  t.after(() => setLang("en"));
  const now = new Date(2025, 2, 10, 9, 0);
  const cases = [
    ["2025-03-09T17:05:00.000Z", "Last backup: today 01:05", "上次备份：今天 01:05"], // already the 10th here
    ["2025-03-09T15:59:00.000Z", "Last backup: 2025-03-09 23:59", "上次备份：2025-03-09 23:59"],
    ["", "No backup yet — the first is made a minute after the app opens.", "还没有备份 —— App 打开一分钟内会做第一份。"],
    ["not a time", "No backup yet — the first is made a minute after the app opens.", "还没有备份 —— App 打开一分钟内会做第一份。"],
  ];
  for (const [iso, en, zh] of cases) {
    setLang("en");
    assert.equal(lastBackupText(iso, now), en, iso);
    setLang("zh");
    assert.equal(lastBackupText(iso, now), zh, iso);
  }
});
