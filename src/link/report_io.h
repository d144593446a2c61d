#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "link/result.h"
#include "link/sleeper.h"
#include "platform/hid_host.h"

// The report mechanics shared by the command exchange, the raw console and the readers of
// unsolicited frames: cutting bytes into output reports and joining input reports into a frame.
namespace tarsel::link {

// All output reports for data, back to back: report ID 0, then reportLength-1 data bytes each,
// zero-filled after the last data byte. At least one report; none at all when reportLength is
// neither of the reader's two lengths.
std::vector<std::uint8_t> CutIntoReports(std::span<const std::uint8_t> data, int reportLength);

// Reads the capabilities and refuses devices the exchange cannot serve: RESULT_FAILED when they
// cannot be read, when the output layout does not match, or when input reports would not fit the
// input report buffer or are too short to carry a frame's length field. Nothing is written in
// any case.
Result CheckCapabilities(HidPort& port, HidCaps& caps);

// Writes the reports one after the other, each awaited for at most timeout and followed by the
// pause the reader needs (taken through sleep). RESULT_FAILED when a write does not complete;
// the rest is not sent.
Result WriteReports(HidPort& port, std::span<const std::uint8_t> reports, int reportLength,
                    std::chrono::milliseconds timeout, const Sleeper& sleep = SleepFor);

enum class FrameOutcome {
    Complete,
    TimedOut,   // a report did not come in time
    Failed,     // the device failed or went away (unplugged, say): no point in waiting again
    Cancelled,  // the wait for the first report was cancelled
    TooLong,    // the first report announced more than the caller can hold; the rest of that
                // frame was read and dropped
};

struct FrameRead {
    FrameOutcome outcome = FrameOutcome::TimedOut;
    // Complete: exactly the announced frame. TooLong: what was joined before giving up.
    std::vector<std::uint8_t> frame;
    std::size_t announcedLength = 0;
};

// Joins input reports until the length announced by the first one is complete: a pause before
// each read, at most timeout per report, every report contributing inputReportLength-1 bytes.
// capacity is the most the caller can hold (never more than the reassembly buffer). cancel, when
// given, can end the pause and the wait before the first report (that pause is the token's own
// wait); a frame already begun is read to its end or its time-out, its pauses taken through sleep.
FrameRead ReadFrame(HidPort& port, int inputReportLength, std::chrono::milliseconds timeout,
                    std::size_t capacity, CancelToken* cancel = nullptr,
                    const Sleeper& sleep = SleepFor);

// The same, with the wait for the first report bounded by firstReportTimeout instead (the time
// a caller has left): a frame that has begun by then is still read whole, each later report
// awaited for at most timeout, so no frame is ever torn in two.
FrameRead ReadFrameWithin(HidPort& port, int inputReportLength,
                          std::chrono::milliseconds firstReportTimeout,
                          std::chrono::milliseconds timeout, std::size_t capacity,
                          const Sleeper& sleep = SleepFor);

// The same for input that is already there: when no report waits, returns TimedOut at once with
// nothing read and no pause; otherwise that report begins a frame, which is joined as above.
FrameRead ReadWaitingFrame(HidPort& port, int inputReportLength, std::chrono::milliseconds timeout,
                           std::size_t capacity, const Sleeper& sleep = SleepFor);

}  // namespace tarsel::link
