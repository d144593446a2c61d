#pragma once

#include <chrono>
#include <string>

#include "cli/commands.h"

// tarselctl watch: a site's profile on every reader, the moment it is plugged in.
namespace tarsel::cli {

struct WatchTimings {
    // A reader another program holds (tarsel-demo, say) is tried again this often until it is
    // released: no system tells when an advisory lock goes, so a bounded interval has to do.
    std::chrono::milliseconds inUseRetry{3000};
    // The readers present are looked at again this often even when the host reports no device
    // events (a host without them, or an event lost), so no reader waits for ever.
    std::chrono::milliseconds rescan{30000};
};

// Runs until interrupted. The profile file is read once, at the start: a profile that does not
// load ends the run at once with kExitUsage; a changed file takes effect at the next start.
// Every reader present at the start and every one plugged in later gets the profile, one reader
// at a time (so never two exchanges with one reader at once): skipped when it holds it already,
// else applied and verified, keeping its own device ID, as apply does. One line per reader and
// outcome (one JSON object per line with session.json). A reader unplugged during the apply is
// reported with what it was given, and the watch goes on; plugged in again, it is served again.
// An interrupt ends the run between two exchanges, with kExitOk: that is how it is meant to end.
int WatchProfile(const Session& session, const std::string& profilePath,
                 const WatchTimings& timings = WatchTimings{});

}  // namespace tarsel::cli
