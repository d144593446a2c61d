#include "sim/virtual_reader.h"

#include <algorithm>

namespace tarsel::sim {
namespace {

// What the firmware knows of the wire format, written down on its own side.
constexpr std::uint8_t kGetVersion = 0x30;     // "0"
constexpr std::uint8_t kGetDeviceId = 0x44;    // "D"
constexpr std::uint8_t kGetReaderInfo = 0x50;  // "P"
constexpr std::uint8_t kRefused = 0x4E;        // "N"

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

VirtualReader::VirtualReader()
    : versionText_("TSR-3 MSR+iButton V1.06"),
      readerInfoText_("TSR-3 HID reader V1.06"),
      deviceId_(0x1A2B) {}

void VirtualReader::SetReportLength(int length) {
    std::lock_guard lock(mutex_);
    inputReportLength_ = length;
    outputReportLength_ = length;
}

void VirtualReader::SetOutputReportLength(int length) {
    std::lock_guard lock(mutex_);
    outputReportLength_ = length;
}

void VirtualReader::SetInputReportLength(int length) {
    std::lock_guard lock(mutex_);
    inputReportLength_ = length;
}

void VirtualReader::SetOutputLayoutMatches(bool matches) {
    std::lock_guard lock(mutex_);
    outputLayoutMatches_ = matches;
}

void VirtualReader::SetCapabilitiesReadable(bool readable) {
    std::lock_guard lock(mutex_);
    capabilitiesReadable_ = readable;
}

void VirtualReader::SetSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void VirtualReader::SetReplyDelay(milliseconds delay) {
    std::lock_guard lock(mutex_);
    replyDelay_ = delay;
}

void VirtualReader::SetReplyStatus(std::uint8_t status) {
    std::lock_guard lock(mutex_);
    replyStatus_ = status;
}

void VirtualReader::QueueRawReply(Bytes frameBytes) {
    std::lock_guard lock(mutex_);
    rawReply_ = std::move(frameBytes);
}

void VirtualReader::SetVersionText(std::string text) {
    std::lock_guard lock(mutex_);
    versionText_ = std::move(text);
}

void VirtualReader::SetReaderInfoText(std::string text) {
    std::lock_guard lock(mutex_);
    readerInfoText_ = std::move(text);
}

void VirtualReader::SetDeviceId(std::uint16_t id) {
    std::lock_guard lock(mutex_);
    deviceId_ = id;
}

int VirtualReader::InputReportLength() const {
    std::lock_guard lock(mutex_);
    return inputReportLength_;
}

int VirtualReader::OutputReportLength() const {
    std::lock_guard lock(mutex_);
    return outputReportLength_;
}

bool VirtualReader::OutputLayoutMatches() const {
    std::lock_guard lock(mutex_);
    return outputLayoutMatches_;
}

bool VirtualReader::CapabilitiesReadable() const {
    std::lock_guard lock(mutex_);
    return capabilitiesReadable_;
}

void VirtualReader::ReceiveOutputReport(std::span<const std::uint8_t> report) {
    std::lock_guard lock(mutex_);
    writtenReports_.emplace_back(report.begin(), report.end());
    if (report.size() < 2) return;
    // Byte 0 is the report ID; the frame bytes follow it.
    const auto payload = report.subspan(1);
    if (frameInProgress_.empty()) {
        if (payload.size() < 2) return;
        frameExpected_ = static_cast<std::size_t>(payload[0] << 8 | payload[1]) + 2;
    }
    frameInProgress_.insert(frameInProgress_.end(), payload.begin(), payload.end());
    if (frameInProgress_.size() < frameExpected_) return;
    frameInProgress_.resize(frameExpected_);
    const Bytes frame = std::move(frameInProgress_);
    frameInProgress_.clear();
    HandleFrameLocked(frame);
}

void VirtualReader::HandleFrameLocked(const Bytes& frame) {
    if (frame.size() < 3) return;  // a frame without a command byte is ignored
    if (silent_) return;
    if (rawReply_) {
        QueueFrameLocked(*rawReply_, replyDelay_);
        rawReply_.reset();
        return;
    }
    const std::uint8_t command = frame[2];
    switch (command) {
        case kGetVersion:
            AnswerLocked(command, TextBytes(versionText_));
            break;
        case kGetReaderInfo:
            AnswerLocked(command, TextBytes(readerInfoText_));
            break;
        case kGetDeviceId: {
            const std::uint8_t id[] = {static_cast<std::uint8_t>(deviceId_ >> 8),
                                       static_cast<std::uint8_t>(deviceId_ & 0xFF)};
            AnswerLocked(command, id);
            break;
        }
        default: {
            // A command this model does not know is refused.
            const Bytes refusal = {0x00, 0x02, command, kRefused};
            QueueFrameLocked(refusal, replyDelay_);
            break;
        }
    }
}

void VirtualReader::AnswerLocked(std::uint8_t code, std::span<const std::uint8_t> payload) {
    const std::size_t following = payload.size() + 2;
    Bytes frame = {static_cast<std::uint8_t>(following >> 8),
                   static_cast<std::uint8_t>(following & 0xFF), code, replyStatus_};
    frame.insert(frame.end(), payload.begin(), payload.end());
    QueueFrameLocked(frame, replyDelay_);
}

void VirtualReader::SendFrame(std::span<const std::uint8_t> frame, milliseconds delay) {
    std::lock_guard lock(mutex_);
    QueueFrameLocked(frame, delay);
}

void VirtualReader::QueueFrameLocked(std::span<const std::uint8_t> frame, milliseconds delay) {
    const std::size_t length = static_cast<std::size_t>(std::max(inputReportLength_, 1));
    const std::size_t perReport = length > 1 ? length - 1 : 0;
    const auto availableAt = std::chrono::steady_clock::now() + delay;
    std::size_t offset = 0;
    do {
        Bytes report(length, 0);
        const std::size_t take = std::min(perReport, frame.size() - offset);
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(offset), take, report.begin() + 1);
        offset += take;
        inputQueue_.push_back({availableAt, std::move(report)});
    } while (offset < frame.size() && perReport > 0);
    changed_.notify_all();
}

VirtualReader::WaitOutcome VirtualReader::WaitInputReport(Bytes& report, milliseconds timeout,
                                                          CancelToken* cancel,
                                                          const std::function<bool()>& abort) {
    std::optional<CancelToken::Subscription> subscription;
    if (cancel) subscription.emplace(cancel->Subscribe([this] { WakeWaiters(); }));

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (abort && abort()) return WaitOutcome::Aborted;
        if (cancel && cancel->IsCancelled()) return WaitOutcome::Cancelled;
        const auto now = std::chrono::steady_clock::now();
        if (!inputQueue_.empty() && inputQueue_.front().availableAt <= now) {
            report = std::move(inputQueue_.front().bytes);
            inputQueue_.pop_front();
            return WaitOutcome::Report;
        }
        if (now >= deadline) return WaitOutcome::TimedOut;
        auto wakeAt = deadline;
        if (!inputQueue_.empty()) wakeAt = std::min(wakeAt, inputQueue_.front().availableAt);
        changed_.wait_until(lock, wakeAt);
    }
}

void VirtualReader::WakeWaiters() {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

std::vector<Bytes> VirtualReader::WrittenReports() const {
    std::lock_guard lock(mutex_);
    return writtenReports_;
}

void VirtualReader::ClearWrittenReports() {
    std::lock_guard lock(mutex_);
    writtenReports_.clear();
}

std::size_t VirtualReader::PendingInputReports() const {
    std::lock_guard lock(mutex_);
    return inputQueue_.size();
}

}  // namespace tarsel::sim
