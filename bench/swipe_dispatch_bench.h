#pragma once

namespace tarsel::bench {

// How long a swipe takes from the virtual reader to the swipe test page, over the least time its
// reports allow (median, target <= 1.10).
void PrintSwipeDispatchFigures();

}  // namespace tarsel::bench
