/*
 * Blocks the calling thread to provide the link's real pause.
 */
#include "link/sleeper.h"

#include <thread>

namespace tarsel::link {

void SleepFor(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

}  // namespace tarsel::link
