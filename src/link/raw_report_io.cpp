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
    std::array<std::uint8_t, link::kReassemblyBufferSize> joined{};
    // CheckCapabilities guarantees at least the length field's bytes per report.
    const std::size_t payloadPerReport = static_cast<std::size_t>(caps.inputReportLength) - 1;
    const std::size_t capacity = std::min(buffer.size(), joined.size());
    std::size_t joinedCount = 0;
    bool full = false;

    if (capacity >= payloadPerReport) sleep(link::kPauseBeforeRead);
    for (;;) {
        // A report is read only when all of its payload fits: one that had to be cut would be
        // lost in part, while one left unread stays queued for whoever reads next. Stopping
        // here also keeps a reader that never falls silent from holding the window forever.
        if (capacity - joinedCount < payloadPerReport) {
            full = true;
            break;
        }
        // A short report must not bring in the tail of the one before it.
        report.fill(0);
        const IoStatus status = port.ReadReport(report, link::kRawSilenceTimeout).status;
        // A time-out is the reader falling silent: what came so far is the answer.
        if (status == IoStatus::TimedOut) break;
        // Anything else (the reader went away) is no answer at all.
        if (status != IoStatus::Ok) return RESULT_FAILED;
        // Every report contributes its whole payload, whatever the read transferred.
        std::copy_n(report.begin() + 1, payloadPerReport,
                    joined.begin() + static_cast<std::ptrdiff_t>(joinedCount));
        joinedCount += payloadPerReport;
        if (capacity - joinedCount >= payloadPerReport) sleep(link::kPauseBeforeRead);
    }

    std::copy_n(joined.begin(), joinedCount, buffer.begin());
    length = static_cast<int>(joinedCount);
    if (stoppedFull != nullptr) *stoppedFull = full;
    return RESULT_OK;
}

}  // namespace tarsel
