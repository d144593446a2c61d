#include "cli/reader_watch.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <tuple>
#include <vector>

#include "cli/diff.h"
#include "cli/reader_line.h"
#include "cli/readers.h"
#include "cli/tarselctl.h"
#include "link/hid_device.h"

namespace tarsel::cli {
namespace {

using Clock = std::chrono::steady_clock;

// The slice the watch waits in, so that an interrupt is seen within it even on a host whose
// event handle cannot be woken by one.
constexpr std::chrono::milliseconds kWaitSlice{200};

// What the watch made of one reader. A reader is known by its node together with its port and
// serial, so another reader that comes up on a freed node is not taken for the one before.
struct ReaderKey {
    std::string path;
    std::string port;
    std::string serial;
    auto operator<=>(const ReaderKey&) const = default;
};

ReaderKey KeyOf(const PresentReader& reader) {
    return {reader.path, reader.location.port, reader.location.serial};
}

enum class Served {
    Done,   // it holds the profile, or it failed in a way that trying again would repeat
    InUse,  // another program has it; tried again at the interval
};

struct ReaderState {
    Served served = Served::Done;
    Clock::time_point lastTry{};
};

enum class Outcome { Verified, AlreadyHeld, InUse, Failed, Unplugged, Interrupted };

const char* OutcomeWord(Outcome outcome) {
    switch (outcome) {
        case Outcome::Verified:
            return "verified";
        case Outcome::AlreadyHeld:
            return "already-held";
        case Outcome::InUse:
            return "in-use";
        case Outcome::Failed:
            return "failed";
        case Outcome::Unplugged:
            return "unplugged";
        case Outcome::Interrupted:
            return "interrupted";
    }
    return "failed";
}

// One reader's line: what it is, what became of it, and the fields the apply changed.
struct WatchLine {
    Outcome outcome = Outcome::Failed;
    std::optional<std::uint16_t> deviceId;
    std::optional<ApplyOutcome> apply;       // when something was sent, or might have been
    std::vector<std::string> changedFields;  // what the reader held differently before
    std::string cause;                       // why it failed, or was not served
};

std::string FieldList(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& field : fields) text += (text.empty() ? "" : ", ") + field;
    return text;
}

std::string LineText(const WatchLine& line) {
    switch (line.outcome) {
        case Outcome::Verified:
            return "applied and verified (changed: " + FieldList(line.changedFields) + ")";
        case Outcome::AlreadyHeld:
            return "already holds the profile; nothing sent";
        case Outcome::InUse:
            return line.cause + "; tried again once it is released";
        case Outcome::Unplugged:
            return "unplugged during the apply: " + (line.apply && !line.apply->NothingSent()
                                                         ? ApplyOutcomeText(*line.apply)
                                                         : std::string("nothing was sent"));
        case Outcome::Interrupted:
            return "stopped: " + (line.apply && !line.apply->NothingSent()
                                      ? ApplyOutcomeText(*line.apply)
                                      : std::string("nothing was sent"));
        case Outcome::Failed:
            if (!line.cause.empty()) return "failed: " + line.cause;
            return "failed: " + (line.apply ? ApplyOutcomeText(*line.apply) : std::string());
    }
    return {};
}

OrderedJson LineJson(const PresentReader& reader, const WatchLine& line) {
    OrderedJson json = ReaderHeadJson(reader, line.deviceId);
    json["outcome"] = OutcomeWord(line.outcome);
    json["msr"] = BlockStateWord(line.apply ? line.apply->msr.state : BlockState::NotSent);
    json["ibutton"] = BlockStateWord(line.apply ? line.apply->ibutton.state : BlockState::NotSent);
    json["changed"] = line.changedFields;
    if (line.apply) {
        std::vector<BlockDifference> differences = line.apply->msr.differences;
        differences.insert(differences.end(), line.apply->ibutton.differences.begin(),
                           line.apply->ibutton.differences.end());
        if (!differences.empty()) json["differences"] = DifferencesJson(differences);
    }
    if (!line.cause.empty()) json["error"] = line.cause;
    return json;
}

// How long a reader that stopped answering may take to leave the system's list of devices, when
// it was pulled out: the node fails at once, its entry goes a moment later.
constexpr std::chrono::milliseconds kUnplugGrace{1000};
constexpr std::chrono::milliseconds kUnplugLook{50};

bool Enumerated(HidHost& host, const PresentReader& reader) {
    const std::vector<std::string> paths = host.EnumeratePaths();
    return std::find(paths.begin(), paths.end(), reader.path) != paths.end();
}

// Whether a reader whose exchange failed is still there (it failed) or was unplugged.
bool StillPresent(HidHost& host, const PresentReader& reader, CancelToken& interrupt) {
    const Clock::time_point giveUp = Clock::now() + kUnplugGrace;
    while (Enumerated(host, reader)) {
        if (Clock::now() >= giveUp || interrupt.WaitFor(kUnplugLook)) return true;
    }
    return false;
}

class Watch {
  public:
    Watch(const Session& session, const Profile& profile, const WatchTimings& timings)
        : session_(session), profile_(profile), timings_(timings) {}

    int Run() {
        HidHost& host = *session_.host;
        const EventHandle events = host.EventDescriptor();
        host.TakeDeviceEvents();  // those from before the start: every reader present is looked at
        Clock::time_point lastScan{};
        bool scanDue = true;
        while (!session_.Interrupted()) {
            const Clock::time_point now = Clock::now();
            if (scanDue || now - lastScan >= timings_.rescan || RetryDue(now)) {
                scanDue = false;
                lastScan = now;
                if (!Serve()) return kExitFailure;
                continue;
            }
            // Woken by a device event, or after a slice to look at the interrupt and the clock.
            if (events == kNoEventHandle || !WaitForEventHandle(events, kWaitSlice)) {
                if (events == kNoEventHandle) session_.interrupt->WaitFor(kWaitSlice);
                continue;
            }
            // Arrival or removal alike: the readers present are looked at again. (Removal names
            // only the device type, never the node, so the scan tells which reader went.)
            const std::vector<DeviceEvent> taken = host.TakeDeviceEvents();
            unattributedRemovals_ += static_cast<std::size_t>(std::count_if(
                taken.begin(), taken.end(),
                [](const DeviceEvent& event) { return event.kind == DeviceEventKind::Removal; }));
            if (!taken.empty()) scanDue = true;
        }
        return kExitOk;
    }

  private:
    bool RetryDue(Clock::time_point now) const {
        return std::any_of(states_.begin(), states_.end(), [&](const auto& entry) {
            return entry.second.served == Served::InUse &&
                   now - entry.second.lastTry >= timings_.inUseRetry;
        });
    }

    // Looks at the readers present; serves the new ones and those whose retry is due. False when
    // standard output can no longer be written (nobody would learn what happened).
    bool Serve() {
        const std::vector<PresentReader> readers = PresentReaders(*session_.host);
        // A reader that has gone is forgotten: plugged in again, it is served again.
        const std::size_t forgotten = std::erase_if(states_, [&](const auto& entry) {
            return std::none_of(readers.begin(), readers.end(), [&](const PresentReader& reader) {
                return KeyOf(reader) == entry.first;
            });
        });
        // More removals than readers gone: a reader was pulled out and another (or the same one)
        // plugged in at the same node and port before this scan. Which one is not known, so every
        // reader served before is looked at again; one that holds the profile gives no line.
        const bool recheck = unattributedRemovals_ > forgotten;
        unattributedRemovals_ = 0;
        for (const PresentReader& reader : readers) {
            if (session_.Interrupted()) return true;
            const auto known = states_.find(KeyOf(reader));
            const Clock::time_point now = Clock::now();
            const bool quietly =
                recheck && known != states_.end() && known->second.served == Served::Done;
            if (known != states_.end() && !quietly &&
                (known->second.served == Served::Done ||
                 now - known->second.lastTry < timings_.inUseRetry)) {
                continue;
            }
            const bool reportedInUse =
                known != states_.end() && known->second.served == Served::InUse;
            const WatchLine line = ServeReader(reader);
            states_[KeyOf(reader)] = {line.outcome == Outcome::InUse ? Served::InUse : Served::Done,
                                      now};
            // "In use" once, not at every retry; a reader looked at again that holds the profile
            // as before is no news.
            if (line.outcome == Outcome::InUse && reportedInUse) continue;
            if (quietly && line.outcome == Outcome::AlreadyHeld) continue;
            // An interrupted reader was not served: the next start serves it.
            if (line.outcome == Outcome::Interrupted) states_.erase(KeyOf(reader));
            if (!Write(reader, line)) return false;
        }
        return true;
    }

    WatchLine ServeReader(const PresentReader& reader) {
        WatchLine line;
        OpenError why = OpenError::None;
        DeviceHandle handle = HidOpenPath(*session_.host, reader.path, &why);
        if (!handle) {
            line.outcome = why == OpenError::InUse ? Outcome::InUse : Outcome::Failed;
            line.cause = OpenErrorText(why);
            return line;
        }
        line = ApplyTo(reader, handle);
        handle.Close();
        return line;
    }

    // As apply: what the reader holds is read first (it gives the device ID the reader keeps, and
    // tells whether anything needs sending), then both blocks are sent and read back.
    WatchLine ApplyTo(const PresentReader& reader, const DeviceHandle& handle) {
        WatchLine line;
        std::string cause;
        const std::optional<Profile> held = ReadBlocks(handle, cause, session_.interrupt);
        if (session_.Interrupted()) {
            line.outcome = Outcome::Interrupted;
            return line;
        }
        if (!held) {
            line.outcome = StillPresent(*session_.host, reader, *session_.interrupt)
                               ? Outcome::Failed
                               : Outcome::Unplugged;
            if (line.outcome == Outcome::Failed) {
                line.cause =
                    "nothing was sent, since its settings could not be read first: " + cause;
            }
            return line;
        }
        line.deviceId = held->msr.deviceId;
        const Profile wanted = AsSent(profile_, *held, false);
        const std::vector<BlockDifference> differences = CompareBlocks(wanted, *held);
        if (differences.empty()) {
            line.outcome = Outcome::AlreadyHeld;
            return line;
        }
        for (const BlockDifference& difference : differences)
            line.changedFields.push_back(difference.field);
        line.apply = SendAndVerify(handle, wanted, session_.interrupt);
        if (line.apply->Verified()) {
            line.outcome = Outcome::Verified;
        } else if (line.apply->interrupted) {
            line.outcome = Outcome::Interrupted;
        } else {
            line.outcome = StillPresent(*session_.host, reader, *session_.interrupt)
                               ? Outcome::Failed
                               : Outcome::Unplugged;
        }
        return line;
    }

    bool Write(const PresentReader& reader, const WatchLine& line) {
        if (session_.json) {
            session_.out << LineJson(reader, line).dump() << '\n';
        } else {
            session_.out << ReaderHead(reader, line.deviceId) << ": " << LineText(line) << '\n';
        }
        session_.out.flush();
        if (session_.out.good()) return true;
        session_.err << "tarselctl: standard output: cannot be written\n";
        return false;
    }

    const Session& session_;
    const Profile& profile_;
    const WatchTimings timings_;
    std::map<ReaderKey, ReaderState> states_;
    std::size_t unattributedRemovals_ = 0;  // removal events since the last scan
};

}  // namespace

int WatchProfile(const Session& session, const std::string& profilePath,
                 const WatchTimings& timings) {
    const ProfileLoad load = LoadProfile(session, profilePath);
    if (!load.profile) {
        return session.BadProfile(ProfileSource(profilePath), load.error.Text());
    }
    return Watch(session, *load.profile, timings).Run();
}

}  // namespace tarsel::cli
