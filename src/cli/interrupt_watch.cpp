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

CancelToken* InterruptWatch::Catch() {
    catching_ = true;
    return &token_;
}

void InterruptWatch::Watch(InterruptWatch* self) {
    const sigset_t set = WatchedSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (self->stopping_) return;
        if (self->catching_) {
            self->token_.Cancel();
            continue;
        }
        // Nobody is listening for it: the signal does what it always does.
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigaction(signal, &byDefault, nullptr);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(signal);
    }
}

}  // namespace tarsel::cli
