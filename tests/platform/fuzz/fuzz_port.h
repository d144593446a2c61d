#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fuzz_input.h"
#include "link/sleeper.h"
#include "platform/hid_host.h"

namespace tarsel::fuzz {

// A HidPort played from fuzz input, for the parsers of what a device sends: its capabilities,
// and a script of input reports, time-outs and failures, all taken from the input. It never
// waits, and it keeps what every read left in the caller's buffer, so a check can work out the
// bytes the code under test must have seen.
//
// The input begins with two header bytes:
//   length: 0x00-0x7F 9-byte input reports, 0x80-0xFE 65-byte ones, 0xFF the next byte is the
//           length (any, from 0 to 255);
//   flags:  kCapsUnreadable, kLayoutMismatch, kRaiseCancel.
// Then one event per read, each led by a control byte:
//   0x00       a report of the input report length: the next that many bytes;
//   0x01-0xBF  a report of that many bytes (shorter or longer than the length, cut to the buffer);
//   0xC0-0xDF  the read times out;
//   0xE0-0xFF  the device fails.
// A report whose bytes run out early is as long as the bytes that are left. After the last
// event the device falls silent: every further read times out.
class FuzzPort final : public HidPort {
  public:
    static constexpr std::uint8_t kCapsUnreadable = 0x01;
    static constexpr std::uint8_t kLayoutMismatch = 0x02;
    static constexpr std::uint8_t kRaiseCancel = 0x04;  // for the caller: pass a raised token

    // Takes the header; the script is the rest of input.
    explicit FuzzPort(FuzzInput& input);

    int InputReportLength() const { return inputReportLength_; }
    bool RaiseCancel() const { return (flags_ & kRaiseCancel) != 0; }

    // Successful reads so far.
    std::size_t Deliveries() const { return deliveredSizes_.size(); }
    // The bytes a frame joiner must have seen: bytes 1 to payloadPerReport of the caller's buffer
    // after each successful read (whatever the read transferred), back to back, at most limit.
    std::vector<std::uint8_t> JoinedPayloads(std::size_t payloadPerReport, std::size_t limit) const;
    // Every read call, whatever its outcome.
    int ReadCalls() const { return readCalls_; }
    // The status of the last read, Ok when nothing was read.
    IoStatus LastStatus() const { return lastStatus_; }

    std::optional<HidCaps> Capabilities() override;
    std::optional<HidAttributes> Attributes() override { return HidAttributes{}; }
    IoStatus WriteReport(std::span<const std::uint8_t> report,
                         std::chrono::milliseconds timeout) override;
    ReadResult ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                          CancelToken* cancel) override;
    void Close() override {}

  private:
    int inputReportLength_ = 0;
    std::uint8_t flags_ = 0;
    FuzzInput script_;
    // The caller's whole buffer after each successful read, back to back, and each one's size:
    // two flat vectors rather than one per read, so that a long script costs few allocations.
    std::vector<std::uint8_t> delivered_;
    std::vector<std::size_t> deliveredSizes_;
    int readCalls_ = 0;
    IoStatus lastStatus_ = IoStatus::Ok;
};

// The length a frame's first two bytes announce: what follows them plus the field itself.
std::size_t AnnouncedLength(std::span<const std::uint8_t> frame);

// A sleeper for the link that notes each pause instead of taking it, so a target runs at full
// speed.
link::Sleeper RecordingSleeper(std::vector<std::chrono::milliseconds>& pauses);

}  // namespace tarsel::fuzz
