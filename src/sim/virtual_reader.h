#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/cancel_token.h"

// A model of the card reader's firmware, seen from the device side of the USB cable: it takes
// output reports, joins them into command frames, answers with reply frames cut into input
// reports, and can be told to misbehave. It is written from the reader's byte tables on its own,
// sharing nothing with the host's protocol code, so that a wrong byte on either side shows up.
namespace tarsel::sim {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

class VirtualReader {
public:
    VirtualReader();

    // --- Knobs -------------------------------------------------------------------------------
    // Input and output report length, report-ID byte included (the reader uses 9 or 65).
    void SetReportLength(int length);
    void SetOutputReportLength(int length);
    void SetInputReportLength(int length);
    // False makes the interface look like one with numbered reports, which the host must refuse.
    void SetOutputLayoutMatches(bool matches);
    // False makes the capability query fail.
    void SetCapabilitiesReadable(bool readable);
    // The reader takes commands but never answers.
    void SetSilent(bool silent);
    // Every answer becomes available only after this delay.
    void SetReplyDelay(milliseconds delay);
    // Status byte of every answer ("Y" accepts).
    void SetReplyStatus(std::uint8_t status);
    // The next command is answered with exactly these bytes (cut into input reports) instead of
    // a proper reply; for length-field cases.
    void QueueRawReply(Bytes frameBytes);

    void SetVersionText(std::string text);
    void SetReaderInfoText(std::string text);
    void SetDeviceId(std::uint16_t id);

    // --- Device side -------------------------------------------------------------------------
    int InputReportLength() const;
    int OutputReportLength() const;
    bool OutputLayoutMatches() const;
    bool CapabilitiesReadable() const;

    // One output report from the host, report-ID byte first.
    void ReceiveOutputReport(std::span<const std::uint8_t> report);

    // Queues a whole frame as input reports, available after delay.
    void SendFrame(std::span<const std::uint8_t> frame, milliseconds delay = milliseconds{0});

    enum class WaitOutcome { Report, TimedOut, Cancelled, Aborted };
    // Waits for the next available input report. abort is checked whenever the reader wakes
    // (WakeWaiters) and ends the wait with Aborted: the port closed or the device went away.
    WaitOutcome WaitInputReport(Bytes& report, milliseconds timeout, CancelToken* cancel,
                                const std::function<bool()>& abort);
    void WakeWaiters();

    // Every output report received so far, in order (for tests and the control panel).
    std::vector<Bytes> WrittenReports() const;
    void ClearWrittenReports();
    std::size_t PendingInputReports() const;

private:
    struct QueuedReport {
        std::chrono::steady_clock::time_point availableAt;
        Bytes bytes;
    };

    void HandleFrameLocked(const Bytes& frame);
    void AnswerLocked(std::uint8_t code, std::span<const std::uint8_t> payload);
    void QueueFrameLocked(std::span<const std::uint8_t> frame, milliseconds delay);

    mutable std::mutex mutex_;
    std::condition_variable changed_;

    int inputReportLength_ = 9;
    int outputReportLength_ = 9;
    bool outputLayoutMatches_ = true;
    bool capabilitiesReadable_ = true;
    bool silent_ = false;
    milliseconds replyDelay_{0};
    std::uint8_t replyStatus_ = 'Y';
    std::optional<Bytes> rawReply_;

    std::string versionText_;
    std::string readerInfoText_;
    std::uint16_t deviceId_ = 0;

    Bytes frameInProgress_;
    std::size_t frameExpected_ = 0;
    std::deque<QueuedReport> inputQueue_;
    std::vector<Bytes> writtenReports_;
};

}  // namespace tarsel::sim
