#include "cli/commands.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ostream>

#include "cli/diff.h"
#include "cli/readers.h"
#include "cli/tarselctl.h"
#include "link/hid_device.h"
#include "link/link_constants.h"
#include "link/raw_report_io.h"
#include "profile/json_text.h"
#include "protocol/data_reports.h"
#include "protocol/ibutton_commands.h"
#include "protocol/identification.h"
#include "protocol/msr_commands.h"

namespace tarsel::cli {
namespace {

// Zero-filled buffers the reader's answers are received into, as the settings pages use them.
constexpr std::size_t kMsrParamsBufferSize = 40;
constexpr std::size_t kReaderInfoBufferSize = 200;
// The device-ID request of an identification, as after a connect.
constexpr std::uint32_t kDeviceIdTimeoutMs = 2000;
// A listening wait that fails faster than this did not wait at all: the reader has gone, or
// fails at once; the loop then rests instead of spinning.
constexpr std::chrono::milliseconds kShortestIdlePass{100};
constexpr std::chrono::milliseconds kFailedPassRest{200};

// A reader's text up to its first zero byte.
std::vector<std::uint8_t> ZeroTerminated(std::span<const std::uint8_t> buffer) {
    const auto end = std::find(buffer.begin(), buffer.end(), 0);
    return std::vector<std::uint8_t>(buffer.begin(), end);
}

}  // namespace

std::optional<OpenedReader> OpenTheReader(const Session& session, int& status) {
    std::string path;
    if (!session.device.empty()) {
        const std::vector<PresentInterface> present = PresentInterfaces(*session.host);
        const auto named = std::find_if(present.begin(), present.end(),
                                        [&](const PresentInterface& p) { return p.path == session.device; });
        if (named == present.end()) {
            status = session.Fail(session.device, "no such HID interface present");
            return std::nullopt;
        }
        // Commands are written only to the reader types this tool knows, never to whatever
        // other HID device a mistyped path names.
        if (!named->known) {
            status = session.Fail(session.device, "not a known reader (USB " + UsbIds(named->ids) + ")");
            return std::nullopt;
        }
        path = session.device;
    } else {
        const std::vector<PresentInterface> readers = PresentReaders(*session.host);
        if (readers.empty()) {
            status = session.Fail("", "no reader found");
            return std::nullopt;
        }
        if (readers.size() > 1) {
            std::string paths;
            for (const PresentInterface& reader : readers) paths += (paths.empty() ? "" : ", ") + reader.path;
            status = session.Usage(std::to_string(readers.size()) + " readers present (" + paths +
                                   "); pick one with --device PATH");
            return std::nullopt;
        }
        path = readers.front().path;
    }
    OpenError why = OpenError::None;
    DeviceHandle handle = HidOpenPath(path, &why);
    if (!handle) {
        status = session.Fail(path, OpenErrorText(why));
        return std::nullopt;
    }
    return OpenedReader{path, handle};
}

namespace {

// --- list --------------------------------------------------------------------------------------

struct ReaderInfo {
    PresentInterface reader;
    std::optional<HidCaps> caps;
    std::vector<std::uint8_t> version;
    std::optional<std::uint16_t> deviceId;
    std::string error;  // empty when the reader answered
};

ReaderInfo Identify(const PresentInterface& reader) {
    ReaderInfo info{reader, std::nullopt, {}, std::nullopt, {}};
    OpenError why = OpenError::None;
    DeviceHandle handle = HidOpenPath(reader.path, &why);
    if (!handle) {
        info.error = OpenErrorText(why);
        return info;
    }
    info.caps = handle->Capabilities();
    std::array<std::uint8_t, kReaderInfoBufferSize> text{};
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    if (CMD_GET_READER_INFO(handle, text) != RESULT_OK) {
        info.error = "no answer to the version request";
    } else if (CMD_GET_DEVICE_ID(handle, &high, &low, kDeviceIdTimeoutMs) != RESULT_OK) {
        info.version = ZeroTerminated(text);
        info.error = "no answer to the device-ID request";
    } else {
        info.version = ZeroTerminated(text);
        info.deviceId = static_cast<std::uint16_t>(high << 8 | low);
    }
    handle.Close();
    return info;
}

std::string DeviceIdText(std::uint16_t id) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", id);
    return text;
}

OrderedJson InfoJson(const ReaderInfo& info) {
    OrderedJson entry = OrderedJson::object();
    entry["path"] = info.reader.path;
    char id[8];
    std::snprintf(id, sizeof id, "%04X", info.reader.ids.vendorId);
    entry["vendorId"] = id;
    std::snprintf(id, sizeof id, "%04X", info.reader.ids.productId);
    entry["productId"] = id;
    if (info.caps) {
        entry["inputReportLength"] = info.caps->inputReportLength;
        entry["outputReportLength"] = info.caps->outputReportLength;
    }
    if (!info.error.empty() && info.version.empty()) {
        entry["error"] = info.error;
        return entry;
    }
    entry["version"] = BytesToJsonText(info.version);
    if (info.deviceId) entry["deviceId"] = DeviceIdText(*info.deviceId);
    if (!info.error.empty()) entry["error"] = info.error;
    return entry;
}

// --- listen ------------------------------------------------------------------------------------

OrderedJson DataJson(OrderedJson line, std::span<const std::uint8_t> data) {
    line["data"] = BytesToJsonText(data);
    line["hex"] = HexDigits(data);
    return line;
}

OrderedJson SwipeJson(const std::string& path, const SwipeReport& swipe) {
    OrderedJson line = OrderedJson::object();
    line["event"] = "swipe";
    line["reader"] = path;
    OrderedJson decode = OrderedJson::array();
    constexpr std::array<std::pair<std::uint8_t, const char*>, 5> kModes = {{
        {DECODE_ISO, "iso"}, {DECODE_AAMVA, "aamva"}, {DECODE_CADMV, "cadmv"}, {DECODE_RAW, "raw"},
        {DECODE_JIS2, "jis2"},
    }};
    for (const auto& [bit, name] : kModes) {
        if (swipe.decodeFlags & bit) decode.push_back(name);
    }
    line["decode"] = std::move(decode);
    line["showBits"] = (swipe.decodeFlags & SWIPE_SHOW_BITS) != 0;
    OrderedJson tracks = OrderedJson::array();
    for (const SwipeTrack& track : swipe.tracks) {
        OrderedJson entry = OrderedJson::object();
        entry["status"] = BytesToJsonText(std::span<const std::uint8_t>(&track.status, 1));
        tracks.push_back(DataJson(std::move(entry), std::span(track.data.data(), track.length)));
    }
    line["tracks"] = std::move(tracks);
    return line;
}

OrderedJson IButtonJson(const std::string& path, const IButtonReport& report) {
    OrderedJson line = OrderedJson::object();
    line["event"] = report.IsRemovalNotice() ? "ibutton-removed" : "ibutton";
    line["reader"] = path;
    if (report.IsRemovalNotice()) return line;
    return DataJson(std::move(line), std::span(report.data.data(), report.count));
}

bool StillPresent(HidHost& host, const std::string& path) {
    const std::vector<std::string> paths = host.EnumeratePaths();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace

int Session::Fail(const std::string& reader, const std::string& cause) const {
    err << "tarselctl: " << (reader.empty() ? "" : reader + ": ") << cause << '\n';
    return kExitFailure;
}

int Session::Usage(const std::string& what) const {
    err << "tarselctl: " << what << " (see tarselctl --help)\n";
    return kExitUsage;
}

std::optional<Profile> ReadBlocks(const DeviceHandle& handle, std::string& cause) {
    std::array<std::uint8_t, kMsrParamsBufferSize> msr{};
    int msrLength = 0;
    if (CMD_READ_PARAMS(handle, msr, &msrLength) != RESULT_OK) {
        cause = "reading the MSR settings failed (no answer, or refused)";
        return std::nullopt;
    }
    // A short answer would give a profile of zeros that the reader never held.
    if (msrLength < static_cast<int>(MsrParamBlock::kSize)) {
        cause = "the reader returned " + std::to_string(msrLength) + " of the " +
                std::to_string(MsrParamBlock::kSize) + " bytes of its MSR settings";
        return std::nullopt;
    }
    Profile profile;
    profile.msr = MsrParamBlock::FromBytes(std::span(msr.data(), MsrParamBlock::kSize));

    IButtonParamBlock& ib = profile.ibutton;
    IButtonTextBuffer withdraw{};
    IButtonTextBuffer prefix{};
    IButtonTextBuffer suffix{};
    if (CMD_IBTN_READ_PARAMS(handle, &ib.ibtnModeByte, &ib.ibtnEnableByte, &ib.endChar, &ib.reserved,
                             &ib.filterStart, &ib.filterEnd, &ib.withdrawLength, &withdraw,
                             &ib.prefixLength, &ib.suffixLength, &prefix, &suffix) != RESULT_OK) {
        cause = "reading the iButton settings failed (no answer, or refused)";
        return std::nullopt;
    }
    std::copy_n(withdraw.begin(), kIButtonTextMax, ib.withdrawText.begin());
    std::copy_n(prefix.begin(), kIButtonTextMax, ib.prefixText.begin());
    std::copy_n(suffix.begin(), kIButtonTextMax, ib.suffixText.begin());
    return profile;
}

bool ApplyAndVerify(const DeviceHandle& handle, const Profile& profile, std::string& cause) {
    const MsrParamBlock& m = profile.msr;
    if (CMD_APPLY_ALL(handle, m.interfaceByte, m.t1StartSentinel, m.t1EndSentinel, m.t2StartSentinel,
                      m.t2EndSentinel, m.t3StartSentinel, m.t3EndSentinel, m.trackMask, m.endChar,
                      m.beepFlags, m.speedIndex, m.decodeMask, m.filterMode, m.filterBytes, m.deviceId,
                      m.beepFrequency) != RESULT_OK) {
        cause = "the MSR settings were not taken (no answer, or refused)";
        return false;
    }
    const IButtonParamBlock& i = profile.ibutton;
    if (CMD_IBTN_APPLY_ALL(handle, i.ibtnModeByte, i.ibtnEnableByte, i.endChar, i.filterStart,
                           i.filterEnd, i.withdrawLength, i.withdrawText.data(), i.prefixLength,
                           i.suffixLength, i.prefixText.data(), i.suffixText.data()) != RESULT_OK) {
        cause = "the iButton settings were not taken (no answer, or refused)";
        return false;
    }
    std::string readCause;
    const std::optional<Profile> held = ReadBlocks(handle, readCause);
    if (!held) {
        cause = "verification failed: " + readCause;
        return false;
    }
    const std::vector<BlockDifference> differences = CompareBlocks(profile, *held);
    if (differences.empty()) return true;
    cause = "verification failed:";
    for (const BlockDifference& d : differences) {
        cause += (&d == &differences.front() ? " " : "; ") + d.field + " is " + d.actualValue +
                 " on the reader, " + d.expectedValue + " in the profile";
    }
    return false;
}

int ListReaders(const Session& session, bool json) {
    const std::vector<PresentInterface> readers = PresentReaders(*session.host);
    int status = kExitOk;
    OrderedJson all = OrderedJson::array();
    for (const PresentInterface& reader : readers) {
        const ReaderInfo info = Identify(reader);
        if (!info.error.empty()) status = session.Fail(reader.path, info.error);
        if (json) {
            all.push_back(InfoJson(info));
            continue;
        }
        if (!info.error.empty()) continue;
        session.out << reader.path << "  USB " << UsbIds(reader.ids);
        if (info.caps) {
            session.out << "  reports in " << info.caps->inputReportLength << " out "
                        << info.caps->outputReportLength;
        }
        session.out << "  version " << BytesToJsonText(info.version).dump() << "  device ID "
                    << DeviceIdText(info.deviceId.value_or(0)) << '\n';
    }
    if (json) session.out << all.dump(2) << '\n';
    if (readers.empty() && !json) session.err << "tarselctl: no reader found\n";
    return status;
}

int ReadProfile(const Session& session, const std::string& outputPath) {
    int status = kExitOk;
    std::optional<OpenedReader> reader = OpenTheReader(session, status);
    if (!reader) return status;
    std::string cause;
    const std::optional<Profile> profile = ReadBlocks(reader->handle, cause);
    reader->handle.Close();
    if (!profile) return session.Fail(reader->path, cause);
    const ProfileDocument document = FormatProfile(*profile);
    if (!document.text) {
        return session.Fail(reader->path,
                            "its settings cannot be written as a profile: " + document.error.Text());
    }
    if (outputPath.empty()) {
        session.out << *document.text;
        session.out.flush();
        return kExitOk;
    }
    ProfileError error;
    if (!WriteProfileFile(outputPath, *profile, &error)) return session.Fail(outputPath, error.Text());
    return kExitOk;
}

namespace {

// One reader's apply and its one line of outcome.
int ApplyTo(const Session& session, const std::string& path, DeviceHandle& handle, const Profile& profile,
            const CompareFirst& compare) {
    // Compare first: a reader that holds the profile already is skipped unless --force; a dry
    // run prints the differences and stops.
    if (const std::optional<int> stop = CompareBeforeApply(session, path, handle, profile, compare)) {
        handle.Close();
        return *stop;
    }
    std::string cause;
    const bool verified = ApplyAndVerify(handle, profile, cause);
    handle.Close();
    if (!verified) return session.Fail(path, cause);
    session.out << path << ": applied and verified\n";
    session.out.flush();
    return kExitOk;
}

}  // namespace

int ApplyProfile(const Session& session, const std::string& profilePath, bool allReaders,
                 const CompareFirst& compare) {
    if (allReaders && !session.device.empty()) return session.Usage("--all and --device exclude each other");
    const ProfileLoad load = ReadProfileFile(profilePath);
    if (!load.profile) {
        session.err << "tarselctl: " << profilePath << ": " << load.error.Text() << '\n';
        return kExitUsage;
    }

    if (!allReaders) {
        int status = kExitOk;
        std::optional<OpenedReader> reader = OpenTheReader(session, status);
        if (!reader) return status;
        return ApplyTo(session, reader->path, reader->handle, *load.profile, compare);
    }
    const std::vector<PresentInterface> readers = PresentReaders(*session.host);
    if (readers.empty()) return session.Fail("", "no reader found");
    int status = kExitOk;
    for (const PresentInterface& reader : readers) {
        OpenError why = OpenError::None;
        DeviceHandle handle = HidOpenPath(reader.path, &why);
        const int outcome = handle ? ApplyTo(session, reader.path, handle, *load.profile, compare)
                                   : session.Fail(reader.path, OpenErrorText(why));
        if (outcome != kExitOk) status = outcome;
    }
    return status;
}

int RestoreDefaults(const Session& session) {
    int status = kExitOk;
    std::optional<OpenedReader> reader = OpenTheReader(session, status);
    if (!reader) return status;
    if (CMD_RESTORE_DEFAULTS(reader->handle) != RESULT_OK) {
        return session.Fail(reader->path, "restoring the MSR factory settings failed (no answer, or refused)");
    }
    if (CMD_IBTN_RESTORE_DEFAULTS(reader->handle) != RESULT_OK) {
        return session.Fail(reader->path,
                            "restoring the iButton factory settings failed (no answer, or refused)");
    }
    session.out << reader->path << ": factory settings restored\n";
    return kExitOk;
}

int SendRaw(const Session& session, const std::vector<std::string>& hexArguments) {
    std::vector<std::uint8_t> request;
    for (const std::string& argument : hexArguments) {
        std::string digits = argument;
        std::erase_if(digits, [](char c) { return c == ' ' || c == '\t'; });
        const std::optional<std::vector<std::uint8_t>> bytes = BytesFromHexDigits(digits);
        if (!bytes) return session.Usage("\"" + argument + "\" is not bytes in hexadecimal, such as 00 01 30");
        request.insert(request.end(), bytes->begin(), bytes->end());
    }
    if (request.empty()) return session.Usage("send needs at least one byte");

    int status = kExitOk;
    std::optional<OpenedReader> reader = OpenTheReader(session, status);
    if (!reader) return status;
    // One raw exchange, as the command console makes it: the bytes go out as output reports, and
    // everything the reader sends until it falls silent for a second comes back as it arrived,
    // report fill included, with no frame, length or status looked at. That is what makes it the
    // tool for bytes no command would send, and for replies no command would accept. Like the
    // console's, the exchange is not traced in the log.
    if (HidRawSend(reader->handle, request) != RESULT_OK) {
        reader->handle.Close();
        return session.Fail(reader->path, "the bytes could not be sent");
    }
    std::vector<std::uint8_t> reply(link::kReassemblyBufferSize, 0);
    int replyLength = 0;
    const Result received = HidRawReceive(reader->handle, reply, replyLength);
    reader->handle.Close();
    if (received != RESULT_OK) return session.Fail(reader->path, "the reply could not be read");
    // Pairs apart, as they are typed; an empty line when nothing came.
    const std::size_t length = static_cast<std::size_t>(replyLength);
    const std::string digits = HexDigits(std::span(reply.data(), length));
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        session.out << (i == 0 ? "" : " ") << digits.substr(i, 2);
    }
    session.out << '\n';
    // Silence is an answer here, not a failure, but it must not pass unnoticed.
    if (length == 0) {
        session.err << "tarselctl: " << reader->path << ": note: no reply; the reader stayed silent\n";
    } else if (length == reply.size()) {
        session.err << "tarselctl: " << reader->path << ": note: the reply filled " << length
                    << " bytes; anything after them was not read\n";
    }
    return kExitOk;
}

int Listen(const Session& session) {
    // From here on an interrupt ends the listening, not the process, whenever it comes.
    CancelToken* stop = session.catchInterrupts();
    int status = kExitOk;
    std::optional<OpenedReader> reader = OpenTheReader(session, status);
    if (!reader) return status;

    // A side in keyboard mode types its data instead of reporting it; say so, or the silence
    // looks like a fault.
    std::string cause;
    if (const std::optional<Profile> held = ReadBlocks(reader->handle, cause)) {
        if ((held->msr.interfaceByte & INTERFACE_MODE_MASK) == INTERFACE_HID_KEYBOARD) {
            session.err << "tarselctl: " << reader->path
                        << ": note: the MSR side is in keyboard mode; swipes are typed, not reported here\n";
        }
        if ((held->ibutton.ibtnModeByte & IBTN_MODE_HID_CUSTOM) == 0) {
            session.err << "tarselctl: " << reader->path
                        << ": note: the iButton side is in keyboard mode; numbers are typed, not reported here\n";
        }
    }

    while (!stop->IsCancelled()) {
        const auto passStart = std::chrono::steady_clock::now();
        // One wait for either kind, told apart by frame code, so that an iButton number never
        // passes for a swipe and none is dropped while a swipe is awaited.
        DataReport report;
        if (ReadDataReport(reader->handle, &report, stop) == RESULT_OK) {
            if (const auto* swipe = std::get_if<SwipeReport>(&report)) {
                session.out << SwipeJson(reader->path, *swipe).dump() << std::endl;
            } else {
                session.out << IButtonJson(reader->path, std::get<IButtonReport>(report)).dump() << std::endl;
            }
            continue;
        }
        if (std::chrono::steady_clock::now() - passStart < kShortestIdlePass && !stop->IsCancelled()) {
            if (!StillPresent(*session.host, reader->path)) return session.Fail(reader->path, "the reader went away");
            stop->WaitFor(kFailedPassRest);
        }
    }
    reader->handle.Close();
    return kExitOk;
}

}  // namespace tarsel::cli
