#pragma once

#include <string>

#include "cli/commands.h"

// tarselctl status: the bench view of many readers against one profile.
namespace tarsel::cli {

// Every reader present, one line each (one JSON object each with --json): port, serial, device
// ID, version text and whether it holds the profile, differs (in which fields), is in use or
// gives no answer. The readers are asked in parallel, one thread each, so many take about as
// long as one. The device ID is not compared: each reader keeps its own, as apply and watch
// leave it. 0 when every reader holds the profile; 1 when any differs or failed (or none is
// present); 2 for a profile that does not load; the interrupt's status when interrupted.
int ShowStatus(const Session& session, const std::string& profilePath);

}  // namespace tarsel::cli
