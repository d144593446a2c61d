#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    std::string device;  // --device; empty when not given
    std::function<CancelToken*()> catchInterrupts;

    // "tarselctl: reader: cause" on the error stream, one line; returns kExitFailure.
    int Fail(const std::string& reader, const std::string& cause) const;
    // "tarselctl: what (see tarselctl --help)"; returns kExitUsage.
    int Usage(const std::string& what) const;
};

// The reader a command is for: the one named by --device, or the only one present. On failure
// the message has been written and status holds the exit status.
struct OpenedReader {
    std::string path;
    DeviceHandle handle;
};
std::optional<OpenedReader> OpenTheReader(const Session& session, int& status);

int ListReaders(const Session& session, bool json);
// outputPath empty: the profile goes to the output stream.
int ReadProfile(const Session& session, const std::string& outputPath);
struct CompareFirst;
int ApplyProfile(const Session& session, const std::string& profilePath, bool allReaders,
                 const CompareFirst& compare);
int RestoreDefaults(const Session& session);
int SendRaw(const Session& session, const std::vector<std::string>& hexArguments);
int Listen(const Session& session);

// --- The reader work the commands share (also used by tests) ----------------------------------

// Both settings blocks as the reader holds them. On failure, cause says what went wrong.
std::optional<Profile> ReadBlocks(const DeviceHandle& handle, std::string& cause);

// Sends both blocks with the apply-all commands and reads them back; true only when the reader
// holds exactly the profile. On failure, cause says what went wrong or which fields differ.
bool ApplyAndVerify(const DeviceHandle& handle, const Profile& profile, std::string& cause);

}  // namespace tarsel::cli
