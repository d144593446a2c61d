#include "link/raw_report_io.h"

#include <algorithm>
#include <array>

#include "link/link_constants.h"
#include "link/report_io.h"

namespace tarsel {

Result HidRawSend(const DeviceHandle& handle, std::span<const std::uint8_t> data,
                  const link::Sleeper& sleep) {
    if (!handle || data.empty()) return RESULT_INVALID;
    HidPort& port = *handle;
    HidCaps caps;
    if (link::CheckCapabilities(port, caps) != RESULT_OK) return RESULT_FAILED;
    const auto reports = link::CutIntoReports(data, caps.outputReportLength);
    // An output report length the reader never uses cuts the data into nothing at all: the
    // bytes were not sent, and saying otherwise would put a TX line in the trace for them.
    if (reports.empty()) return RESULT_FAILED;
    return link::WriteReports(port, reports, caps.outputReportLength, link::kRawWriteTimeout,
                              sleep);
}

Result HidRawReceive(const DeviceHandle& handle, std::span<std::uint8_t> buffer, int& length,
                     const link::Sleeper& sleep, bool* stoppedFull) {
    if (!handle || buffer.empty()) return RESULT_INVALID;
    HidPort& port = *handle;
    HidCaps caps;
    if (link::CheckCapabilities(port, caps) != RESULT_OK) return RESULT_FAILED;

    std::array<std::uint8_t, link::kInputReportBufferSize> report{};
    // Room for one report beyond the limit: the look at whether the reader had more to say.
    std::array<std::uint8_t, link::kReassemblyBufferSize + link::kInputReportBufferSize> joined{};
    // CheckCapabilities guarantees at least the length field's bytes per report.
    const std::size_t payloadPerReport = static_cast<std::size_t>(caps.inputReportLength) - 1;
    const std::size_t capacity = std::min(buffer.size(), link::kReassemblyBufferSize);
    std::size_t joinedCount = 0;
    bool full = false;
    bool failed = false;

    // Reads one report and adds its whole payload, whatever the read transferred. False at the
    // reader's silence or failure.
    const auto takeReport = [&] {
        // A short report must not bring in the tail of the one before it.
        report.fill(0);
        const IoStatus status = port.ReadReport(report, link::kRawSilenceTimeout).status;
        // A time-out is the reader falling silent: what came so far is the answer. Anything
        // else (the reader went away) ends the receive in a failure, after what came.
        if (status != IoStatus::Ok) {
            failed = status != IoStatus::TimedOut;
            return false;
        }
        std::copy_n(report.begin() + 1, payloadPerReport,
                    joined.begin() + static_cast<std::ptrdiff_t>(joinedCount));
        joinedCount += payloadPerReport;
        return true;
    };

    if (capacity >= payloadPerReport) sleep(link::kPauseBeforeRead);
    for (;;) {
        // A report is read only when all of its payload fits: one that had to be cut would be
        // lost in part, while one left unread stays queued for whoever reads next. Stopping
        // here also keeps a reader that never falls silent from holding the window forever.
        if (capacity - joinedCount < payloadPerReport) {
            full = true;
            break;
        }
        if (!takeReport()) break;
        if (capacity - joinedCount >= payloadPerReport) sleep(link::kPauseBeforeRead);
    }
    // Out of room: whether the reader had more to say is known only by waiting for it. A caller
    // with room for one report more learns it, and keeps that report: a reply that ends exactly
    // at the limit is then whole, not cut off.
    if (full && !failed && buffer.size() >= joinedCount + payloadPerReport) {
        sleep(link::kPauseBeforeRead);
        full = takeReport();
    }

    std::copy_n(joined.begin(), joinedCount, buffer.begin());
    length = static_cast<int>(joinedCount);
    if (failed) return RESULT_FAILED;
    if (stoppedFull != nullptr) *stoppedFull = full;
    return RESULT_OK;
}

}  // namespace tarsel
