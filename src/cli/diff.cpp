#include "cli/diff.h"

#include <istream>
#include <ostream>

#include "cli/tarselctl.h"

namespace tarsel::cli {
namespace {

void WriteDifferences(const Session& session, const std::vector<BlockDifference>& differences) {
    for (const BlockDifference& difference : differences)
        session.out << DifferenceLine(difference) << '\n';
    session.out.flush();
}

// A difference's value as JSON where it is JSON ("true", "\"keyboard\""), else as its text.
OrderedJson ValueJson(const std::string& value) {
    OrderedJson parsed = OrderedJson::parse(value, nullptr, false);
    return parsed.is_discarded() ? OrderedJson(value) : parsed;
}

// diff --json: one object for the reader.
void WriteDiffJson(const Session& session, const std::string& path, const char* outcome,
                   const std::vector<BlockDifference>& differences, const std::string& error) {
    OrderedJson line = OrderedJson::object();
    line["reader"] = path;
    line["outcome"] = outcome;
    line["differences"] = DifferencesJson(differences);
    if (!error.empty()) line["error"] = error;
    session.out << line.dump() << '\n';
    session.out.flush();
}

}  // namespace

ProfileLoad LoadProfile(const Session& session, const std::string& path) {
    if (path != kStandardStream) return ReadProfileFile(path);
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
    return path == kStandardStream ? "standard input" : path;
}

std::string DifferenceLine(const BlockDifference& difference) {
    return difference.field + ": reader " + difference.actualValue + ", profile " +
           difference.expectedValue;
}

OrderedJson DifferencesJson(const std::vector<BlockDifference>& differences) {
    OrderedJson all = OrderedJson::array();
    for (const BlockDifference& d : differences) {
        OrderedJson entry = OrderedJson::object();
        entry["field"] = d.field;
        entry["reader"] = ValueJson(d.actualValue);
        entry["profile"] = ValueJson(d.expectedValue);
        all.push_back(std::move(entry));
    }
    return all;
}

int DiffProfile(const Session& session, const std::string& profilePath) {
    const ProfileLoad load = LoadProfile(session, profilePath);
    if (!load.profile) {
        session.err << "tarselctl: " << ProfileSource(profilePath) << ": " << load.error.Text()
                    << '\n';
        return kExitUsage;
    }
    if (session.Interrupted()) return session.InterruptedStatus();
    int status = kExitOk;
    std::optional<OpenedReader> reader = OpenTheReader(session, status);
    if (!reader) return status;
    // Reads only, but each is a whole exchange: an interrupt stops the diff between them.
    std::string cause;
    const std::optional<Profile> held = ReadBlocks(reader->handle, cause, session.interrupt);
    reader->handle.Close();
    if (session.Interrupted()) {
        if (session.json) {
            WriteDiffJson(session, reader->path, "interrupted", {},
                          "interrupted; nothing was compared");
        } else {
            session.Fail(reader->path, "interrupted; nothing was compared");
        }
        return session.InterruptedStatus();
    }
    if (!held) {
        if (!session.json) return session.Fail(reader->path, cause);
        WriteDiffJson(session, reader->path, "failed", {}, cause);
        return kExitFailure;
    }
    const std::vector<BlockDifference> differences = CompareBlocks(*load.profile, *held);
    if (session.json) {
        WriteDiffJson(session, reader->path, differences.empty() ? "same" : "different",
                      differences, "");
    } else {
        WriteDifferences(session, differences);
    }
    return differences.empty() ? kExitOk : kExitFailure;
}

std::optional<int> CompareBeforeApply(const Session& session, const std::string& path,
                                      const Profile& held, const Profile& asSent,
                                      const CompareFirst& options) {
    if (options.force && !options.dryRun) return std::nullopt;
    const std::vector<BlockDifference> differences = CompareBlocks(asSent, held);
    if (!differences.empty() && !options.dryRun) return std::nullopt;
    if (session.json) {
        OrderedJson line = OrderedJson::object();
        line["reader"] = path;
        line["outcome"] = differences.empty() ? "already-held" : "dry-run";
        line["msr"] = "not-sent";
        line["ibutton"] = "not-sent";
        if (options.dryRun) line["dryRun"] = true;
        line["differences"] = DifferencesJson(differences);
        session.out << line.dump() << '\n';
        session.out.flush();
        return kExitOk;
    }
    if (differences.empty()) {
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
    session.out << path << ": would change " << differences.size()
                << (differences.size() == 1 ? " field" : " fields") << " (dry run: nothing sent)\n";
    WriteDifferences(session, differences);
    return kExitOk;
}

}  // namespace tarsel::cli
