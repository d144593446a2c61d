#include "link/report_io.h"

#include <algorithm>
#include <array>

#include "link/link_constants.h"

namespace tarsel::link {

std::vector<std::uint8_t> CutIntoReports(std::span<const std::uint8_t> data, int reportLength) {
    if (reportLength != kShortReportLength && reportLength != kLongReportLength) return {};
    const std::size_t length = static_cast<std::size_t>(reportLength);
    const std::size_t perReport = length - 1;
    const std::size_t reportCount =
        std::max<std::size_t>(1, (data.size() + perReport - 1) / perReport);
    std::vector<std::uint8_t> reports(reportCount * length, 0);
    for (std::size_t i = 0; i < data.size(); ++i) {
        reports[(i / perReport) * length + 1 + i % perReport] = data[i];
    }
    return reports;
}

Result CheckCapabilities(HidPort& port, HidCaps& caps) {
    const auto read = port.Capabilities();
    if (!read || !read->outputLayoutMatches) return RESULT_FAILED;
    // Longer input reports would not fit the report buffer; a device like that is not a reader.
    if (read->inputReportLength > static_cast<int>(kInputReportBufferSize)) return RESULT_FAILED;
    // A shorter first report would not hold the whole length field, and the frame's length would
    // be taken from the zero fill; no reader sends reports that short.
    if (read->inputReportLength < kMinInputReportLength) return RESULT_FAILED;
    caps = *read;
    return RESULT_OK;
}

Result WriteReports(HidPort& port, std::span<const std::uint8_t> reports, int reportLength,
                    std::chrono::milliseconds timeout, const Sleeper& sleep) {
    if (reports.empty()) return RESULT_OK;
    const std::size_t length = static_cast<std::size_t>(reportLength);
    for (std::size_t offset = 0; offset + length <= reports.size(); offset += length) {
        if (port.WriteReport(reports.subspan(offset, length), timeout) != IoStatus::Ok) {
            return RESULT_FAILED;
        }
        sleep(kPauseAfterWrite);
    }
    return RESULT_OK;
}

namespace {

// Pauses before a read; only the pause before the first report of a frame can be cut short.
bool PauseBeforeRead(CancelToken* cancel, const Sleeper& sleep) {
    if (cancel) return !cancel->WaitFor(kPauseBeforeRead);
    sleep(kPauseBeforeRead);
    return true;
}

// Reads and drops the rest of a refused frame, so that its reports are not taken for the start of
// the next one. Ends when the announced length has gone by or the device falls silent.
void DiscardRestOfFrame(HidPort& port, std::span<std::uint8_t> report, std::size_t payloadPerReport,
                        std::size_t remaining, std::chrono::milliseconds timeout) {
    while (remaining > 0 && payloadPerReport > 0) {
        if (port.ReadReport(report, timeout).status != IoStatus::Ok) return;
        remaining -= std::min(remaining, payloadPerReport);
    }
}

// Joins one frame. waitingOnly: the first report is taken only if it is already there (no pause,
// no wait); otherwise the first report is awaited like any other.
FrameRead JoinFrame(HidPort& port, int inputReportLength, std::chrono::milliseconds firstTimeout,
                    std::chrono::milliseconds timeout, std::size_t capacity, CancelToken* cancel,
                    const Sleeper& sleep, bool waitingOnly) {
    std::array<std::uint8_t, kInputReportBufferSize> report{};
    std::array<std::uint8_t, kReassemblyBufferSize> joined{};
    const std::size_t payloadPerReport =
        inputReportLength > 1 ? static_cast<std::size_t>(inputReportLength) - 1 : 0;
    capacity = std::min(capacity, joined.size());
    std::size_t joinedCount = 0;
    std::size_t expected = 0;
    bool first = true;

    FrameRead result;
    for (;;) {
        CancelToken* firstWaitCancel = first ? cancel : nullptr;
        const bool takeWaiting = first && waitingOnly;
        if (!takeWaiting && !PauseBeforeRead(firstWaitCancel, sleep)) {
            result.outcome = FrameOutcome::Cancelled;
            return result;
        }
        const std::chrono::milliseconds wait =
            takeWaiting ? std::chrono::milliseconds{0} : (first ? firstTimeout : timeout);
        const ReadResult read = port.ReadReport(report, wait, firstWaitCancel);
        if (read.status == IoStatus::Cancelled) {
            result.outcome = FrameOutcome::Cancelled;
            return result;
        }
        if (read.status == IoStatus::Failed) {
            result.outcome = FrameOutcome::Failed;
            return result;
        }
        if (read.status != IoStatus::Ok) {
            result.outcome = FrameOutcome::TimedOut;
            return result;
        }
        // Every report contributes its whole payload, whatever the read transferred; only what
        // still fits the reassembly buffer is kept (the rest lies beyond any accepted frame).
        const std::size_t take = std::min(payloadPerReport, joined.size() - joinedCount);
        std::copy_n(report.begin() + 1, take,
                    joined.begin() + static_cast<std::ptrdiff_t>(joinedCount));
        joinedCount += take;

        if (first) {
            first = false;
            expected = 256u * joined[0] + joined[1] + kLengthFieldSize;
            result.announcedLength = expected;
            if (expected > capacity) {
                result.outcome = FrameOutcome::TooLong;
                result.frame.assign(joined.begin(),
                                    joined.begin() + static_cast<std::ptrdiff_t>(joinedCount));
                // With long reports the whole refused frame may be in hand already: then there
                // is nothing to drop, and the next report belongs to the next reader.
                if (joinedCount < expected) {
                    DiscardRestOfFrame(port, report, payloadPerReport, expected - joinedCount,
                                       timeout);
                }
                return result;
            }
        }
        if (joinedCount >= expected) {
            result.outcome = FrameOutcome::Complete;
            result.frame.assign(joined.begin(),
                                joined.begin() + static_cast<std::ptrdiff_t>(expected));
            return result;
        }
    }
}

}  // namespace

FrameRead ReadFrame(HidPort& port, int inputReportLength, std::chrono::milliseconds timeout,
                    std::size_t capacity, CancelToken* cancel, const Sleeper& sleep) {
    return JoinFrame(port, inputReportLength, timeout, timeout, capacity, cancel, sleep, false);
}

FrameRead ReadFrameWithin(HidPort& port, int inputReportLength,
                          std::chrono::milliseconds firstReportTimeout,
                          std::chrono::milliseconds timeout, std::size_t capacity,
                          const Sleeper& sleep) {
    return JoinFrame(port, inputReportLength, firstReportTimeout, timeout, capacity, nullptr, sleep,
                     false);
}

FrameRead ReadWaitingFrame(HidPort& port, int inputReportLength, std::chrono::milliseconds timeout,
                           std::size_t capacity, const Sleeper& sleep) {
    return JoinFrame(port, inputReportLength, timeout, timeout, capacity, nullptr, sleep, true);
}

}  // namespace tarsel::link
