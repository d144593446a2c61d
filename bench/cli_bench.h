#pragma once

namespace tarsel::bench {

// Wall time of `tarselctl --simulate apply` (the whole process: start, every exchange, exit)
// over the least time the protocol's pauses allow for the exchanges it makes.
void PrintCliFigures();

}  // namespace tarsel::bench
