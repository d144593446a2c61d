#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <variant>

#include "link/result.h"
#include "link/sleeper.h"
#include "platform/cancel_token.h"
#include "platform/hid_host.h"

namespace tarsel {

// decodeFlags bit 7: show each byte of a correctly read track as eight binary digits.
inline constexpr std::uint8_t SWIPE_SHOW_BITS = 0x80;

// The payload of an iButton frame that says the iButton was taken away: the single byte "1".
inline constexpr std::uint8_t IBUTTON_REMOVED = 0x31;

// trackStatus letters of a swipe.
inline constexpr std::uint8_t TRACK_OK = 'Y';
inline constexpr std::uint8_t TRACK_BLANK = 'B';
inline constexpr std::uint8_t TRACK_S_ERROR = 'S';
inline constexpr std::uint8_t TRACK_P_ERROR = 'P';
inline constexpr std::uint8_t TRACK_E_ERROR = 'E';
inline constexpr std::uint8_t TRACK_L_ERROR = 'L';
inline constexpr std::uint8_t TRACK_LENGTH_ZERO = 'N';

inline constexpr std::size_t kTrackCount = 3;
inline constexpr std::size_t kTrackDataSize = 256;
inline constexpr std::size_t kIButtonDataSize = 255;

struct SwipeTrack {
    std::uint8_t status = 0;
    std::uint8_t length = 0;
    // Zero-filled beyond length, so text data reads as a zero-terminated string.
    std::array<std::uint8_t, kTrackDataSize> data{};
};

// One swipe as the reader sent it, taken apart.
struct SwipeReport {
    std::uint8_t decodeFlags = 0;
    std::uint8_t secondByte = 0;        // not interpreted by the host
    std::int32_t thirdFourthBytes = 0;  // big-endian 16-bit value, not interpreted by the host
    std::array<SwipeTrack, kTrackCount> tracks{};
};

// One iButton item as the reader sent it: its payload and the payload's size (kept to 8 bits).
struct IButtonReport {
    std::uint8_t count = 0;
    std::array<std::uint8_t, kIButtonDataSize> data{};

    bool IsRemovalNotice() const { return count == 1 && data[0] == IBUTTON_REMOVED; }
};

// Wait for one unsolicited frame of their kind (1500 ms per report) and take it apart. report
// must be given; it is written only on RESULT_OK. cancel, when given, ends the wait for the first
// report of a frame (RESULT_FAILED); a frame already begun is read to its end or its time-out.
// The pauses between reports go through sleep.
Result ReadSwipeReport(const DeviceHandle& handle, SwipeReport* report,
                       CancelToken* cancel = nullptr, const link::Sleeper& sleep = link::SleepFor);
Result ReadIButtonReport(const DeviceHandle& handle, IButtonReport* report,
                         CancelToken* cancel = nullptr,
                         const link::Sleeper& sleep = link::SleepFor);

// Either kind of unsolicited frame from one wait, told apart by its frame code alone ("A" a
// swipe, "a" an iButton item, whatever its status byte); a frame with any other code is dropped
// (RESULT_FAILED). The listening worker and tarselctl listen read with this: the readers above,
// taken in turn, let an accepted ("Y") iButton frame pass for a swipe and lose a refused one.
using DataReport = std::variant<SwipeReport, IButtonReport>;

// Takes one whole frame (length field, code, status, payload) apart by the same rule. report must
// be given and is written only on RESULT_OK; a frame shorter than its header or of another code
// is RESULT_FAILED.
Result DataReportFromFrame(std::span<const std::uint8_t> frame, DataReport* report);

Result ReadDataReport(const DeviceHandle& handle, DataReport* report, CancelToken* cancel = nullptr,
                      const link::Sleeper& sleep = link::SleepFor);

// What one wait for a data frame found. A loop that reads again at once must tell these apart:
// after a dropped frame the reader is talking and the next frame may follow straight away, while
// a reader that is gone fails every read at once and the loop must rest.
enum class DataReadOutcome {
    Item,         // a swipe or an iButton item, in report
    Dropped,      // a frame came but was not a data frame (or not whole): it was dropped
    NothingCame,  // the wait ended (time-out or cancel) without a report
    ReaderGone,   // the reader failed or went away (or its capabilities could not be read)
};

struct DataRead {
    DataReadOutcome outcome = DataReadOutcome::NothingCame;
    DataReport report;  // meaningful for Item only
};

// One wait as ReadDataReport does it, saying what it found. handle must be open.
DataRead ReadDataItem(const DeviceHandle& handle, CancelToken* cancel = nullptr,
                      const link::Sleeper& sleep = link::SleepFor);

}  // namespace tarsel
