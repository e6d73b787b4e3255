// The machine's processes by parent, read from /proc: for the benches that
// measure the memory of a program and every process it started.
import { readdirSync, readFileSync } from "node:fs";

/** parent pid → its children's pids, as /proc stands now (a process that ended meanwhile is left out). */
export function childrenOf() {
  const kids = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!kids.has(ppid)) kids.set(ppid, []);
      kids.get(ppid).push(Number(name));
    } catch {
      // ended meanwhile
    }
  }
  return kids;
}
