#pragma once

namespace tarsel::bench {

// Stop latency of an idle listening worker (median, target <= 50 ms) and the CPU an idle worker
// uses on an open virtual reader (target <= 0.5 %).
void PrintListenWorkerFigures();

}  // namespace tarsel::bench
