import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { SNAPSHOT, readFixtures } from "../../tests/support/import/fixture-snapshot.js";

test("every existing import fixture reads exactly as the stored snapshot", async () => {
  const stored = JSON.parse(readFileSync(SNAPSHOT, "utf8"));
  const now = await readFixtures();
  for (const name of Object.keys(stored)) assert.deepEqual(now[name], stored[name], name);
});
