#include "link/hid_device.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "link/activity_log.h"
#include "link/data_frame_sink.h"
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

namespace {

// Input that was already waiting is taken before the write with no wait at all, so only a reader
// that keeps sending faster than it is read could hold the command there; past this many frames
// the command gives up. The reply wait has its own bound: the command's time-out from its write.
constexpr int kMostWaitingFramesPerExchange = 64;

// A frame that is not a command's reply: a whole data frame goes to the thread's sink (as if
// the listening worker had read it); anything else, or any frame with no sink to take it, is
// dropped with a log entry.
void HandOver(const link::FrameRead& read, bool dataFrame) {
    const link::DataFrameSink* sink = link::CurrentDataFrameSink();
    if (dataFrame && read.outcome == link::FrameOutcome::Complete &&
        read.frame.size() >= link::kDataFrameHeaderSize && sink != nullptr) {
        (*sink)(read.frame);
        return;
    }
    link::LogSkippedFrame(read.frame);
}

}  // namespace

Result HidTransact(const DeviceHandle& handle, std::span<const std::uint8_t> request,
                   std::span<std::uint8_t> reply, int& replyLength, std::uint32_t timeoutMs) {
    if (!handle) return RESULT_INVALID;
    HidPort& port = *handle;
    HidCaps caps;
    if (link::CheckCapabilities(port, caps) != RESULT_OK) return RESULT_FAILED;

    const std::chrono::milliseconds timeout{timeoutMs};
    int waitingFrames = 0;

    // Whatever the reader sent before this command (a swipe made while nobody listened, a reply
    // that came too late for its command) is not this command's reply: take it first.
    for (;;) {
        const link::FrameRead waiting = link::ReadWaitingFrame(
            port, caps.inputReportLength, timeout, link::kReassemblyBufferSize);
        if (waiting.outcome == link::FrameOutcome::TimedOut && waiting.frame.empty() &&
            waiting.announcedLength == 0) {
            break;
        }
        if (waiting.outcome != link::FrameOutcome::Complete &&
            waiting.outcome != link::FrameOutcome::TooLong) {
            // A frame begun but never finished: the reader is failing; the command would be too.
            return RESULT_FAILED;
        }
        HandOver(waiting, link::HasDataFrameCode(waiting.frame));
        if (++waitingFrames > kMostWaitingFramesPerExchange) return RESULT_FAILED;
    }

    const auto reports = link::CutIntoReports(request, caps.outputReportLength);
    if (link::WriteReports(port, reports, caps.outputReportLength, timeout) != RESULT_OK) {
        return RESULT_FAILED;
    }

    // The command waits at most its time-out from here, however many data frames it meets and
    // passes on meanwhile: each of them would otherwise start the wait anew.
    const auto replyDeadline = std::chrono::steady_clock::now() + timeout;

    // The reply's entry goes to the same day file as the request's, even across midnight.
    LogSetFile(DayLogFileName(std::chrono::system_clock::now()).c_str());
    LogWrite("%s", link::TraceLine("TX: ", request).c_str());

    // A reply that announces more than the caller's buffer can hold is refused instead of being
    // cut or overrunning the buffer. Data frames are read whole whatever their size: they are
    // not the reply, and the wait goes on for it.
    const std::size_t capacity = std::min(reply.size(), link::kReassemblyBufferSize);
    // After a data frame, what already waits behind it is taken at once: a reader that sends
    // faster than one frame per pause would otherwise bury the reply ever deeper.
    bool afterDataFrame = false;
    for (;;) {
        // Rounded up: cut down, the last wait would end (and the command fail) before its
        // time-out was over.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            replyDeadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds{0}) return RESULT_FAILED;
        link::FrameRead read;
        if (afterDataFrame) {
            read = link::ReadWaitingFrame(port, caps.inputReportLength, timeout,
                                          link::kReassemblyBufferSize);
            afterDataFrame = false;
            if (read.outcome == link::FrameOutcome::TimedOut && read.announcedLength == 0) continue;
        } else {
            // Only the wait for a frame's first report is cut to the time left: a frame that
            // has begun is read whole, so its rest is never taken for the start of another.
            read = link::ReadFrameWithin(port, caps.inputReportLength, std::min(left, timeout),
                                         timeout, link::kReassemblyBufferSize);
        }
        const bool complete = read.outcome == link::FrameOutcome::Complete;
        const bool tooLong = read.outcome == link::FrameOutcome::TooLong;
        if ((complete || tooLong) && link::HasDataFrameCode(read.frame)) {
            HandOver(read, true);
            afterDataFrame = true;
            continue;
        }
        if (tooLong || (complete && read.frame.size() > capacity)) {
            const std::string note = "RX refused, announces " +
                                     std::to_string(read.announcedLength) + " bytes, room for " +
                                     std::to_string(capacity) + ": ";
            LogWrite("%s", link::TraceLine(note, read.frame).c_str());
            return RESULT_FAILED;
        }
        if (!complete) return RESULT_FAILED;

        std::copy(read.frame.begin(), read.frame.end(), reply.begin());
        replyLength = static_cast<int>(read.frame.size());
        LogWrite("%s", link::TraceLine("RX: ", read.frame).c_str());
        return RESULT_OK;
    }
}

}  // namespace tarsel
