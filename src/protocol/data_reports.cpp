#include "protocol/data_reports.h"

#include <algorithm>
#include <array>
#include <vector>

#include "link/data_frame_sink.h"
#include "link/link_constants.h"
#include "link/report_io.h"
#include "protocol/command_codes.h"
#include "protocol/frames.h"

namespace tarsel {
namespace {

// Three tracks of at most 255 bytes each, with their headers, end before offset
// 10 + 3 * 255 = 775, well inside the payload work area.
static_assert(10 + 3 * 255 <= kPayloadWorkAreaSize);

// The exchange hands on the frames the readers below take apart.
static_assert(code::FRAME_SWIPE == link::kSwipeFrameCode);
static_assert(code::FRAME_IBUTTON == link::kIButtonFrameCode);
static_assert(kReplyPayloadOffset == link::kDataFrameHeaderSize);

// Payload offsets of a swipe.
constexpr std::size_t kSwipeDecodeFlags = 0;
constexpr std::size_t kSwipeSecondByte = 1;
constexpr std::size_t kSwipeValueHigh = 2;
constexpr std::size_t kSwipeValueLow = 3;
constexpr std::size_t kSwipeFirstTrack = 4;
// Each track is a status byte and a length byte in front of its data.
constexpr std::size_t kTrackHeaderSize = 2;

// Waits for one whole unsolicited frame, at least a reply header long. A frame announcing more
// than the reassembly buffer is refused (TooLong), never cut.
Result ReadWholeFrame(const DeviceHandle& handle, CancelToken* cancel, const link::Sleeper& sleep,
                      std::vector<std::uint8_t>& frame) {
    HidPort& port = *handle;
    HidCaps caps;
    if (link::CheckCapabilities(port, caps) != RESULT_OK) return RESULT_FAILED;
    link::FrameRead read =
        link::ReadFrame(port, caps.inputReportLength, link::kUnsolicitedReportTimeout,
                        link::kReassemblyBufferSize, cancel, sleep);
    if (read.outcome != link::FrameOutcome::Complete) return RESULT_FAILED;
    if (read.frame.size() < kReplyPayloadOffset) return RESULT_FAILED;
    frame = std::move(read.frame);
    return RESULT_OK;
}

// Waits for one whole unsolicited frame and checks that it is of the caller's kind. The frame is
// accepted when it is either accepted ("Y") or carries the caller's frame code; anything else is
// dropped, never handed to the other reader.
Result ReadUnsolicitedFrame(const DeviceHandle& handle, std::uint8_t frameCode, CancelToken* cancel,
                            const link::Sleeper& sleep, std::vector<std::uint8_t>& frame) {
    std::vector<std::uint8_t> read;
    const Result result = ReadWholeFrame(handle, cancel, sleep, read);
    if (result != RESULT_OK) return result;
    if (read[kReplyStatusOffset] != REPLY_ACCEPTED && read[kReplyCodeOffset] != frameCode) {
        return RESULT_FAILED;
    }
    frame = std::move(read);
    return RESULT_OK;
}

// Takes a whole swipe frame (header included) apart.
SwipeReport SwipeFromFrame(std::span<const std::uint8_t> frame) {
    // A payload longer than the work area (the reassembly buffer allows 2020 bytes) is cut: no
    // track can reach beyond the work area anyway.
    std::array<std::uint8_t, kPayloadWorkAreaSize> work{};
    const std::size_t payloadSize = std::min(frame.size() - kReplyPayloadOffset, work.size());
    std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(kReplyPayloadOffset), payloadSize,
                work.begin());

    SwipeReport swipe;
    swipe.decodeFlags = work[kSwipeDecodeFlags];
    swipe.secondByte = work[kSwipeSecondByte];
    swipe.thirdFourthBytes = 256 * work[kSwipeValueHigh] + work[kSwipeValueLow];
    std::size_t offset = kSwipeFirstTrack;
    for (SwipeTrack& track : swipe.tracks) {
        track.status = work[offset];
        track.length = work[offset + 1];
        const std::size_t dataStart = offset + kTrackHeaderSize;
        // Lengths are bytes, so this never limits a real swipe; it only keeps the copy inside
        // both buffers whatever the arithmetic above.
        const std::size_t take = std::min(
            {static_cast<std::size_t>(track.length), track.data.size(), work.size() - dataStart});
        std::copy_n(work.begin() + static_cast<std::ptrdiff_t>(dataStart), take,
                    track.data.begin());
        offset = dataStart + track.length;
    }
    return swipe;
}

// Takes a whole iButton frame (header included) apart.
IButtonReport IButtonFromFrame(std::span<const std::uint8_t> frame) {
    // A payload longer than the data buffer is cut to it, and count says how much was kept, so
    // count and data always agree (a 256-byte payload does not become an empty item).
    IButtonReport item;
    const std::size_t payloadSize = frame.size() - kReplyPayloadOffset;
    const std::size_t kept = std::min(payloadSize, item.data.size());
    std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(kReplyPayloadOffset), kept,
                item.data.begin());
    item.count = static_cast<std::uint8_t>(kept);
    return item;
}

}  // namespace

Result ReadSwipeReport(const DeviceHandle& handle, SwipeReport* report, CancelToken* cancel,
                       const link::Sleeper& sleep) {
    if (!handle || !report) return RESULT_INVALID;
    std::vector<std::uint8_t> frame;
    const Result read = ReadUnsolicitedFrame(handle, code::FRAME_SWIPE, cancel, sleep, frame);
    if (read != RESULT_OK) return read;
    *report = SwipeFromFrame(frame);
    return RESULT_OK;
}

Result ReadIButtonReport(const DeviceHandle& handle, IButtonReport* report, CancelToken* cancel,
                         const link::Sleeper& sleep) {
    if (!handle || !report) return RESULT_INVALID;
    std::vector<std::uint8_t> frame;
    const Result read = ReadUnsolicitedFrame(handle, code::FRAME_IBUTTON, cancel, sleep, frame);
    if (read != RESULT_OK) return read;
    *report = IButtonFromFrame(frame);
    return RESULT_OK;
}

Result DataReportFromFrame(std::span<const std::uint8_t> frame, DataReport* report) {
    if (!report) return RESULT_INVALID;
    if (frame.size() < kReplyPayloadOffset) return RESULT_FAILED;
    switch (frame[kReplyCodeOffset]) {
        case code::FRAME_SWIPE:
            *report = SwipeFromFrame(frame);
            return RESULT_OK;
        case code::FRAME_IBUTTON:
            *report = IButtonFromFrame(frame);
            return RESULT_OK;
        default:
            return RESULT_FAILED;
    }
}

Result ReadDataReport(const DeviceHandle& handle, DataReport* report, CancelToken* cancel,
                      const link::Sleeper& sleep) {
    if (!handle || !report) return RESULT_INVALID;
    DataRead read = ReadDataItem(handle, cancel, sleep);
    if (read.outcome != DataReadOutcome::Item) return RESULT_FAILED;
    *report = std::move(read.report);
    return RESULT_OK;
}

DataRead ReadDataItem(const DeviceHandle& handle, CancelToken* cancel, const link::Sleeper& sleep) {
    DataRead result;
    if (!handle) {
        result.outcome = DataReadOutcome::ReaderGone;
        return result;
    }
    HidPort& port = *handle;
    HidCaps caps;
    if (link::CheckCapabilities(port, caps) != RESULT_OK) {
        result.outcome = DataReadOutcome::ReaderGone;
        return result;
    }
    const link::FrameRead read =
        link::ReadFrame(port, caps.inputReportLength, link::kUnsolicitedReportTimeout,
                        link::kReassemblyBufferSize, cancel, sleep);
    switch (read.outcome) {
        case link::FrameOutcome::Complete:
            result.outcome = DataReportFromFrame(read.frame, &result.report) == RESULT_OK
                                 ? DataReadOutcome::Item
                                 : DataReadOutcome::Dropped;
            break;
        case link::FrameOutcome::TooLong:
            result.outcome = DataReadOutcome::Dropped;
            break;
        case link::FrameOutcome::Failed:
            result.outcome = DataReadOutcome::ReaderGone;
            break;
        case link::FrameOutcome::TimedOut:
        case link::FrameOutcome::Cancelled:
            // A frame that began and then stopped coming was something, not nothing.
            result.outcome =
                read.announcedLength > 0 ? DataReadOutcome::Dropped : DataReadOutcome::NothingCame;
            break;
    }
    return result;
}

}  // namespace tarsel
