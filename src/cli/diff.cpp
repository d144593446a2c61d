/*
 * Compares a reader's settings with a profile, for the diff command and for the check an apply
 * makes before it sends. For diff, the profile is loaded first, then the reader is opened, read
 * and closed, and only then are the two compared; a private status keeps "different" apart from
 * the failures until DiffProfile turns it into an exit status. CompareBeforeApply opens nothing:
 * it is given both sides and answers with a status to stop, or nullopt to go on. Both paths write
 * text lines or one JSON object to the session's output.
 */
#include "cli/diff.h"

#include <istream>
#include <ostream>

#include "cli/input_reader.h"
#include "cli/tarselctl.h"

namespace tarsel::cli {
namespace {

void WriteDifferences(const Session& session, const std::vector<BlockDifference>& differences) {
    for (const BlockDifference& difference : differences)
        session.out << DifferenceLine(difference) << '\n';
    // One flush after the last line also pushes out the heading that CompareBeforeApply writes
    // without flushing.
    session.out.flush();
}

// A difference's value as JSON where it is JSON ("true", "\"keyboard\""), else as its text.
OrderedJson ValueJson(const std::string& value) {
    // With exceptions off, text that is not JSON gives a discarded value instead of a throw: 7
    // becomes a number, a bare word such as keyboard stays a string.
    OrderedJson parsed = OrderedJson::parse(value, nullptr, false);
    return parsed.is_discarded() ? OrderedJson(value) : parsed;
}

// diff --json: one object for the reader.
void WriteDiffJson(const Session& session, const std::string& path, const char* outcome,
                   const std::vector<BlockDifference>& differences, const std::string& error,
                   std::optional<Cause> cause) {
    OrderedJson line = OrderedJson::object();
    line["reader"] = path;
    line["outcome"] = outcome;
    // Written for a failed or interrupted run too, as an empty array, so an empty list alone does
    // not mean "same": the outcome tells.
    line["differences"] = DifferencesJson(differences);
    if (cause) line["cause"] = CauseWord(*cause);
    if (!error.empty()) line["error"] = error;
    session.out << line.dump() << '\n';
    session.out.flush();
}

}  // namespace

ProfileLoad LoadProfile(const Session& session, const std::string& path) {
    if (path != kStandardStream) return ReadProfileFile(path);
    if (!session.in) return {std::nullopt, ProfileError{"", "no standard input to read"}};
    // No more than one byte past the longest profile is read: enough to refuse it. An interrupt
    // ends the wait at once (the caller looks at the token).
    std::string text;
    switch (ReadInterruptibly(*session.in, kProfileFileMaxBytes + 1, *session.interrupt, text)) {
        case InputEnd::Interrupted:
            return {std::nullopt, ProfileError{"", "interrupted while reading"}};
        case InputEnd::Failed:
            return {std::nullopt, ProfileError{"", "cannot be read"}};
        case InputEnd::Complete:
            break;
    }
    // Exactly kProfileFileMaxBytes still passes. Without the extra byte asked for above, a longer
    // input would arrive cut to the limit and be parsed as if whole.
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

namespace {

// The comparison's own status: kExitOk the same, kCompareDiffers different, else the failure's.
constexpr int kCompareDiffers = -1;

int CompareWithReader(const Session& session, const std::string& profilePath) {
    const ProfileLoad load = LoadProfile(session, profilePath);
    // Asked before the profile is looked at: an interrupted read of standard input also comes back
    // without one and would be reported as a bad profile.
    if (session.Interrupted()) {
        session.Fail("", "interrupted; nothing was compared", Cause::Interrupted);
        return session.InterruptedStatus();
    }
    // A bad profile ends the run here, before any reader is opened.
    if (!load.profile) return session.BadProfile(ProfileSource(profilePath), load.error.Text());
    int status = kExitOk;
    std::optional<OpenedReader> reader = OpenTheReader(session, status);
    if (!reader) return status;
    // Reads only, but each is a whole exchange: an interrupt stops the diff between them.
    std::string cause;
    const std::optional<Profile> held = ReadBlocks(reader->handle, cause, session.interrupt);
    // Closed on every outcome before anything is written, so the reader is not held while a slow
    // output is waited for.
    reader->handle.Close();
    // Comes before the test of held, so that a read cut short by the interrupt is not reported as
    // a reader that gave no answer. Blocks read in full are dropped as well once an interrupt has
    // come.
    if (session.Interrupted()) {
        if (session.json) {
            WriteDiffJson(session, reader->path, "interrupted", {},
                          "interrupted; nothing was compared", Cause::Interrupted);
        } else {
            session.Fail(reader->path, "interrupted; nothing was compared", Cause::Interrupted);
        }
        return session.InterruptedStatus();
    }
    if (!held) {
        if (!session.json) return session.Fail(reader->path, cause, Cause::NoAnswer);
        WriteDiffJson(session, reader->path, "failed", {}, cause, Cause::NoAnswer);
        return kExitFailure;
    }
    // The profile goes first, as the expected side, and the reader's blocks second; swapped, each
    // line would show the reader's value as the profile's.
    const std::vector<BlockDifference> differences = CompareBlocks(*load.profile, *held);
    if (session.json) {
        WriteDiffJson(session, reader->path, differences.empty() ? "same" : "different",
                      differences, "", std::nullopt);
    } else {
        WriteDifferences(session, differences);
    }
    return differences.empty() ? kExitOk : kCompareDiffers;
}

}  // namespace

int DiffProfile(const Session& session, const std::string& profilePath) {
    // As diff and cmp: 0 the same, 1 different, 2 no comparison was made (whatever the reason:
    // the command line, the profile, the reader); an interrupt keeps its own status.
    const int status = CompareWithReader(session, profilePath);
    // Tested before the interrupt, so one that comes after the differences were found still leaves
    // the status at 1. The private -1 must not leave this function.
    if (status == kCompareDiffers) return kExitDiffers;
    if (status == kExitOk || session.Interrupted()) return status;
    return kExitNotCompared;
}

std::optional<int> CompareBeforeApply(const Session& session, const std::string& path,
                                      const Profile& held, const Profile& asSent,
                                      const CompareFirst& options) {
    // Force skips the comparison only when something will really be sent; a dry run has to compare
    // in order to tell what would change.
    if (options.force && !options.dryRun) return std::nullopt;
    const std::vector<BlockDifference> differences = CompareBlocks(asSent, held);
    // Past this line nothing is sent: either there are no differences or it is a dry run. With two
    // differences and neither option the answer is nullopt, and the apply goes on.
    if (!differences.empty() && !options.dryRun) return std::nullopt;
    if (session.json) {
        OrderedJson line = OrderedJson::object();
        line["reader"] = path;
        line["outcome"] = differences.empty() ? "already-held" : "dry-run";
        line["msr"] = "not-sent";
        line["ibutton"] = "not-sent";
        // The key appears only in a dry run. It tells a dry run from a real apply when the outcome
        // is "already-held" in both.
        if (options.dryRun) line["dryRun"] = true;
        line["differences"] = DifferencesJson(differences);
        session.out << line.dump() << '\n';
        session.out.flush();
        return kExitOk;
    }
    if (differences.empty()) {
        // Force can only be seen here together with dryRun, since force alone has returned at the
        // top.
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
    // Only a dry run with at least one difference gets this far.
    session.out << path << ": would change " << differences.size()
                << (differences.size() == 1 ? " field" : " fields") << " (dry run: nothing sent)\n";
    WriteDifferences(session, differences);
    return kExitOk;
}

}  // namespace tarsel::cli
