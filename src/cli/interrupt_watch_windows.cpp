// InterruptWatch on Windows: Ctrl+C, Ctrl+Break and closing the console arrive as console
// control events, each on a thread the system starts for it, where taking the token's lock is
// allowed. Every console call of tarselctl is here.
//
// Logging off and shutting down never reach this handler: Windows sends those events only to
// console programs that load neither user32 nor gdi32, and tarselctl loads user32 for its device
// notification window. At a logoff or shutdown the system ends tarselctl without asking; a
// profile being written is then either the old file or the new one, never a cut one.
#include <windows.h>

#include <mutex>

#include "cli/interrupt_watch.h"

namespace tarsel::cli {
namespace {

// The watch while main() has it; the mutex keeps a late handler from reaching a destroyed one.
std::mutex currentMutex;
InterruptWatch* current = nullptr;
// Set once main() is done with the watch. For closing the console the system ends the process as
// soon as the handler returns, so the handler waits for this instead: the
// command stops at its next gap between exchanges, says what it did, and main() returns. The
// system gives that a few seconds at most, which is plenty between two exchanges.
HANDLE finished = nullptr;

}  // namespace

// The console handler, a friend of InterruptWatch; it reaches the watch through current.
class InterruptWatchAccess {
  public:
    static BOOL WINAPI Handle(DWORD event) {
        int status = 0;
        switch (event) {
            case CTRL_C_EVENT:
            case CTRL_BREAK_EVENT:
                status = kExitInterrupted;
                break;
            case CTRL_CLOSE_EVENT:
                status = kExitTerminated;
                break;
            default:
                return FALSE;
        }
        {
            std::lock_guard lock(currentMutex);
            if (!current) return FALSE;  // the default: the process ends
            // The first request decides the exit status; a second one changes nothing, so
            // pressing Ctrl+C again never cuts a frame either.
            int none = 0;
            current->exitStatus_.compare_exchange_strong(none, status);
            current->token_.Cancel();
        }
        if (status == kExitTerminated && finished) ::WaitForSingleObject(finished, INFINITE);
        return TRUE;
    }
};

InterruptWatch::InterruptWatch() {
    finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        std::lock_guard lock(currentMutex);
        current = this;
    }
    ::SetConsoleCtrlHandler(&InterruptWatchAccess::Handle, TRUE);
}

InterruptWatch::~InterruptWatch() {
    // A handler still waiting for a close lets the process end now that main() is through.
    {
        std::lock_guard lock(currentMutex);
        current = nullptr;
    }
    if (finished) ::SetEvent(finished);
    ::SetConsoleCtrlHandler(&InterruptWatchAccess::Handle, FALSE);
}

// Not used on Windows: the system calls the handler on a thread of its own.
void InterruptWatch::Watch(InterruptWatch*) {}

}  // namespace tarsel::cli
