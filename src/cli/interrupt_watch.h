#pragma once

#include <atomic>
#include <thread>

#include "platform/cancel_token.h"

namespace tarsel::cli {

// Exit statuses of a run that an interrupt ended, as shells report a process the signal killed.
inline constexpr int kExitInterrupted = 130;  // Ctrl-C (SIGINT; on Windows also Ctrl+Break)
inline constexpr int kExitTerminated = 143;   // a request to end (SIGTERM; on Windows closing
                                              // the console)

// Turns the system's requests to stop (Ctrl-C, SIGTERM; on Windows also Ctrl+Break and closing
// the console) into a raised token, so that tarselctl stops between
// two exchanges with the reader instead of in the middle of a frame, and says what was done.
// Nothing else happens when one comes: the commands look at the token.
//
// All system calls of this live in one file per operating system. On Linux the signals are
// blocked in every thread and taken by a thread of their own with sigwait(), since a signal
// handler may not take the token's lock. Construct it first in main(), before any other thread
// starts, so that every thread inherits the blocked signals. On Windows the system runs a
// console control handler on a thread it starts for each event, so no thread of our own is
// needed there.
class InterruptWatch {
  public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Raised by the first interrupt.
    CancelToken* Token() { return &token_; }
    // kExitInterrupted or kExitTerminated after the first interrupt, by its kind; 0 before.
    int ExitStatus() const { return exitStatus_.load(); }

  private:
    friend class InterruptWatchAccess;  // the Windows console handler
    static void Watch(InterruptWatch* self);

    CancelToken token_;
    std::atomic<int> exitStatus_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace tarsel::cli
