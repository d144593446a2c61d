#pragma once

namespace tarsel::bench {

// Wall time of `tarselctl status` (in process) over 8 virtual readers over its time for one: the
// readers are asked in parallel, so the figure shows what the threads leave of the waiting.
void PrintStatusFigures();

}  // namespace tarsel::bench
