#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/command_codes.h"

namespace tarsel {

// Status byte of a reply that the reader accepted.
inline constexpr std::uint8_t REPLY_ACCEPTED = 0x59;  // "Y"

// A payload is taken apart from a zero-filled work area of this size, so that a field the payload
// does not reach reads 0 instead of stray memory.
inline constexpr std::size_t kPayloadWorkAreaSize = 1024;

// Offsets in a reply (and unsolicited) frame.
inline constexpr std::size_t kReplyCodeOffset = 2;
inline constexpr std::size_t kReplyStatusOffset = 3;
inline constexpr std::size_t kReplyPayloadOffset = 4;

// A host-to-reader frame: big-endian length, command byte, parameters, built zero-filled to the
// command's frame size. The length field normally counts the command byte and the parameters.
class CommandFrame {
  public:
    explicit CommandFrame(const CommandInfo& info);

    // Parameter bytes start right after the command byte; index must lie within the frame.
    std::uint8_t& Param(std::size_t index) { return bytes_[3 + index]; }
    void SetParams(std::size_t index, std::span<const std::uint8_t> values);
    // For the one frame whose length field does not count what follows it.
    void OverrideLengthField(std::uint16_t length);

    std::span<const std::uint8_t> Bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// A reader-to-host frame received into the command's zero-filled reply buffer. Bytes beyond the
// received length read as 0, as the zero fill leaves them.
class ReplyFrame {
  public:
    ReplyFrame() = default;
    ReplyFrame(std::vector<std::uint8_t> buffer, std::size_t length)
        : buffer_(std::move(buffer)), length_(length) {}

    bool Accepted() const { return At(kReplyStatusOffset) == REPLY_ACCEPTED; }
    std::uint8_t At(std::size_t offset) const {
        return offset < buffer_.size() ? buffer_[offset] : 0;
    }
    std::uint8_t PayloadAt(std::size_t index) const { return At(kReplyPayloadOffset + index); }
    // The payload as received: the reply's bytes after the status byte.
    std::span<const std::uint8_t> Payload() const;

  private:
    std::vector<std::uint8_t> buffer_;
    std::size_t length_ = 0;
};

}  // namespace tarsel
