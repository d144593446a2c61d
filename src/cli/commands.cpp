/*
 * Carries out the commands of tarselctl: listing readers, reading settings into a profile,
 * applying a profile, restoring factory settings, exchanging raw bytes, and printing swipes and
 * iButton touches as they come. Commands for a single reader get its open handle from
 * OpenTheReader; listing and applying to all open each path in turn. Settings travel as two
 * blocks, MSR and iButton: an apply sends both and reads them back, and Judge turns replies and
 * read-backs into the states behind text, JSON and exit status. All share the Session, whose Fail
 * and Usage report a problem and return the status to exit with.
 */
#include "cli/commands.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <istream>
#include <iterator>
#include <ostream>

#include "cli/diff.h"
#include "cli/interrupt_watch.h"
#include "cli/readers.h"
#include "cli/tarselctl.h"
#include "link/data_frame_sink.h"
#include "link/hid_device.h"
#include "link/link_constants.h"
#include "link/raw_report_io.h"
#include "platform/system.h"
#include "profile/json_text.h"
#include "protocol/data_reports.h"
#include "protocol/hex_pieces.h"
#include "protocol/ibutton_commands.h"
#include "protocol/identification.h"
#include "protocol/msr_commands.h"

namespace tarsel::cli {
namespace {

// Zero-filled buffers the reader's answers are received into, as the settings pages use them.
constexpr std::size_t kMsrParamsBufferSize = 40;
// Also the limit of a version text: when the answer leaves no zero byte in the buffer,
// ZeroTerminated keeps all 200 bytes.
constexpr std::size_t kReaderInfoBufferSize = 200;
// The device-ID request of an identification, as after a connect.
constexpr std::uint32_t kDeviceIdTimeoutMs = 2000;
// A listening wait that fails faster than this did not wait at all: the reader has gone, or
// fails at once; the loop then rests instead of spinning.
constexpr std::chrono::milliseconds kShortestIdlePass{100};
// With this rest, reads that fail at once are tried about five times a second at most.
constexpr std::chrono::milliseconds kFailedPassRest{200};

// Stands where a reader's path would in Session::Fail, so that the message reads "standard output:
// cannot be written".
constexpr const char* kStandardOutputName = "standard output";
constexpr const char* kOutputFailedText = "cannot be written";

// A reader's text up to its first zero byte.
std::vector<std::uint8_t> ZeroTerminated(std::span<const std::uint8_t> buffer) {
    // Without a zero byte, find returns the end and the whole buffer is kept; a zero in the first
    // place gives an empty text.
    const auto end = std::find(buffer.begin(), buffer.end(), 0);
    return std::vector<std::uint8_t>(buffer.begin(), end);
}

// Whether the output stream took everything so far (a full disk, a closed pipe do not).
bool OutputWritten(std::ostream& out) {
    // A write can sit in the stream's buffer and fail only when it is pushed out, so the state is
    // asked after the flush.
    out.flush();
    return out.good();
}

}  // namespace

// With a device named, SelectReader picks it; without one, exactly one reader must be present. On
// nullopt the problem has already been reported and status holds the exit status, so callers
// return it as it is; on success status is left untouched. The caller closes the handle.
std::optional<OpenedReader> OpenTheReader(const Session& session, int& status) {
    std::string path;
    if (!session.device.empty()) {
        const Selection selection = SelectReader(*session.host, session.device);
        if (!selection.reader) {
            // Both branches report before they give the status. The usage one drops
            // selection.cause, because Usage reports Cause::Usage itself.
            status = selection.usageError
                         ? session.Usage(selection.error)
                         : session.Fail(session.device, selection.error, selection.cause);
            return std::nullopt;
        }
        path = selection.reader->path;
    } else {
        const std::vector<PresentReader> readers = PresentReaders(*session.host);
        if (readers.empty()) {
            status = session.Fail("", kNoReaderText, Cause::NoReader);
            return std::nullopt;
        }
        // With several readers none is picked by order of enumeration, since a settings write
        // could then land in the wrong one. The message lists the paths so that one can be copied
        // into --device.
        if (readers.size() > 1) {
            std::string paths;
            for (const PresentReader& reader : readers)
                paths += (paths.empty() ? "" : ", ") + reader.path;
            status = session.Usage(std::to_string(readers.size()) + " readers present (" + paths +
                                   "); pick one with --device PATH");
            return std::nullopt;
        }
        path = readers.front().path;
    }
    OpenError why = OpenError::None;
    DeviceHandle handle = HidOpenPath(*session.host, path, &why);
    if (!handle) {
        status = session.Fail(path, OpenErrorText(why), OpenErrorCause(why));
        return std::nullopt;
    }
    return OpenedReader{path, handle};
}

// Four upper-case digits with leading zeros: 0x1A gives "001A". A 16-bit value needs no more than
// these four and the closing zero, so the buffer has room to spare.
std::string DeviceIdText(std::uint16_t id) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", id);
    return text;
}

// Nullopt means that the request failed. An answer that begins with a zero byte gives an empty
// text instead, and Identify then still goes on to ask for the device ID.
std::optional<std::vector<std::uint8_t>> ReadVersionText(const DeviceHandle& handle) {
    std::array<std::uint8_t, kReaderInfoBufferSize> text{};
    if (CMD_GET_READER_INFO(handle, text) != RESULT_OK) return std::nullopt;
    return ZeroTerminated(text);
}

namespace {

// --- list --------------------------------------------------------------------------------------

struct ReaderInfo {
    PresentReader reader;
    // Set as soon as the reader could be opened, even when it then answers nothing.
    std::optional<HidCaps> caps;
    // Kept when only the device-ID request fails, so that the JSON entry can show the version
    // beside the error.
    std::vector<std::uint8_t> version;
    // Set only when the open and both requests succeeded.
    std::optional<std::uint16_t> deviceId;
    std::string error;  // empty when the reader answered
    // Has a meaning only while error is not empty. The default fits the two requests; a failed
    // open overwrites it.
    Cause cause = Cause::NoAnswer;
};

// Opens the reader, asks for its version and then its device ID, and stops at the first step that
// fails. The failure is returned in the info rather than reported here, so the caller decides how
// to show it and goes on to the next reader.
ReaderInfo Identify(HidHost& host, const PresentReader& reader) {
    ReaderInfo info{reader, std::nullopt, {}, std::nullopt, {}};
    OpenError why = OpenError::None;
    DeviceHandle handle = HidOpenPath(host, reader.path, &why);
    if (!handle) {
        info.error = OpenErrorText(why);
        info.cause = OpenErrorCause(why);
        return info;
    }
    info.caps = handle->Capabilities();
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    const std::optional<std::vector<std::uint8_t>> version = ReadVersionText(handle);
    if (!version) {
        // Without a version the device ID is not asked for: a silent reader would cost a second
        // wait, of up to two seconds.
        info.error = "no answer to the version request";
    } else if (CMD_GET_DEVICE_ID(handle, &high, &low, kDeviceIdTimeoutMs) != RESULT_OK) {
        info.version = *version;
        info.error = "no answer to the device-ID request";
    } else {
        info.version = *version;
        // The high byte comes first: high 0x12 and low 0x34 give 0x1234. The shift is done in int,
        // so no bit of high is lost.
        info.deviceId = static_cast<std::uint16_t>(high << 8 | low);
    }
    handle.Close();
    return info;
}

// What is not known about a reader is left out of its entry, not written as null or as an empty
// text, so a program reading the list has to test for the key.
OrderedJson InfoJson(const ReaderInfo& info) {
    OrderedJson entry = OrderedJson::object();
    entry["path"] = info.reader.path;
    if (!info.reader.location.port.empty()) entry["port"] = info.reader.location.port;
    if (!info.reader.location.serial.empty()) entry["serial"] = info.reader.location.serial;
    char id[8];
    // The USB IDs are written as text of four hexadecimal digits, because a JSON number has no
    // hexadecimal form.
    std::snprintf(id, sizeof id, "%04X", info.reader.ids.vendorId);
    entry["vendorId"] = id;
    std::snprintf(id, sizeof id, "%04X", info.reader.ids.productId);
    entry["productId"] = id;
    if (info.caps) {
        entry["inputReportLength"] = info.caps->inputReportLength;
        entry["outputReportLength"] = info.caps->outputReportLength;
    }
    // Both tests are needed. An error with no version text ends the entry here; when a version
    // came and only the device-ID request failed, the entry goes on and holds both the version and
    // the error.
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

// UTC with milliseconds, "2026-12-16T15:32:51.123Z": sorts as text and needs no time zone.
std::string IsoTime(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    // floor rounds towards the past, so what is left after taking off the day is never negative,
    // not even for a time before 1970, where a plain cast would round up to the next day.
    const auto day = floor<days>(when);
    const year_month_day date{day};
    // Digits beyond the millisecond are cut off, not rounded: 51.1239 seconds become 51.123.
    // Rounding could turn 59.9996 into a second number 60.
    const hh_mm_ss time{floor<milliseconds>(when - day)};
    // The usual stamp has 24 characters, but the widths in the format are minimums, so the buffer
    // leaves room for longer numbers.
    char text[96];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

// The head that swipe and iButton lines share. It takes the time as finished text, so the moment
// of the stamp is chosen by the caller.
OrderedJson LineHead(const std::string& time, const char* event, const std::string& path) {
    OrderedJson line = OrderedJson::object();
    line["time"] = time;
    line["event"] = event;
    line["reader"] = path;
    return line;
}

// Takes the line by value, so that a caller can move a started object in and get it back with the
// data at its end. The bytes are given twice, as text to read and as hexadecimal digits to compare
// or decode.
OrderedJson DataJson(OrderedJson line, std::span<const std::uint8_t> data) {
    line["data"] = BytesToJsonText(data);
    line["hex"] = HexDigits(data);
    return line;
}

OrderedJson SwipeJson(const std::string& time, const std::string& path, const SwipeReport& swipe) {
    OrderedJson line = LineHead(time, "swipe", path);
    OrderedJson decode = OrderedJson::array();
    // The order here is the order of the names in the output. Each flag is tested by itself, so a
    // swipe can list several modes, or none, which gives an empty array. A flag without a row here
    // is not shown under decode.
    constexpr std::array<std::pair<std::uint8_t, const char*>, 5> kModes = {{
        {DECODE_ISO, "iso"},
        {DECODE_AAMVA, "aamva"},
        {DECODE_CADMV, "cadmv"},
        {DECODE_RAW, "raw"},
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
        // Viewed as a span of one byte, so that the status goes through the same conversion to
        // text as the data; a plain byte would be written as a number.
        entry["status"] = BytesToJsonText(std::span<const std::uint8_t>(&track.status, 1));
        // Only the first length bytes of the array belong to the track, so what stands after them
        // is not printed. The span does not check the length against the array; it has to fit.
        tracks.push_back(DataJson(std::move(entry), std::span(track.data.data(), track.length)));
    }
    line["tracks"] = std::move(tracks);
    return line;
}

// A removal notice ends after the head, without the data and hex keys. A program reading the lines
// must therefore look at event before it looks for the data.
OrderedJson IButtonJson(const std::string& time, const std::string& path,
                        const IButtonReport& report) {
    OrderedJson line =
        LineHead(time, report.IsRemovalNotice() ? "ibutton-removed" : "ibutton", path);
    if (report.IsRemovalNotice()) return line;
    return DataJson(std::move(line), std::span(report.data.data(), report.count));
}

// Looks the path up in a fresh enumeration and sends nothing. The text has to match exactly, so a
// reader that comes back under another path counts as gone.
bool StillPresent(HidHost& host, const std::string& path) {
    const std::vector<std::string> paths = host.EnumeratePaths();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// --- apply -------------------------------------------------------------------------------------

}  // namespace

// ApplyJson writes these words as the values of msr and ibutton, so changing one changes the
// output that programs read. The switch has no default, which lets a compiler warn of a state
// added without a word; the return after it serves a value outside the enum.
const char* BlockStateWord(BlockState state) {
    switch (state) {
        case BlockState::NotSent:
            return "not-sent";
        case BlockState::Verified:
            return "verified";
        case BlockState::Differs:
            return "differs";
        case BlockState::NotTaken:
            return "not-taken";
        case BlockState::TakenUnverified:
            return "taken-unverified";
        case BlockState::Unknown:
            return "unknown";
    }
    return "unknown";
}

namespace {

// One block's half of the text that ApplyOutcomeText puts together. The interrupted flag matters
// for TakenUnverified alone: the reason for the missing read-back is then left out, since
// ReportApply puts "interrupted: " in front.
std::string BlockText(const char* name, const BlockOutcome& block, bool interrupted) {
    std::string text = std::string(name) + " settings ";
    switch (block.state) {
        case BlockState::NotSent:
            return text + "not sent";
        case BlockState::Verified:
            return text + "applied and verified";
        case BlockState::Differs: {
            text += "verification failed:";
            for (const BlockDifference& d : block.differences) {
                // d refers to the element inside the vector, so its address tells the first
                // difference from the rest: the first follows the colon after a space, each later
                // one after a comma.
                text += (&d == &block.differences.front() ? " " : ", ") + d.field + " is " +
                        d.actualValue + " on the reader, " + d.expectedValue + " in the profile";
            }
            return text;
        }
        case BlockState::NotTaken:
            return text + "not taken (refused, or no answer); the reader keeps others";
        case BlockState::TakenUnverified:
            return text + "taken, not verified" +
                   (interrupted || block.readCause.empty()
                        ? ""
                        : " (the read-back failed: " + block.readCause + ")");
        // readCause is empty when no read-back was tried, as after an interrupt, and filled when
        // one was tried and failed; the text tells the two apart.
        case BlockState::Unknown:
            return text + "in an unknown state: not confirmed (refused, or no answer), and " +
                   (block.readCause.empty() ? std::string("not read back")
                                            : "the read-back failed: " + block.readCause);
    }
    return text;
}

// One block's fate from the reply to its apply and what the read-back found.
BlockOutcome Judge(bool sent, bool replied,
                   const std::optional<std::vector<BlockDifference>>& readBack,
                   const std::string& readCause) {
    BlockOutcome outcome;
    // A block that was not sent keeps the outcome as it was constructed, which is how NotSent is
    // reported.
    if (!sent) return outcome;
    outcome.readCause = readCause;
    // With no read-back the reply is all there is. An OK means the reader took the block; without
    // one nothing can be said, because the reply may have been lost after the reader had stored
    // the settings.
    if (!readBack) {
        outcome.state = replied ? BlockState::TakenUnverified : BlockState::Unknown;
        return outcome;
    }
    // The read-back is the truth: a block whose reply was lost but which the reader holds is
    // applied, and one the reader answered "taken" for but does not hold is not.
    if (readBack->empty()) {
        outcome.state = BlockState::Verified;
    } else if (replied) {
        // The reader confirmed the block and yet holds other values, so the fields are worth
        // naming. For an unconfirmed block that does not match, the state alone is reported and
        // the differences are left out.
        outcome.state = BlockState::Differs;
        outcome.differences = *readBack;
    } else {
        outcome.state = BlockState::NotTaken;
    }
    return outcome;
}

// Keeps the differences of one block, in their order. SendAndVerify compares whole profiles and
// uses this to take out the half it has just read back.
std::vector<BlockDifference> OfBlock(const std::vector<BlockDifference>& all, bool msrBlock) {
    std::vector<BlockDifference> some;
    std::copy_if(all.begin(), all.end(), std::back_inserter(some),
                 [msrBlock](const BlockDifference& d) { return d.msrBlock == msrBlock; });
    return some;
}

// Why an apply did not verify, as one word: the interrupt, the failure before anything was sent,
// else the worse of the two blocks.
Cause ApplyCause(const ApplyOutcome& outcome) {
    // The interrupt is asked first because it can be the very reason why a block was not sent or
    // not read back; the states alone would then name a wrong cause.
    if (outcome.interrupted) return Cause::Interrupted;
    if (!outcome.failure.empty()) return outcome.failureCause;
    // NotSent and Verified leave the switch together and end at the fallback, NotVerified.
    const auto blockCause = [](BlockState state) {
        switch (state) {
            case BlockState::NotTaken:
                return Cause::Refused;
            case BlockState::Unknown:
                return Cause::NoAnswer;
            case BlockState::Differs:
            case BlockState::TakenUnverified:
                return Cause::NotVerified;
            case BlockState::NotSent:
            case BlockState::Verified:
                break;
        }
        return Cause::NotVerified;
    };
    // The MSR block decides whenever it is not verified; the iButton block counts only after a
    // verified MSR block. With MSR Differs and iButton Unknown, for example, the cause is
    // NotVerified.
    if (outcome.msr.state != BlockState::Verified) return blockCause(outcome.msr.state);
    return blockCause(outcome.ibutton.state);
}

// Both block words are in each line, "not-sent" included. The cause and error keys come only when
// the outcome is not verified, and differences only when a read-back found some.
OrderedJson ApplyJson(const std::string& path, const ApplyOutcome& outcome) {
    OrderedJson line = OrderedJson::object();
    line["reader"] = path;
    line["outcome"] = outcome.interrupted  ? "interrupted"
                      : outcome.Verified() ? "verified"
                                           : "failed";
    line["msr"] = BlockStateWord(outcome.msr.state);
    line["ibutton"] = BlockStateWord(outcome.ibutton.state);
    std::vector<BlockDifference> differences = outcome.msr.differences;
    differences.insert(differences.end(), outcome.ibutton.differences.begin(),
                       outcome.ibutton.differences.end());
    if (!differences.empty()) line["differences"] = DifferencesJson(differences);
    if (!outcome.Verified()) {
        line["cause"] = CauseWord(ApplyCause(outcome));
        // A failure text means the apply ended before anything was sent. The text made from the
        // blocks would then say "not sent" twice and hide the reason.
        const std::string error =
            outcome.failure.empty() ? ApplyOutcomeText(outcome) : outcome.failure;
        line["error"] = error;
    }
    return line;
}

// The one outcome line (or JSON object) of a reader; returns the reader's exit status.
int ReportApply(const Session& session, const std::string& path, const ApplyOutcome& outcome) {
    // Settled before anything is printed, so that the text form and the JSON form of the same
    // outcome end with the same status.
    const int status = outcome.interrupted  ? session.InterruptedStatus()
                       : outcome.Verified() ? kExitOk
                                            : kExitFailure;
    // A failed apply is printed here as well, not through Session::Fail, which would write a
    // second JSON object for the same reader.
    if (session.json) {
        session.out << ApplyJson(path, outcome).dump() << '\n';
        session.out.flush();
        return status;
    }
    if (outcome.Verified()) {
        session.out << path << ": applied and verified\n";
        session.out.flush();
        return status;
    }
    if (!outcome.failure.empty()) {
        // Fail is called for its message; the status it returns is not used, because an
        // interrupted apply ends with a status of its own.
        session.Fail(path, outcome.failure, outcome.failureCause);
    } else if (outcome.NothingSent()) {
        // With no failure text, two unsent blocks mean that an interrupt came before the first
        // send, so listing the blocks would add nothing.
        session.Fail(path, "interrupted; nothing was sent", Cause::Interrupted);
    } else {
        session.Fail(path, (outcome.interrupted ? "interrupted: " : "") + ApplyOutcomeText(outcome),
                     ApplyCause(outcome));
    }
    return status;
}

// --- defaults ------------------------------------------------------------------------------------

enum class RestoreState { NotSent, Restored, Failed };

const char* RestoreWord(RestoreState state) {
    switch (state) {
        case RestoreState::NotSent:
            return "not-sent";
        case RestoreState::Restored:
            return "restored";
        case RestoreState::Failed:
            return "failed";
    }
    return "failed";
}

// RestoreDefaults goes by the replies and reads nothing back, so a failure cannot be told apart as
// a refusal or a lost answer, and the text names both.
std::string RestoreText(const char* name, RestoreState state) {
    switch (state) {
        case RestoreState::NotSent:
            return std::string(name) + " settings not sent";
        case RestoreState::Restored:
            return std::string(name) + " factory settings restored";
        case RestoreState::Failed:
            return std::string(name) + " factory settings not restored (refused, or no answer)";
    }
    return name;
}

}  // namespace

void Session::FailureJson(const std::string& reader, const std::string& error, Cause why) const {
    OrderedJson line = OrderedJson::object();
    // A failure that concerns no reader, such as a wrong option, gets a JSON null here; the key
    // itself is in each failure line.
    line["reader"] = reader.empty() ? OrderedJson() : OrderedJson(reader);
    line["outcome"] = why == Cause::Interrupted ? "interrupted" : "failed";
    line["cause"] = CauseWord(why);
    // Dumped with invalid UTF-8 replaced: an error may quote bytes of a file or a reader.
    line["error"] = error;
    // The -1 keeps the object on one line. With the library's default handler dump would throw on
    // invalid UTF-8 and the message would be lost.
    out << line.dump(-1, ' ', false, OrderedJson::error_handler_t::replace) << '\n';
    out.flush();
}

// Writes one line to err and, with json set, one object to out, then returns kExitFailure, so that
// a caller can return the call itself. Only the err text goes through OneLineText; in JSON a line
// break is escaped anyway.
int Session::Fail(const std::string& reader, const std::string& cause, Cause why) const {
    err << "tarselctl: " << OneLineText((reader.empty() ? "" : reader + ": ") + cause) << '\n';
    if (json) FailureJson(reader, cause, why);
    return kExitFailure;
}

// For a wrong call of the program: the exit status is kExitUsage, and the JSON object names no
// reader. The pointer to --help goes to err only.
int Session::Usage(const std::string& what) const {
    err << "tarselctl: " << OneLineText(what) << " (see tarselctl --help)\n";
    if (json) FailureJson("", what, Cause::Usage);
    return kExitUsage;
}

// A profile that cannot be used ends with the usage status, not with kExitFailure. The JSON object
// has no key for the source, so the source is put in front of the error text.
int Session::BadProfile(const std::string& source, const std::string& error) const {
    err << "tarselctl: " << OneLineText(source + ": " + error) << '\n';
    if (json) FailureJson("", source + ": " + error, Cause::BadProfile);
    return kExitUsage;
}

// A remark, not a failure: it goes to err in JSON mode too, so it never mixes with the lines on
// out, and it leaves the exit status alone.
void Session::Note(const std::string& reader, const std::string& text) const {
    err << "tarselctl: " << OneLineText(reader + ": note: " + text) << '\n';
}

// Asks the session's own function, when there is one, which status the interrupt calls for. A zero
// from it means no answer and gives kExitInterrupted, so an interrupt is not passed on as a zero
// status.
int Session::InterruptedStatus() const {
    const int status = interruptStatus ? interruptStatus() : 0;
    return status != 0 ? status : kExitInterrupted;
}

// The cause is written only when nullopt is returned. SendAndVerify relies on this: a cause still
// empty after it tells Judge that no read-back failed.
std::optional<MsrParamBlock> ReadMsrBlock(const DeviceHandle& handle, std::string& cause) {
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
    // Exactly kSize bytes are used; anything the reader sent after them is ignored.
    return MsrParamBlock::FromBytes(std::span(msr.data(), MsrParamBlock::kSize));
}

// The call fills the number fields of the block directly and the three texts through buffers of
// their own. A block filled only in part is dropped with the nullopt and never reaches the caller.
std::optional<IButtonParamBlock> ReadIButtonBlock(const DeviceHandle& handle, std::string& cause) {
    IButtonParamBlock ib;
    IButtonTextBuffer withdraw{};
    IButtonTextBuffer prefix{};
    IButtonTextBuffer suffix{};
    int length = 0;
    if (CMD_IBTN_READ_PARAMS(handle, &ib.ibtnModeByte, &ib.ibtnEnableByte, &ib.endChar,
                             &ib.reserved, &ib.filterStart, &ib.filterEnd, &ib.withdrawLength,
                             &withdraw, &ib.prefixLength, &ib.suffixLength, &prefix, &suffix,
                             &length) != RESULT_OK) {
        cause = "reading the iButton settings failed (no answer, or refused)";
        return std::nullopt;
    }
    // The same rule as for the MSR block: after a short answer some fields would still hold their
    // initial values and pass for the reader's settings.
    if (length < static_cast<int>(IButtonParamBlock::kSize)) {
        cause = "the reader returned " + std::to_string(length) + " of the " +
                std::to_string(IButtonParamBlock::kSize) + " bytes of its iButton settings";
        return std::nullopt;
    }
    // Each text is copied at its full size, whatever its length field says, so the block takes
    // over all that the call put into the buffers.
    std::copy_n(withdraw.begin(), kIButtonTextMax, ib.withdrawText.begin());
    std::copy_n(prefix.begin(), kIButtonTextMax, ib.prefixText.begin());
    std::copy_n(suffix.begin(), kIButtonTextMax, ib.suffixText.begin());
    return ib;
}

// Gives both blocks or nothing, since a block left at its initial values would look like something
// the reader holds. The interrupt, which may be null, is looked at between the two reads. One that
// comes during the second read still yields a profile, so ReadProfile and ApplyTo ask for it again
// afterwards.
std::optional<Profile> ReadBlocks(const DeviceHandle& handle, std::string& cause,
                                  const CancelToken* interrupt) {
    Profile profile;
    const std::optional<MsrParamBlock> msr = ReadMsrBlock(handle, cause);
    if (!msr) return std::nullopt;
    profile.msr = *msr;
    if (interrupt && interrupt->IsCancelled()) {
        cause = "interrupted";
        return std::nullopt;
    }
    const std::optional<IButtonParamBlock> ibutton = ReadIButtonBlock(handle, cause);
    if (!ibutton) return std::nullopt;
    profile.ibutton = *ibutton;
    return profile;
}

// The interrupted flag need not be asked: SendAndVerify leaves a block that it could not read back
// in a state other than Verified.
bool ApplyOutcome::Verified() const {
    return failure.empty() && msr.state == BlockState::Verified &&
           ibutton.state == BlockState::Verified;
}

// True as well for an outcome that failed before the send, which is why ReportApply looks at the
// failure text first.
bool ApplyOutcome::NothingSent() const {
    return msr.state == BlockState::NotSent && ibutton.state == BlockState::NotSent;
}

// The profile as it goes to this reader. Unless setDeviceId is given, the reader keeps its own ID:
// with 0001 in the profile and 0007 on the reader, 0007 is sent. The read-back must be compared
// with this result and not with the loaded profile, or the kept ID would show as a difference.
Profile AsSent(const Profile& profile, const Profile& held, bool setDeviceId) {
    Profile wanted = profile;
    if (!setDeviceId) wanted.msr.deviceId = held.msr.deviceId;
    return wanted;
}

// Sends the MSR block, then the iButton block, then reads both back in that order, with a look at
// the interrupt before each of these exchanges. What was sent is judged even after an interrupt:
// one that is seen right after the MSR send gives MSR TakenUnverified or Unknown and iButton
// NotSent.
ApplyOutcome SendAndVerify(const DeviceHandle& handle, const Profile& wanted,
                           const CancelToken* interrupt) {
    ApplyOutcome outcome;
    // Looked at between exchanges only: an exchange once begun is finished, so the reader never
    // keeps half a frame.
    const auto stopped = [&] {
        // Once seen, the interrupt stays in the outcome and the remaining steps are skipped. One
        // that comes during the last exchange is not recorded, and the blocks are judged as usual.
        if (interrupt && interrupt->IsCancelled()) outcome.interrupted = true;
        return outcome.interrupted;
    };
    if (stopped()) return outcome;

    // A missing reply does not end the apply: the read-back further down shows whether the block
    // arrived all the same.
    const bool msrReplied = CMD_APPLY_ALL(handle, wanted.msr) == RESULT_OK;
    // The blocks are independent: one the reader refuses does not keep the other from it.
    bool ibuttonSent = false;
    bool ibuttonReplied = false;
    if (!stopped()) {
        // Kept apart from the reply, because Judge must tell a block that was never sent from one
        // that was sent and not confirmed.
        ibuttonSent = true;
        ibuttonReplied = CMD_IBTN_APPLY_ALL(handle, wanted.ibutton) == RESULT_OK;
    }

    // Nullopt stands for no read-back and an empty list for one that matches. Judge depends on the
    // difference, so the two must not be merged into a plain vector.
    std::optional<std::vector<BlockDifference>> msrBack;
    std::optional<std::vector<BlockDifference>> ibuttonBack;
    std::string msrCause;
    std::string ibuttonCause;
    if (!stopped()) {
        if (const std::optional<MsrParamBlock> block = ReadMsrBlock(handle, msrCause)) {
            // got starts as a copy of wanted and only the block just read is replaced, so the
            // other half cannot add differences of its own.
            Profile got = wanted;
            got.msr = *block;
            msrBack = OfBlock(CompareBlocks(wanted, got), true);
        }
    }
    // A block that was not sent is not read back, since what the reader holds would say nothing
    // about this apply. The MSR read needs no such test: the MSR block has been sent by now.
    if (ibuttonSent && !stopped()) {
        if (const std::optional<IButtonParamBlock> block = ReadIButtonBlock(handle, ibuttonCause)) {
            Profile got = wanted;
            got.ibutton = *block;
            ibuttonBack = OfBlock(CompareBlocks(wanted, got), false);
        }
    }
    // The first argument can be a plain true, because a stop before the MSR send has already
    // returned.
    outcome.msr = Judge(true, msrReplied, msrBack, msrCause);
    outcome.ibutton = Judge(ibuttonSent, ibuttonReplied, ibuttonBack, ibuttonCause);
    return outcome;
}

// Gives, for example, "MSR settings applied and verified; iButton settings not sent".
std::string ApplyOutcomeText(const ApplyOutcome& outcome) {
    return BlockText("MSR", outcome.msr, outcome.interrupted) + "; " +
           BlockText("iButton", outcome.ibutton, outcome.interrupted);
}

// A reader that fails does not end the list; it only turns the exit status into a failure. Finding
// no reader is no failure here: the JSON form prints an empty array, the text form a message on
// err, and the status stays kExitOk.
int ListReaders(const Session& session, bool json) {
    const std::vector<PresentReader> readers = PresentReaders(*session.host);
    int status = kExitOk;
    OrderedJson all = OrderedJson::array();
    for (const PresentReader& reader : readers) {
        if (session.Interrupted()) break;
        const ReaderInfo info = Identify(*session.host, reader);
        // Never set back to kExitOk, so a later reader that answers does not hide an earlier
        // failure.
        if (!info.error.empty()) status = session.Fail(reader.path, info.error, info.cause);
        if (json) {
            all.push_back(InfoJson(info));
            continue;
        }
        // Fail has already written this reader's line to err. In the text form it gets none on
        // out, even when its version is known.
        if (!info.error.empty()) continue;
        session.out << reader.path << "  USB " << UsbIds(reader.ids);
        if (!reader.location.port.empty()) session.out << "  port " << reader.location.port;
        if (!reader.location.serial.empty()) session.out << "  serial " << reader.location.serial;
        if (info.caps) {
            session.out << "  reports in " << info.caps->inputReportLength << " out "
                        << info.caps->outputReportLength;
        }
        // dump() puts the version in quotes and escapes what needs it. Without an error the device
        // ID is set, so the 0 given to value_or is not used here.
        session.out << "  version " << BytesToJsonText(info.version).dump() << "  device ID "
                    << DeviceIdText(info.deviceId.value_or(0)) << '\n';
    }
    // Printed after an interrupt too, so that out always gets a complete array with the readers
    // reached until then.
    if (json) session.out << all.dump(2) << '\n';
    if (readers.empty() && !json) session.err << "tarselctl: " << kNoReaderText << '\n';
    if (session.Interrupted()) return session.InterruptedStatus();
    return status;
}

// Prints bare names, one to a line and without labels: the path, then the port and the serial
// number where known. With no reader present it prints nothing and succeeds.
int ListReaderNames(const Session& session) {
    // Found by enumeration alone: nothing is sent, so a silent reader costs no time-out.
    for (const PresentReader& reader : PresentReaders(*session.host)) {
        session.out << reader.path << '\n';
        if (!reader.location.port.empty()) session.out << reader.location.port << '\n';
        if (!reader.location.serial.empty()) session.out << reader.location.serial << '\n';
    }
    // Asking once at the end is enough: a stream that has failed stays failed, so an earlier lost
    // line shows here too.
    if (!OutputWritten(session.out))
        return session.Fail(kStandardOutputName, kOutputFailedText, Cause::OutputFailed);
    return kExitOk;
}

// The reader is closed before anything is formatted or written, so a slow output does not hold it,
// and nothing is written unless both blocks were read.
int ReadProfile(const Session& session, const std::string& outputPath) {
    if (session.Interrupted()) return session.InterruptedStatus();
    int status = kExitOk;
    std::optional<OpenedReader> reader = OpenTheReader(session, status);
    if (!reader) return status;
    std::string cause;
    const std::optional<Profile> profile = ReadBlocks(reader->handle, cause, session.interrupt);
    reader->handle.Close();
    // Comes before the look at profile: after an interrupt ReadBlocks may have given nullopt or a
    // whole profile, and neither should be written or reported as a missing answer.
    if (session.Interrupted()) {
        session.Fail(reader->path, "interrupted; nothing was written", Cause::Interrupted);
        return session.InterruptedStatus();
    }
    if (!profile) return session.Fail(reader->path, cause, Cause::NoAnswer);
    // Formatted here even when a file is to be written from the profile itself: settings that
    // cannot be put into text are then reported against the reader, before the output path is
    // touched.
    const ProfileDocument document = FormatProfile(*profile);
    if (!document.text) {
        return session.Fail(reader->path,
                            "its settings cannot be written as a profile: " + document.error.Text(),
                            Cause::OutputFailed);
    }
    if (outputPath.empty() || outputPath == kStandardStream) {
        session.out << *document.text;
        if (!OutputWritten(session.out))
            return session.Fail(kStandardOutputName, kOutputFailedText, Cause::OutputFailed);
        return kExitOk;
    }
    ProfileError error;
    if (!WriteProfileFile(outputPath, *profile, &error))
        return session.Fail(outputPath, error.Text(), Cause::OutputFailed);
    return kExitOk;
}

namespace {

// One reader's apply and its outcome. The reader's settings are read first: they give the device
// ID it keeps, and tell whether it holds the profile already (then nothing is sent unless
// --force) and what a dry run would change.
int ApplyTo(const Session& session, const std::string& path, const DeviceHandle& handle,
            const Profile& profile, const ApplyOptions& options) {
    // Up to the send nothing sets the block states, so the early returns below report both blocks
    // as not sent.
    ApplyOutcome outcome;
    std::string cause;
    // Nullopt has two meanings here, an interrupt and a failed read; the interrupt test that
    // follows has to come first to tell them apart.
    const std::optional<Profile> held =
        session.Interrupted() ? std::nullopt : ReadBlocks(handle, cause, session.interrupt);
    if (session.Interrupted()) {
        outcome.interrupted = true;
        return ReportApply(session, path, outcome);
    }
    if (!held) {
        outcome.failure =
            options.dryRun
                ? "cannot tell what would change: " + cause
                : "nothing was sent, since its settings could not be read first: " + cause;
        return ReportApply(session, path, outcome);
    }
    const Profile wanted = AsSent(profile, *held, options.setDeviceId);
    // A value means that the comparison has settled the matter and gives the exit status; nullopt
    // means go on. A dry run has to end here, because the statement after this one sends.
    if (const std::optional<int> stop = CompareBeforeApply(
            session, path, *held, wanted, CompareFirst{options.force, options.dryRun})) {
        return *stop;
    }
    return ReportApply(session, path, SendAndVerify(handle, wanted, session.interrupt));
}

}  // namespace

// The profile is loaded before any reader is opened, so a bad file costs no exchange and changes
// nothing. With --all the readers are taken one after another, and a failure on one does not keep
// the profile from the rest.
int ApplyProfile(const Session& session, const std::string& profilePath,
                 const ApplyOptions& options) {
    if (options.allReaders && !session.device.empty())
        return session.Usage("--all and --device exclude each other");
    const ProfileLoad load = LoadProfile(session, profilePath);
    // An interrupt during the load counts before the result of the load, so it is not reported as
    // a bad profile.
    if (session.Interrupted()) {
        session.Fail("", "interrupted; nothing was sent", Cause::Interrupted);
        return session.InterruptedStatus();
    }
    if (!load.profile) return session.BadProfile(ProfileSource(profilePath), load.error.Text());

    if (!options.allReaders) {
        int status = kExitOk;
        std::optional<OpenedReader> reader = OpenTheReader(session, status);
        if (!reader) return status;
        status = ApplyTo(session, reader->path, reader->handle, *load.profile, options);
        reader->handle.Close();
        // The interrupt gives the status even when this reader's apply was already finished and
        // reported as verified.
        return session.Interrupted() ? session.InterruptedStatus() : status;
    }

    const std::vector<PresentReader> readers = PresentReaders(*session.host);
    if (readers.empty()) return session.Fail("", kNoReaderText, Cause::NoReader);
    // A device ID tells readers apart; one ID on a whole batch would undo that.
    if (options.setDeviceId && readers.size() > 1) {
        // Refused before any reader is opened, so none has been changed. With a single reader
        // present, --all and --set-device-id go together.
        return session.Usage("--set-device-id with --all would give all " +
                             std::to_string(readers.size()) + " readers the device ID " +
                             DeviceIdText(load.profile->msr.deviceId) +
                             "; set it one reader at a time with --device");
    }
    int status = kExitOk;
    for (const PresentReader& reader : readers) {
        int outcomeStatus = kExitOk;
        // After an interrupt the loop runs on without opening anything, so that each remaining
        // reader still gets its line saying that nothing was sent.
        if (session.Interrupted()) {
            ApplyOutcome outcome;
            outcome.interrupted = true;
            outcomeStatus = ReportApply(session, reader.path, outcome);
        } else {
            OpenError why = OpenError::None;
            DeviceHandle handle = HidOpenPath(*session.host, reader.path, &why);
            if (handle) {
                outcomeStatus = ApplyTo(session, reader.path, handle, *load.profile, options);
                handle.Close();
            } else {
                // A reader that cannot be opened is reported in the same form as an apply, and the
                // loop goes on with the next one.
                ApplyOutcome outcome;
                outcome.failure = OpenErrorText(why);
                outcome.failureCause = OpenErrorCause(why);
                outcomeStatus = ReportApply(session, reader.path, outcome);
            }
        }
        // The last status that is not kExitOk remains: results of success, failure, success end
        // the run as a failure.
        if (outcomeStatus != kExitOk) status = outcomeStatus;
    }
    return session.Interrupted() ? session.InterruptedStatus() : status;
}

// Goes by the two replies alone and compares nothing afterwards: "restored" means that the reader
// confirmed both requests. A failed MSR restore does not keep the iButton one from being tried.
int RestoreDefaults(const Session& session) {
    if (session.Interrupted()) return session.InterruptedStatus();
    int status = kExitOk;
    std::optional<OpenedReader> reader = OpenTheReader(session, status);
    if (!reader) return status;
    RestoreState msr = RestoreState::NotSent;
    RestoreState ibutton = RestoreState::NotSent;
    // Both blocks are tried, each between exchanges of its own: an interrupt stops before the next.
    if (!session.Interrupted()) {
        msr = CMD_RESTORE_DEFAULTS(reader->handle) == RESULT_OK ? RestoreState::Restored
                                                                : RestoreState::Failed;
    }
    if (!session.Interrupted()) {
        ibutton = CMD_IBTN_RESTORE_DEFAULTS(reader->handle) == RESULT_OK ? RestoreState::Restored
                                                                         : RestoreState::Failed;
    }
    reader->handle.Close();
    const bool interrupted = session.Interrupted();
    // Taken from the replies without regard to the interrupt. One that comes after both have been
    // confirmed leaves the outcome "restored", while the exit status is still that of the
    // interrupt.
    const bool restored = msr == RestoreState::Restored && ibutton == RestoreState::Restored;
    if (session.json) {
        OrderedJson line = OrderedJson::object();
        line["reader"] = reader->path;
        line["outcome"] = restored ? "restored" : interrupted ? "interrupted" : "failed";
        line["msr"] = RestoreWord(msr);
        line["ibutton"] = RestoreWord(ibutton);
        session.out << line.dump() << '\n';
    } else if (restored) {
        session.out << reader->path << ": factory settings restored\n";
    } else if (msr == RestoreState::NotSent) {
        // The MSR block is tried first, so when it was not sent the interrupt came before either
        // request.
        session.Fail(reader->path, "interrupted; nothing was sent", Cause::Interrupted);
    } else {
        session.Fail(reader->path,
                     (interrupted ? "interrupted: " : "") + RestoreText("MSR", msr) + "; " +
                         RestoreText("iButton", ibutton),
                     interrupted ? Cause::Interrupted : Cause::NoAnswer);
    }
    if (interrupted) return session.InterruptedStatus();
    return restored ? kExitOk : kExitFailure;
}

// All arguments are parsed before the reader is opened, so one mistyped byte keeps the whole
// request from being sent. The reply goes to out and the remarks about it to err, which leaves
// nothing but digits for a program to read.
int SendRaw(const Session& session, const std::vector<std::string>& hexArguments) {
    // The pieces the command console takes, split by the same parser: a byte is one or two
    // hexadecimal digits, pieces apart (in one argument or several).
    std::vector<std::uint8_t> request;
    for (const std::string& argument : hexArguments) {
        const HexInput input = SplitHexInput(argument);
        if (input.Refused()) {
            return session.Usage(
                "\"" + argument.substr(input.refusedOffset, input.refusedLength) +
                "\" is not a byte: give each byte as one or two hexadecimal digits, "
                "bytes apart, such as 00 01 30");
        }
        // The bytes of the arguments are joined in order: "00 01" followed by "30" sends the same
        // three bytes as "00 01 30".
        request.insert(request.end(), input.bytes.begin(), input.bytes.end());
    }
    if (request.empty()) return session.Usage("send needs at least one byte");

    if (session.Interrupted()) return session.InterruptedStatus();
    int status = kExitOk;
    std::optional<OpenedReader> reader = OpenTheReader(session, status);
    if (!reader) return status;
    // The last look before the bytes go out. From here the exchange is carried through, and the
    // interrupt only changes the exit status at the end.
    if (session.Interrupted()) {
        reader->handle.Close();
        session.Fail(reader->path, "interrupted; nothing was sent", Cause::Interrupted);
        return session.InterruptedStatus();
    }
    // One raw exchange, as the command console makes it: the bytes go out as output reports, and
    // everything the reader sends until it falls silent for a second comes back as it arrived,
    // report fill included, with no frame, length or status looked at. That is what makes it the
    // tool for bytes no command would send, and for replies no command would accept. Like the
    // console's, the exchange is not traced in the log.
    if (HidRawSend(reader->handle, request) != RESULT_OK) {
        reader->handle.Close();
        return session.Fail(reader->path, "the bytes could not be sent", Cause::NoAnswer);
    }
    // The size of this buffer is the most that can be received. A reply of exactly that length is
    // taken below as a sign that more may have followed.
    std::vector<std::uint8_t> reply(link::kReassemblyBufferSize, 0);
    int replyLength = 0;
    const Result received = HidRawReceive(reader->handle, reply, replyLength);
    reader->handle.Close();
    if (received != RESULT_OK)
        return session.Fail(reader->path, "the reply could not be read", Cause::NoAnswer);
    // Pairs apart, as they are typed; an empty line when nothing came.
    const std::size_t length = static_cast<std::size_t>(replyLength);
    const std::string digits = HexDigits(std::span(reply.data(), length));
    // Each byte is two digits with nothing between them, so steps of two cut whole bytes: "000130"
    // is printed as "00 01 30".
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        session.out << (i == 0 ? "" : " ") << digits.substr(i, 2);
    }
    session.out << '\n';
    if (!OutputWritten(session.out))
        return session.Fail(kStandardOutputName, kOutputFailedText, Cause::OutputFailed);
    // Silence is an answer here, not a failure, but it must not pass unnoticed.
    if (length == 0) {
        session.Note(reader->path, "no reply; the reader stayed silent");
    } else if (length == reply.size()) {
        session.Note(reader->path, "the reply filled " + std::to_string(length) +
                                       " bytes; anything after them was not read");
    }
    // The exchange was whole; the interrupt that came during it still ends the run as one.
    return session.Interrupted() ? session.InterruptedStatus() : kExitOk;
}

// Reads the settings once to warn of a side in keyboard mode, prints the data that came meanwhile,
// then waits for one item after another until it is stopped, the output fails or the reader is
// gone. Each item is a JSON line, whether or not session.json is set.
int Listen(const Session& session) {
    // An interrupt ends the listening, not the process, whenever it comes: that is how listen
    // is meant to end, so it ends with success.
    CancelToken* stop = session.interrupt;
    int status = kExitOk;
    std::optional<OpenedReader> reader = OpenTheReader(session, status);
    if (!reader) return status;
    // A session can bring a clock of its own for the stamps; without one the system's is used.
    const auto now = session.now ? session.now : [] { return std::chrono::system_clock::now(); };

    // Prints one item as a line of its own, at once, for a pipe. False when the output has gone.
    const auto print = [&](const DataReport& report) {
        // The stamp is taken at printing. An item that came during the settings reads therefore
        // gets the time after those reads, not that of its arrival.
        const std::string time = IsoTime(now());
        if (const auto* swipe = std::get_if<SwipeReport>(&report)) {
            session.out << SwipeJson(time, reader->path, *swipe).dump() << '\n';
        } else {
            // Whatever is not a swipe has to be an IButtonReport here: std::get throws for
            // anything else, so a third kind of report needs a branch of its own.
            session.out << IButtonJson(time, reader->path, std::get<IButtonReport>(report)).dump()
                        << '\n';
        }
        return OutputWritten(session.out);
    };

    // A side in keyboard mode types its data instead of reporting it; say so, or the silence
    // looks like a fault. A swipe or touch that was waiting, or that comes during these reads,
    // is data like any other: it is kept and printed first, in the order it came.
    std::string cause;
    std::vector<DataReport> metByTheReads;
    std::optional<Profile> held;
    {
        // The braces limit the sink to the settings reads; later items come through ReadDataItem.
        // The sink writes to metByTheReads by reference, so that vector has to be declared before
        // it and outlive it.
        const link::DataFrameSinkScope keep([&](std::span<const std::uint8_t> frame) {
            DataReport report;
            if (DataReportFromFrame(frame, &report) == RESULT_OK) {
                metByTheReads.push_back(std::move(report));
            } else {
                link::LogSkippedFrame(frame);
            }
        });
        held = ReadBlocks(reader->handle, cause, stop);
    }
    // The settings serve the two notes only. When they could not be read, the notes are left out
    // and the listening goes on.
    if (held) {
        // The mode is a field within the interface byte, so the other bits are masked off before
        // it is compared.
        if ((held->msr.interfaceByte & INTERFACE_MODE_MASK) == INTERFACE_HID_KEYBOARD) {
            session.Note(reader->path,
                         "the MSR side is in keyboard mode; swipes are typed, not reported here");
        }
        // On this side a single bit decides, and keyboard mode is the case where it is clear.
        if ((held->ibutton.ibtnModeByte & IBTN_MODE_HID_CUSTOM) == 0) {
            session.Note(
                reader->path,
                "the iButton side is in keyboard mode; numbers are typed, not reported here");
        }
    }
    for (const DataReport& report : metByTheReads) {
        if (!print(report)) {
            reader->handle.Close();
            // A closed pipe is how the program reading the lines says it has enough.
            if (StandardOutputClosed()) return kExitOk;
            return session.Fail(kStandardOutputName, kOutputFailedText, Cause::OutputFailed);
        }
    }

    while (!stop->IsCancelled()) {
        // A steady clock, not the session's: the length of a pass must not jump when the time of
        // day is set.
        const auto passStart = std::chrono::steady_clock::now();
        // One wait for either kind, told apart by frame code, so that an iButton number never
        // passes for a swipe and none is dropped while a swipe is awaited.
        const DataRead read = ReadDataItem(reader->handle, stop);
        if (read.outcome == DataReadOutcome::Item) {
            // A reader of the output that has gone ends it.
            if (!print(read.report)) {
                reader->handle.Close();
                // Its reader closing the pipe is how a listen in a pipeline ends (| head -1):
                // quietly and with success, as yes does.
                if (StandardOutputClosed()) return kExitOk;
                return session.Fail(kStandardOutputName, kOutputFailedText, Cause::OutputFailed);
            }
            // Back to reading at once, since another item may be waiting. A pass that brought data
            // is never measured as an idle one, however short it was.
            continue;
        }
        // A dropped frame means a reader that talks: read on at once. Nothing found at once
        // means reads fail straight away: the reader may have gone.
        if (read.outcome == DataReadOutcome::Dropped) continue;
        // A read that fails after 3 ms lies under the 100 ms limit, so the reader is looked up and
        // the loop rests; one that waited 500 ms goes straight round again. A cancelled wait can
        // be just as short, and the second test keeps it from being taken for a fault.
        if (std::chrono::steady_clock::now() - passStart < kShortestIdlePass &&
            !stop->IsCancelled()) {
            // The enumeration is made only after such a short pass, so ordinary waiting does not
            // pay for it.
            if (!StillPresent(*session.host, reader->path)) {
                return session.Fail(reader->path, "the reader went away", Cause::Unplugged);
            }
            stop->WaitFor(kFailedPassRest);
        }
    }
    reader->handle.Close();
    return kExitOk;
}

}  // namespace tarsel::cli
