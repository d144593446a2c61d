#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "platform/cancel_token.h"
#include "platform/hid_host.h"
#include "profile/profile.h"

// The commands of tarselctl, each a function of the session and its own arguments that writes
// its output and its errors and returns the exit status.
namespace tarsel::cli {

struct Session {
    std::ostream& out;
    std::ostream& err;
    std::istream* in;  // for "-"; null when there is none
    std::shared_ptr<HidHost> host;
    std::string device;      // --device; empty when not given
    CancelToken* interrupt;  // never null: raised by Ctrl-C or SIGTERM
    std::function<int()> interruptStatus;
    std::function<std::chrono::system_clock::time_point()> now;
    bool json = false;  // --json: outcomes as JSON, one object per reader and line

    // "tarselctl: reader: cause" on the error stream, one line; returns kExitFailure. With
    // --json the outcome is also the run's one JSON object on the output stream:
    // {"reader", "outcome": "failed", "cause": why's word, "error": cause}.
    int Fail(const std::string& reader, const std::string& cause, Cause why) const;
    // "tarselctl: what (see tarselctl --help)"; returns kExitUsage. With --json also the JSON
    // object, its cause "usage".
    int Usage(const std::string& what) const;
    // "tarselctl: source: error" for a profile that cannot be loaded; returns kExitUsage. With
    // --json also the JSON object, its cause "bad-profile".
    int BadProfile(const std::string& source, const std::string& error) const;
    // "tarselctl: reader: note: text" on the error stream, one line; changes nothing else.
    void Note(const std::string& reader, const std::string& text) const;
    // The JSON object of a run that failed before or outside any outcome of its own.
    void FailureJson(const std::string& reader, const std::string& error, Cause why) const;
    bool Interrupted() const { return interrupt->IsCancelled(); }
    // The exit status of an interrupted run: 130 for Ctrl-C, 143 for SIGTERM.
    int InterruptedStatus() const;
};

// Said whenever no reader is there, with the way to try the tool without one.
inline constexpr const char* kNoReaderText =
    "no reader found (plug one in; to try tarselctl without one, add --simulate for the virtual "
    "reader)";

// "-" for a profile file: standard input or output.
inline constexpr const char* kStandardStream = "-";

// The reader a command is for: the one named by --device, or the only one present. On failure
// the message has been written and status holds the exit status.
struct OpenedReader {
    std::string path;
    DeviceHandle handle;
};
std::optional<OpenedReader> OpenTheReader(const Session& session, int& status);

int ListReaders(const Session& session, bool json);
// list --names: the names --device takes for each reader (its path, port and serial where it has
// them), one a line, from enumeration alone: no reader is asked anything.
int ListReaderNames(const Session& session);
// outputPath empty or "-": the profile goes to the output stream.
int ReadProfile(const Session& session, const std::string& outputPath);

struct ApplyOptions {
    bool allReaders = false;
    // The profile's device ID is written too. Without it every reader keeps its own: the ID
    // tells readers apart, so copying one onto many is never what a batch wants.
    bool setDeviceId = false;
    bool force = false;   // send even to a reader that holds the profile already
    bool dryRun = false;  // say what would change and send nothing
};
int ApplyProfile(const Session& session, const std::string& profilePath,
                 const ApplyOptions& options);
int RestoreDefaults(const Session& session);
int SendRaw(const Session& session, const std::vector<std::string>& hexArguments);
int Listen(const Session& session);

// --- The reader work the commands share (also used by tests) ----------------------------------

// A device ID as the reader's pages and list show it: "1A2B".
std::string DeviceIdText(std::uint16_t id);
// The reader's version text (up to its first zero byte); nullopt when it does not answer.
std::optional<std::vector<std::uint8_t>> ReadVersionText(const DeviceHandle& handle);

// Each settings block as the reader holds it. On failure, cause says what went wrong; an answer
// shorter than the block is a failure, never a block filled up with zeros.
std::optional<MsrParamBlock> ReadMsrBlock(const DeviceHandle& handle, std::string& cause);
std::optional<IButtonParamBlock> ReadIButtonBlock(const DeviceHandle& handle, std::string& cause);
// Both blocks. With interrupt given and raised after the first, the second is not asked for.
std::optional<Profile> ReadBlocks(const DeviceHandle& handle, std::string& cause,
                                  const CancelToken* interrupt = nullptr);

// What became of one settings block in an apply.
enum class BlockState {
    NotSent,          // interrupted before it was sent
    Verified,         // the reader holds it, read back byte for byte
    Differs,          // taken, but the read-back differs (differences name the fields)
    NotTaken,         // refused or unanswered, and the read-back shows the reader does not hold it
    TakenUnverified,  // taken; the read-back failed or was interrupted
    Unknown,          // no answer to the apply and none to the read-back: nobody knows
};

struct BlockOutcome {
    BlockState state = BlockState::NotSent;
    std::vector<BlockDifference> differences;  // with Differs
    std::string readCause;                     // why the read-back failed, when it did
};

struct ApplyOutcome {
    // Set when nothing was sent because the reader's own settings could not be read first.
    std::string failure;
    Cause failureCause = Cause::NoAnswer;  // with failure
    BlockOutcome msr;
    BlockOutcome ibutton;
    bool interrupted = false;

    bool Verified() const;
    bool NothingSent() const;
};

// The blocks as an apply sends them to a reader that holds held: the profile's, with the
// reader's own device ID unless setDeviceId.
Profile AsSent(const Profile& profile, const Profile& held, bool setDeviceId);

// Sends both blocks of wanted with the apply-all commands and reads them back (the caller has
// read the reader's settings first: nothing is sent when they cannot be read, since the reader's
// own device ID would be lost). Stops between two
// exchanges, never inside one, once interrupt is raised.
ApplyOutcome SendAndVerify(const DeviceHandle& handle, const Profile& wanted,
                           const CancelToken* interrupt = nullptr);

// The word for a block's state in JSON outcomes: "verified", "not-sent", "taken-unverified"…
const char* BlockStateWord(BlockState state);

// "MSR settings applied and verified; iButton settings not taken (refused, or no answer)".
std::string ApplyOutcomeText(const ApplyOutcome& outcome);

}  // namespace tarsel::cli
