#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "profile/json_text.h"
#include "profile/profile.h"

// Comparing a reader with a profile: tarselctl diff, and the look before an apply that skips a
// reader holding the profile already.
namespace tarsel::cli {

// The profile at path, or from the session's input for "-"; either is refused past
// kProfileFileMaxBytes. Errors have no field for the file itself, as ReadProfileFile's.
ProfileLoad LoadProfile(const Session& session, const std::string& path);
// The file as messages name it: "standard input" for "-".
std::string ProfileSource(const std::string& path);

// One difference in the profile's words: "msr.speed: reader 0, profile 7".
std::string DifferenceLine(const BlockDifference& difference);
// The differences as a JSON array of {"field", "reader", "profile"}, values as JSON where they
// are JSON ("true", "\"keyboard\"") and as text otherwise.
OrderedJson DifferencesJson(const std::vector<BlockDifference>& differences);

// diff's exit statuses, as diff and cmp have them.
inline constexpr int kExitDiffers = 1;      // the reader holds the profile differently
inline constexpr int kExitNotCompared = 2;  // no comparison: usage, profile, or reader at fault

// tarselctl diff: every field the reader holds differently from the profile, one line each (or
// one JSON object with --json); 0 when there is none, 1 when there are, 2 when no comparison
// could be made, the interrupt's status when interrupted.
int DiffProfile(const Session& session, const std::string& profilePath);

struct CompareFirst {
    bool force = false;   // send even when the reader holds the profile already
    bool dryRun = false;  // say what would change and send nothing
};

// The step an apply takes before sending to one reader, once it has read what the reader holds:
// it compares held with asSent (the blocks as they would be sent, the reader's own device ID
// kept unless the apply sets it). Gives the exit status when the apply is to stop here: the
// reader holds the profile already (and force is not given), or a dry run, which prints the
// differences. nullopt: go on and send.
std::optional<int> CompareBeforeApply(const Session& session, const std::string& path,
                                      const Profile& held, const Profile& asSent,
                                      const CompareFirst& options);

}  // namespace tarsel::cli
