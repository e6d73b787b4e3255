// Whether a newer Penmoor is out: the version file on the product's web site,
// read through the desktop shell's HTTP service, and the version rule. The
// download address offered to the person is one on the product's own site,
// whatever the file says.
import { appVersion } from "../foundation/services.js";
import { shellBridge } from "../storage/store.js";
import { netFetch } from "../ai/call.js";
import { serviceHost } from "../ai/providers.js";

// The site's host is on the shell's HTTP allow-list, beside the AI services'.
const SITE_HOST = serviceHost("site");

/** The product's web site. */
export const SITE_URL = `https://${SITE_HOST}/`;
/** The version file: { version, url? }. */
export const UPDATE_INFO_URL = SITE_URL + "version.json";
/** Where the site offers the download when the version file names no usable address. */
export const DOWNLOAD_URL = SITE_URL + "#download";

const versionParts = (v) =>
  String(v ?? "")
    .split(".")
    .slice(0, 3)
    .map((part) => {
      const n = Number(part.trim() === "" ? NaN : part);
      return Number.isFinite(n) ? n : 0;
    });

/**
 * Whether `latest` is a higher version than `current`: the first three
 * numeric parts compared in order; a missing or non-numeric part counts as 0.
 */
export function isNewerVersion(latest, current) {
  const a = versionParts(latest);
  const b = versionParts(current);
  for (let i = 0; i < 3; i++) {
    const x = a[i] ?? 0;
    const y = b[i] ?? 0;
    if (x !== y) return x > y;
  }
  return false;
}

/**
 * The address the "Download" buttons open: the version file's own address
 * when it is an https address on the product's site, else the site's
 * download place. A file on the site that was tampered with, or a mistake in
 * it, can then never send the person elsewhere.
 */
export function downloadAddress(url) {
  if (typeof url !== "string" || !url) return DOWNLOAD_URL;
  let u;
  try {
    u = new URL(url);
  } catch {
    return DOWNLOAD_URL;
  }
  const own = u.protocol === "https:" && u.hostname === SITE_HOST && u.port === "" && !u.username && !u.password;
  return own ? u.href : DOWNLOAD_URL;
}

/**
 * Reads the version file and resolves to { current, latest, url, newer }.
 * Fails outside the desktop shell, on a network failure, on a status other
 * than success ("HTTP " + status) and on a reply that is not JSON.
 */
export async function checkForUpdate() {
  if (!shellBridge()) throw new Error("The update check runs inside the desktop app only.");
  const res = await netFetch(`${UPDATE_INFO_URL}?t=${Date.now()}`, { method: "GET", headers: { Accept: "application/json" } });
  if (!res.ok) throw new Error("HTTP " + res.status);
  const info = JSON.parse(await res.text());
  const current = await appVersion();
  const file = info && typeof info === "object" && !Array.isArray(info) ? info : {};
  const latest = file.version === undefined || file.version === null ? "" : String(file.version);
  return {
    current,
    latest,
    url: downloadAddress(typeof file.url === "string" ? file.url : ""),
    newer: latest !== "" && isNewerVersion(latest, current),
  };
}
