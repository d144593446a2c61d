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
    return link::WriteReports(port, reports, caps.outputReportLength, link::kRawWriteTimeout,
                              sleep);
}

Result HidRawReceive(const DeviceHandle& handle, std::span<std::uint8_t> buffer, int& length,
                     const link::Sleeper& sleep) {
    if (!handle || buffer.empty()) return RESULT_INVALID;
    HidPort& port = *handle;
    HidCaps caps;
    if (link::CheckCapabilities(port, caps) != RESULT_OK) return RESULT_FAILED;

    std::array<std::uint8_t, link::kInputReportBufferSize> report{};
    std::array<std::uint8_t, link::kReassemblyBufferSize> joined{};
    const std::size_t payloadPerReport =
        caps.inputReportLength > 1 ? static_cast<std::size_t>(caps.inputReportLength) - 1 : 0;
    // Stopping once the buffer is full keeps a reader that never falls silent from holding the
    // window forever; whatever it sends after that stays queued for the next reader of the port.
    const std::size_t capacity = std::min(buffer.size(), joined.size());
    std::size_t joinedCount = 0;

    sleep(link::kPauseBeforeRead);
    while (joinedCount < capacity && payloadPerReport > 0) {
        // A time-out is the reader falling silent, and a failed read (the reader went away)
        // ends the receive the same way: what came so far is the answer.
        if (port.ReadReport(report, link::kRawSilenceTimeout).status != IoStatus::Ok) break;
        // Every report contributes its whole payload, whatever the read transferred.
        const std::size_t take = std::min(payloadPerReport, capacity - joinedCount);
        std::copy_n(report.begin() + 1, take,
                    joined.begin() + static_cast<std::ptrdiff_t>(joinedCount));
        joinedCount += take;
        if (joinedCount < capacity) sleep(link::kPauseBeforeRead);
    }

    std::copy_n(joined.begin(), joinedCount, buffer.begin());
    length = static_cast<int>(joinedCount);
    return RESULT_OK;
}

}  // namespace tarsel
