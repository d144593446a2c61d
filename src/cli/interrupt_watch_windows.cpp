// InterruptWatch on Windows: Ctrl+C, Ctrl+Break and closing the console arrive as console control
// events, each on a thread the system starts for it, where taking the token's lock is allowed.
#include <windows.h>

#include "cli/interrupt_watch.h"

namespace tarsel::cli {
namespace {

std::atomic<InterruptWatch*> current{nullptr};

}  // namespace

// The console handler, a friend of InterruptWatch; it reaches the watch through current.
class InterruptWatchAccess {
public:
    static BOOL WINAPI Handle(DWORD event) {
        if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
        InterruptWatch* watch = current.load();
        if (!watch) return FALSE;  // the default: the process ends
        // The first request decides the exit status, as on Linux; Ctrl+C is SIGINT's, the others
        // ask the program to end, as SIGTERM does.
        int none = 0;
        watch->exitStatus_.compare_exchange_strong(none, event == CTRL_C_EVENT ? kExitInterrupted : kExitTerminated);
        watch->token_.Cancel();
        return TRUE;
    }
};

InterruptWatch::InterruptWatch() {
    current = this;
    ::SetConsoleCtrlHandler(&InterruptWatchAccess::Handle, TRUE);
}

InterruptWatch::~InterruptWatch() {
    ::SetConsoleCtrlHandler(&InterruptWatchAccess::Handle, FALSE);
    current = nullptr;
}

// Not used on Windows: the system calls the handler on a thread of its own.
void InterruptWatch::Watch(InterruptWatch*) {}

}  // namespace tarsel::cli
