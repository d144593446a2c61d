#pragma once

#include <atomic>
#include <thread>

#include "platform/cancel_token.h"

namespace tarsel::cli {

// Turns SIGINT and SIGTERM (on Windows: Ctrl+C, Ctrl+Break, closing the console) into a
// cancelled token once Catch() has been called, and before that lets them end the process as
// usual. A signal handler may not take the token's lock, so the
// signals are blocked in every thread and taken by a thread of their own with sigwait().
// Construct it first in main(), before any other thread starts, so that every thread inherits
// the blocked signals.
class InterruptWatch {
  public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    CancelToken* Catch();

  private:
    friend class InterruptWatchAccess;  // the Windows console handler
    static void Watch(InterruptWatch* self);

    CancelToken token_;
    std::atomic<bool> catching_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace tarsel::cli
