#pragma once

namespace tarsel::bench {

// Median time of CMD_GET_VERSION against the virtual reader over the least time the exchange can
// take, with 9-byte and with 65-byte reports.
void PrintExchangeFigures();

}  // namespace tarsel::bench
