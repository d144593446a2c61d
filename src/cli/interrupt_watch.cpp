// The POSIX side of InterruptWatch: every signal call of tarselctl is here.
#include "cli/interrupt_watch.h"

#include <pthread.h>
#include <signal.h>

namespace tarsel::cli {
namespace {

sigset_t WatchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

InterruptWatch::InterruptWatch() {
    // A reader of the output that has gone (| head -1) makes writes fail with EPIPE instead of
    // killing the process: the commands report it, or end as they should (listen).
    signal(SIGPIPE, SIG_IGN);
    const sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    thread_ = std::thread(&InterruptWatch::Watch, this);
}

InterruptWatch::~InterruptWatch() {
    // sigwait() also takes a signal sent to its own thread: that is how the thread is woken.
    stopping_ = true;
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
}

void InterruptWatch::Watch(InterruptWatch* self) {
    const sigset_t set = WatchedSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (self->stopping_) return;
        // The first request decides the exit status; a second one changes nothing, so pressing
        // Ctrl-C again never cuts a frame either.
        int none = 0;
        self->exitStatus_.compare_exchange_strong(
            none, signal == SIGINT ? kExitInterrupted : kExitTerminated);
        self->token_.Cancel();
    }
}

}  // namespace tarsel::cli
