// Read mode's time source: its timers (position save, restore, the resume
// toast, reveals and flashes) run on this clock, which tests may replace.
import { settableClock } from "../foundation/clock.js";

export const [clock, setReadClock] = settableClock();
