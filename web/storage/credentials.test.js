import { test } from "node:test";
import assert from "node:assert/strict";
import { makeBrowserVault, makeShellCredentials } from "./credentials.js";
import { createFakeBridge } from "../../tests/support/fake-bridge.js";
import { memoryKeeper } from "../../tests/support/web-storage.js";

const bytesContain = (bytes, text) => Buffer.from(bytes).includes(Buffer.from(text));

test("browser vault: keys come back, are kept encrypted, under a key that cannot be read out", async () => {
  const keeper = memoryKeeper();
  const vault = makeBrowserVault({ keeper });
  const secret = "sk-ant-api03-very-secret-key";
  await vault.set("\u2192keyring:collab:a", secret);
  await vault.set("\u2192keyring:collab:b", "second");
  assert.equal(await vault.get("\u2192keyring:collab:a"), secret);

  const entry = keeper.entries.get("\u2192keyring:collab:a");
  assert.equal(entry.iv.length, 12);
  assert.ok(!bytesContain(entry.data, secret), "the entry holds no key in the clear");
  assert.equal(keeper.key.extractable, false);
  assert.deepEqual(keeper.key.usages.sort(), ["decrypt", "encrypt"]);
  await assert.rejects(crypto.subtle.exportKey("raw", keeper.key));

  // another window (a second vault over the same keeper) reads what the first wrote
  assert.equal(await makeBrowserVault({ keeper }).get("\u2192keyring:collab:b"), "second");

  // writing the same key twice never reuses an IV
  await vault.set("\u2192keyring:collab:a", secret);
  assert.notDeepEqual(keeper.entries.get("\u2192keyring:collab:a").iv, entry.iv);
});

test("browser vault: missing, moved or damaged entries fail to read", async () => {
  const keeper = memoryKeeper();
  const vault = makeBrowserVault({ keeper });
  await assert.rejects(vault.get("\u2192keyring:none"), /No key/);
  await vault.set("\u2192keyring:collab:a", "alpha");
  keeper.entries.set("\u2192keyring:collab:b", keeper.entries.get("\u2192keyring:collab:a"));
  await assert.rejects(vault.get("\u2192keyring:collab:b"), /could not be unlocked/, "an entry is bound to its reference");
  const e = keeper.entries.get("\u2192keyring:collab:a");
  const damaged = new Uint8Array(e.data);
  damaged[0] ^= 1;
  keeper.entries.set("\u2192keyring:collab:a", { iv: e.iv, data: damaged });
  await assert.rejects(vault.get("\u2192keyring:collab:a"), /could not be unlocked/);
  await vault.delete("\u2192keyring:collab:a");
  assert.equal(keeper.entries.size, 1);
});

test("browser vault without IndexedDB or WebCrypto says why it cannot keep keys", async () => {
  await assert.rejects(makeBrowserVault({ keeper: memoryKeeper(), subtle: null }).set("r", "k"), /no safe place/);
});

test("shell credentials go through the bridge's keyring", async () => {
  const bridge = createFakeBridge();
  const store = makeShellCredentials(bridge);
  await store.set("\u2192keyring:x", "k");
  assert.deepEqual(bridge.__fake.keyring(), { "\u2192keyring:x": "k" });
  assert.equal(await store.get("\u2192keyring:x"), "k");
  await store.delete("\u2192keyring:x");
  await assert.rejects(store.get("\u2192keyring:x"));
});
