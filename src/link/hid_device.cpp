#include "link/hid_device.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "link/activity_log.h"
#include "link/hid_host_registry.h"
#include "link/link_constants.h"
#include "link/report_io.h"
#include "link/trace_line.h"

namespace tarsel {

DeviceHandle HidOpenPath(const std::string& path, OpenError* why) {
    // Held for the call, so a host swapped meanwhile cannot vanish under the open.
    const std::shared_ptr<HidHost> host = CurrentHidHostShared();
    return HidOpenPath(*host, path, why);
}

DeviceHandle HidOpenPath(HidHost& host, const std::string& path, OpenError* why) {
    OpenResult opened = host.Open(path);
    if (why) *why = opened.port ? OpenError::None : opened.error;
    return DeviceHandle(std::move(opened.port));
}

Result HidTransact(const DeviceHandle& handle, std::span<const std::uint8_t> request,
                   std::span<std::uint8_t> reply, int& replyLength, std::uint32_t timeoutMs) {
    if (!handle) return RESULT_INVALID;
    HidPort& port = *handle;
    HidCaps caps;
    if (link::CheckCapabilities(port, caps) != RESULT_OK) return RESULT_FAILED;

    const std::chrono::milliseconds timeout{timeoutMs};
    const auto reports = link::CutIntoReports(request, caps.outputReportLength);
    if (link::WriteReports(port, reports, caps.outputReportLength, timeout) != RESULT_OK) {
        return RESULT_FAILED;
    }

    // The reply's entry goes to the same day file as the request's, even across midnight.
    LogSetFile(DayLogFileName(std::chrono::system_clock::now()).c_str());
    LogWrite("%s", link::TraceLine("TX: ", request).c_str());

    // A reply that announces more than the caller's buffer can hold is refused as soon as its
    // first report shows it, instead of being cut or overrunning the buffer.
    const std::size_t capacity = std::min(reply.size(), link::kReassemblyBufferSize);
    const link::FrameRead read = link::ReadFrame(port, caps.inputReportLength, timeout, capacity);
    if (read.outcome == link::FrameOutcome::TooLong) {
        const std::string note = "RX refused, announces " + std::to_string(read.announcedLength) +
                                 " bytes, room for " + std::to_string(capacity) + ": ";
        LogWrite("%s", link::TraceLine(note, read.frame).c_str());
        return RESULT_FAILED;
    }
    if (read.outcome != link::FrameOutcome::Complete) return RESULT_FAILED;

    std::copy(read.frame.begin(), read.frame.end(), reply.begin());
    replyLength = static_cast<int>(read.frame.size());
    LogWrite("%s", link::TraceLine("RX: ", read.frame).c_str());
    return RESULT_OK;
}

}  // namespace tarsel
