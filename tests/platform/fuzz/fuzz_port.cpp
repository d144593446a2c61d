/*
 * Plays a device from fuzz input: the constructor takes the header, and each ReadReport turns the
 * next control byte into a report, a time-out or a failure. Every successful read also records the
 * caller's buffer, from which JoinedPayloads later rebuilds the bytes a frame joiner saw.
 */
#include "fuzz_port.h"

#include <algorithm>

#include "link/link_constants.h"

namespace tarsel::fuzz {
namespace {

constexpr std::uint8_t kExplicitLength = 0xFF;
constexpr std::uint8_t kLongReportsFrom = 0x80;
constexpr int kShortReports = 9;
constexpr int kLongReports = 65;

constexpr std::uint8_t kWholeReport = 0x00;
constexpr std::uint8_t kTimeOutFrom = 0xC0;
constexpr std::uint8_t kFailureFrom = 0xE0;

}  // namespace

FuzzPort::FuzzPort(FuzzInput& input) : script_(input) {
    const std::uint8_t length = input.TakeByte();
    // Tested before the range below, which would otherwise take 0xFF for a 65-byte report.
    if (length == kExplicitLength) {
        inputReportLength_ = input.TakeByte();
    } else {
        inputReportLength_ = length < kLongReportsFrom ? kShortReports : kLongReports;
    }
    flags_ = input.TakeByte();
    // Set again now that the header is used up. The copy is only a view, so the fuzz bytes must
    // outlive the port.
    script_ = input;
}

std::optional<HidCaps> FuzzPort::Capabilities() {
    if (flags_ & kCapsUnreadable) return std::nullopt;
    return HidCaps{inputReportLength_, kLongReports, (flags_ & kLayoutMismatch) == 0};
}

IoStatus FuzzPort::WriteReport(std::span<const std::uint8_t>, std::chrono::milliseconds) {
    return IoStatus::Ok;
}

ReadResult FuzzPort::ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds,
                                CancelToken* cancel) {
    ++readCalls_;
    // A raised token ends the read without using up a report, as a real port does.
    if (cancel && cancel->IsCancelled()) {
        lastStatus_ = IoStatus::Cancelled;
        return {IoStatus::Cancelled, 0};
    }
    if (script_.Empty()) {
        lastStatus_ = IoStatus::TimedOut;
        return {IoStatus::TimedOut, 0};
    }
    const std::uint8_t control = script_.TakeByte();
    // Tested from the highest range down, since a failure byte also lies above kTimeOutFrom.
    if (control >= kFailureFrom) {
        lastStatus_ = IoStatus::Failed;
        return {IoStatus::Failed, 0};
    }
    if (control >= kTimeOutFrom) {
        lastStatus_ = IoStatus::TimedOut;
        return {IoStatus::TimedOut, 0};
    }
    const std::size_t sent = control == kWholeReport
                                 ? static_cast<std::size_t>(std::max(inputReportLength_, 0))
                                 : control;
    // Takes the full report off the script even when the buffer is smaller; the excess is lost,
    // not left for the next read.
    const auto report = script_.TakeBytes(sent);
    const std::size_t kept = std::min(report.size(), buffer.size());
    std::copy_n(report.begin(), kept, buffer.begin());
    // Records the whole buffer, not just the kept bytes: after a short report the rest still holds
    // what the caller had there, and a joiner that takes full reports reads that too.
    delivered_.insert(delivered_.end(), buffer.begin(), buffer.end());
    deliveredSizes_.push_back(buffer.size());
    lastStatus_ = IoStatus::Ok;
    return {IoStatus::Ok, kept};
}

std::vector<std::uint8_t> FuzzPort::JoinedPayloads(std::size_t payloadPerReport,
                                                   std::size_t limit) const {
    std::vector<std::uint8_t> joined;
    joined.reserve(std::min(limit, delivered_.size()));
    std::size_t start = 0;
    for (const std::size_t size : deliveredSizes_) {
        // Skips byte 0 and stops at the buffer's end: with 8 per report, bytes 1 to 8 are taken
        // even from a 65-byte buffer.
        for (std::size_t i = 1; i <= payloadPerReport && i < size; ++i) {
            if (joined.size() == limit) return joined;
            joined.push_back(delivered_[start + i]);
        }
        start += size;
    }
    return joined;
}

// Needs at least two bytes. The first is the high one: 0x01 0x02 announces 258 bytes after the
// field.
std::size_t AnnouncedLength(std::span<const std::uint8_t> frame) {
    return 256u * frame[0] + frame[1] + link::kLengthFieldSize;
}

link::Sleeper RecordingSleeper(std::vector<std::chrono::milliseconds>& pauses) {
    return [&pauses](std::chrono::milliseconds pause) { pauses.push_back(pause); };
}

}  // namespace tarsel::fuzz
