// Serves the built page on loopback, for looking at it in a plain browser.
import { join } from "node:path";
import { ROOT } from "./bundle.mjs";
import { serveDir } from "../tests/support/server.js";

const port = Number(process.env.PORT || 8765);
const { url } = await serveDir(join(ROOT, "dist"), { port });
console.log(`Penmoor is served at ${url}/ (Ctrl+C to stop)`);
