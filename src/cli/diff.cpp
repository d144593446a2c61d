#include "cli/diff.h"

#include <istream>
#include <ostream>
#include <vector>

#include "cli/tarselctl.h"

namespace tarsel::cli {
namespace {

// Both settings blocks of the reader against the profile, in block order. nullopt when the
// reader's settings could not be read; cause says why.
std::optional<std::vector<BlockDifference>> Differences(const DeviceHandle& handle,
                                                        const Profile& profile,
                                                        std::string& cause) {
    const std::optional<Profile> held = ReadBlocks(handle, cause);
    if (!held) return std::nullopt;
    return CompareBlocks(profile, *held);
}

void WriteDifferences(const Session& session, const std::vector<BlockDifference>& differences) {
    for (const BlockDifference& difference : differences)
        session.out << DifferenceLine(difference) << '\n';
    session.out.flush();
}

}  // namespace

ProfileLoad LoadProfile(const Session& session, const std::string& path) {
    if (path != kStandardInput) return ReadProfileFile(path);
    if (!session.in) return {std::nullopt, ProfileError{"", "no standard input to read"}};
    // No more than one byte past the longest profile is read: enough to refuse it.
    std::string text;
    char chunk[4096];
    while (text.size() <= kProfileFileMaxBytes &&
           session.in->read(chunk, sizeof chunk).gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(session.in->gcount()));
    }
    if (session.in->bad()) return {std::nullopt, ProfileError{"", "cannot be read"}};
    if (text.size() > kProfileFileMaxBytes) {
        return {std::nullopt,
                ProfileError{"", "is longer than any profile (more than " +
                                     std::to_string(kProfileFileMaxBytes) + " bytes)"}};
    }
    return ParseProfile(text);
}

std::string ProfileSource(const std::string& path) {
    return path == kStandardInput ? "standard input" : path;
}

std::string DifferenceLine(const BlockDifference& difference) {
    return difference.field + ": reader " + difference.actualValue + ", profile " +
           difference.expectedValue;
}

int DiffProfile(const Session& session, const std::string& profilePath) {
    const ProfileLoad load = LoadProfile(session, profilePath);
    if (!load.profile) {
        session.err << "tarselctl: " << ProfileSource(profilePath) << ": " << load.error.Text()
                    << '\n';
        return kExitUsage;
    }
    int status = kExitOk;
    std::optional<OpenedReader> reader = OpenTheReader(session, status);
    if (!reader) return status;
    std::string cause;
    const std::optional<std::vector<BlockDifference>> differences =
        Differences(reader->handle, *load.profile, cause);
    reader->handle.Close();
    if (!differences) return session.Fail(reader->path, cause);
    WriteDifferences(session, *differences);
    return differences->empty() ? kExitOk : kExitFailure;
}

std::optional<int> CompareBeforeApply(const Session& session, const std::string& path,
                                      const DeviceHandle& handle, const Profile& profile,
                                      const CompareFirst& options) {
    if (options.force && !options.dryRun) return std::nullopt;
    std::string cause;
    const std::optional<std::vector<BlockDifference>> differences =
        Differences(handle, profile, cause);
    if (!differences) {
        if (options.dryRun) return session.Fail(path, "cannot tell what would change: " + cause);
        return std::nullopt;
    }
    if (differences->empty()) {
        if (options.force) {
            session.out << path
                        << ": already holds the profile; --force would send it again (dry run: "
                           "nothing sent)\n";
        } else {
            session.out << path
                        << ": already holds the profile; nothing sent (--force sends it anyway)\n";
        }
        session.out.flush();
        return kExitOk;
    }
    if (!options.dryRun) return std::nullopt;
    session.out << path << ": would change " << differences->size()
                << (differences->size() == 1 ? " field" : " fields")
                << " (dry run: nothing sent)\n";
    WriteDifferences(session, *differences);
    return kExitOk;
}

}  // namespace tarsel::cli
