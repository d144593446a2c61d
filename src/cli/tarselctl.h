#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/cancel_token.h"
#include "platform/hid_host.h"

// tarselctl: the reader's settings as profiles, applied and verified, from a shell.
namespace tarsel::cli {

// Exit statuses (an interrupt gives kExitInterrupted or kExitTerminated, see interrupt_watch.h).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a reader failed, or did not hold what was applied
inline constexpr int kExitUsage = 2;    // the command line or the profile file is at fault

// How the virtual reader is to behave under --simulate.
struct SimulateOptions {
    bool refusing = false;  // it refuses every command, to show how failures are reported
    // The command is listen: the reader starts reporting (HID custom on both sides) and swipes
    // and touches by itself now and then, so that a trial sees lines at once.
    bool listening = false;
    // The command runs until stopped (listen, watch): its lines go out as they come, not held
    // until the virtual reader's settings are kept at the end.
    bool runsUntilStopped = false;
    // A profile file the virtual reader's settings are loaded from at the start (when it exists)
    // and kept in at the end, so that it holds them from one run to the next; empty: it starts
    // with the factory settings and forgets them.
    std::string stateFile;
};

// What a run talks to and writes to. main() gives the machine's readers, or the virtual reader,
// and the process's streams; tests give their own.
struct Environment {
    // Called once per run, before any reader is looked for; simulate is nullptr without
    // --simulate. Every command of the run works on this host.
    std::function<std::shared_ptr<HidHost>(const SimulateOptions* simulate)> makeHost;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    std::istream* in = nullptr;  // for "-" as a profile file; may be null (then "-" is refused)
    // Raised when the user interrupts (Ctrl-C, SIGTERM): commands stop between two exchanges,
    // say what was done and end with interruptStatus(). listen ends cleanly with success.
    CancelToken* interrupt = nullptr;
    std::function<int()> interruptStatus;
    // The clock of listen's time stamps; the system clock when empty.
    std::function<std::chrono::system_clock::time_point()> now;
};

// Runs one command line (argv[0] is the program). Returns the exit status.
int RunTarselctl(int argc, const char* const* argv, const Environment& environment);

}  // namespace tarsel::cli
