/*
 * Opens every reader found, compares its settings with one profile, and prints a line for each
 * plus an exit status. ShowStatus loads the profile and lists the readers, then runs Examine for
 * each one on its own thread. Each thread fills one slot of a shared results vector. Only after
 * the threads are joined does WriteStanding print the slots, so the output stream is used by one
 * thread.
 */
#include "cli/reader_status.h"

#include <ostream>
#include <thread>
#include <vector>

#include "cli/diff.h"
#include "cli/reader_line.h"
#include "cli/readers.h"
#include "cli/tarselctl.h"
#include "link/hid_device.h"

namespace tarsel::cli {
namespace {

enum class Standing { Holds, Differs, InUse, NoAnswer, Interrupted };

// Starts as NoAnswer, so the early returns in Examine after a failed exchange need to set only the
// cause.
struct ReaderStanding {
    Standing standing = Standing::NoAnswer;
    std::optional<std::vector<std::uint8_t>> version;
    std::optional<std::uint16_t> deviceId;
    std::vector<BlockDifference> differences;  // with Differs
    std::string cause;                         // with NoAnswer
};

// One reader's standing: its version text, its settings and how they compare. Runs on a thread
// of its own; it touches nothing but its reader and its result.
ReaderStanding Examine(HidHost& host, const PresentReader& reader, const Profile& profile,
                       const CancelToken* interrupt) {
    ReaderStanding result;
    // interrupt is dereferenced unchecked, so it must not be null. A thread that gets here after
    // the interrupt leaves its reader unopened.
    if (interrupt->IsCancelled()) {
        result.standing = Standing::Interrupted;
        return result;
    }
    OpenError why = OpenError::None;
    DeviceHandle handle = HidOpenPath(host, reader.path, &why);
    if (!handle) {
        // Only InUse has a standing of its own; a denied or vanished node counts as NoAnswer and
        // is told apart by the cause text.
        result.standing = why == OpenError::InUse ? Standing::InUse : Standing::NoAnswer;
        result.cause = OpenErrorText(why);
        return result;
    }
    result.version = ReadVersionText(handle);
    if (!result.version) {
        // A reader that does not answer its version would not answer its settings either: one
        // time-out is enough to tell.
        handle.Close();
        result.cause = "no answer to the version request";
        return result;
    }
    std::string cause;
    const std::optional<Profile> held =
        interrupt->IsCancelled() ? std::nullopt : ReadBlocks(handle, cause, interrupt);
    // Closed here once, so that the three ways out below all leave the reader released.
    handle.Close();
    // Tested before held: an interrupt also leaves held empty, and would otherwise be reported as
    // a reader that gave no answer.
    if (interrupt->IsCancelled()) {
        result.standing = Standing::Interrupted;
        return result;
    }
    if (!held) {
        result.cause = cause;
        return result;
    }
    result.deviceId = held->msr.deviceId;
    // AsSent fits the profile to what this reader holds, so that its own device ID does not count
    // as a difference.
    result.differences = CompareBlocks(AsSent(profile, *held, false), *held);
    result.standing = result.differences.empty() ? Standing::Holds : Standing::Differs;
    return result;
}

const char* StandingWord(Standing standing) {
    switch (standing) {
        case Standing::Holds:
            return "holds";
        case Standing::Differs:
            return "differs";
        case Standing::InUse:
            return "in-use";
        case Standing::NoAnswer:
            return "no-answer";
        case Standing::Interrupted:
            return "interrupted";
    }
    return "no-answer";
}

std::string StandingText(const ReaderStanding& result) {
    switch (result.standing) {
        case Standing::Holds:
            return "holds the profile";
        case Standing::Differs: {
            const std::size_t count = result.differences.size();
            std::string text =
                "differs in " + std::to_string(count) + (count == 1 ? " field (" : " fields (");
            for (const BlockDifference& difference : result.differences) {
                // The address test finds the first element, so the loop must go by reference. Two
                // differences in fields a and b give "differs in 2 fields (a, b)".
                text += (&difference == &result.differences.front() ? "" : ", ") + difference.field;
            }
            return text + ")";
        }
        case Standing::InUse:
            return "in use (" + result.cause + ")";
        case Standing::NoAnswer:
            return "no answer (" + result.cause + ")";
        case Standing::Interrupted:
            return "interrupted; not asked";
    }
    return "no answer";
}

void WriteStanding(const Session& session, const PresentReader& reader,
                   const ReaderStanding& result) {
    if (session.json) {
        OrderedJson line = ReaderHeadJson(reader, result.deviceId);
        if (result.version) line["version"] = BytesToJsonText(*result.version);
        line["outcome"] = StandingWord(result.standing);
        if (result.standing == Standing::Differs)
            line["differences"] = DifferencesJson(result.differences);
        if (!result.cause.empty()) line["error"] = result.cause;
        session.out << line.dump() << '\n';
        return;
    }
    session.out << ReaderHead(reader, result.deviceId);
    // The version bytes come from the device; dump() writes them as JSON, which escapes control
    // characters, so they cannot break the line.
    if (result.version) session.out << "  version " << BytesToJsonText(*result.version).dump();
    session.out << ": " << StandingText(result) << '\n';
}

}  // namespace

int ShowStatus(const Session& session, const std::string& profilePath) {
    const ProfileLoad load = LoadProfile(session, profilePath);
    if (!load.profile) {
        return session.BadProfile(ProfileSource(profilePath), load.error.Text());
    }
    // Asked before PresentReaders, which opens interfaces to tell which are readers.
    if (session.Interrupted()) return session.InterruptedStatus();
    const std::vector<PresentReader> readers = PresentReaders(*session.host);
    if (readers.empty()) return session.Fail("", kNoReaderText, Cause::NoReader);

    // One thread per reader: each waits on its own reader's replies, so twenty readers take
    // about as long as the slowest one. Results are written in enumeration order once all are in.
    std::vector<ReaderStanding> results(readers.size());
    {
        std::vector<std::jthread> askers;
        askers.reserve(readers.size());
        for (std::size_t i = 0; i < readers.size(); ++i) {
            // i is captured by value because the loop goes on changing it. The rest is captured by
            // reference and outlives the threads: the jthread destructors join them at the end of
            // this block.
            askers.emplace_back([&, i] {
                results[i] = Examine(*session.host, readers[i], *load.profile, session.interrupt);
            });
        }
    }
    bool allHold = true;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        WriteStanding(session, readers[i], results[i]);
        if (results[i].standing != Standing::Holds) allHold = false;
    }
    session.out.flush();
    // An interrupt outranks the result, even when every reader holds the profile; the lines are
    // already written by then.
    if (session.Interrupted()) return session.InterruptedStatus();
    return allHold ? kExitOk : kExitFailure;
}

}  // namespace tarsel::cli
