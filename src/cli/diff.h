#pragma once

#include <optional>
#include <string>

#include "cli/commands.h"
#include "profile/profile.h"

// Comparing a reader with a profile: tarselctl diff, and the look before an apply that skips a
// reader holding the profile already.
namespace tarsel::cli {

// "-" for a profile file: standard input.
inline constexpr const char* kStandardInput = "-";

// The profile at path, or from the session's input for "-"; either is refused past
// kProfileFileMaxBytes. Errors have no field for the file itself, as ReadProfileFile's.
ProfileLoad LoadProfile(const Session& session, const std::string& path);
// The file as messages name it: "standard input" for "-".
std::string ProfileSource(const std::string& path);

// One difference in the profile's words: "msr.speed: reader 0, profile 7".
std::string DifferenceLine(const BlockDifference& difference);

// tarselctl diff: every field the reader holds differently from the profile, one line each;
// 0 when there is none, 1 when there are (or the reader failed), 2 for a bad profile.
int DiffProfile(const Session& session, const std::string& profilePath);

struct CompareFirst {
    bool force = false;   // send even when the reader holds the profile already
    bool dryRun = false;  // say what would change and send nothing
};

// The step an apply takes before sending to one open reader: it reads the reader's settings and
// compares them with profile (the blocks as they would be sent). Gives the exit status when the
// apply is to stop here: the reader holds the profile already (and force is not given), or a dry
// run, which prints the differences, or a dry run whose read failed. nullopt: go on and send.
// With force and no dry run nothing is read. A read that fails otherwise lets the apply go on:
// sending and its read-back say what is wrong.
std::optional<int> CompareBeforeApply(const Session& session, const std::string& path,
                                      const DeviceHandle& handle, const Profile& profile,
                                      const CompareFirst& options);

}  // namespace tarsel::cli
