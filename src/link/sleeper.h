#pragma once

#include <chrono>
#include <functional>

namespace tarsel::link {

// How the link pauses between reports. The real one sleeps; a test or a fuzz target hands in one
// that records or skips the pauses, so the exchange logic runs without the reader's timing.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

// The real pause: blocks the calling thread for duration.
void SleepFor(std::chrono::milliseconds duration);

}  // namespace tarsel::link
