#include "protocol/frames.h"

#include <algorithm>

namespace tarsel {

CommandFrame::CommandFrame(const CommandInfo& info) : bytes_(info.frameSize, 0) {
    // The two length bytes don't count themselves: a 25-byte frame gets 23, stored as 00 17.
    const std::size_t following = info.frameSize - 2;
    bytes_[0] = static_cast<std::uint8_t>(following >> 8);
    bytes_[1] = static_cast<std::uint8_t>(following & 0xFF);
    bytes_[2] = info.code;
}

void CommandFrame::SetParams(std::size_t index, std::span<const std::uint8_t> values) {
    // Values past the frame's end are dropped without a report.
    for (std::size_t i = 0; i < values.size() && 3 + index + i < bytes_.size(); ++i) {
        Param(index + i) = values[i];
    }
}

void CommandFrame::OverrideLengthField(std::uint16_t length) {
    bytes_[0] = static_cast<std::uint8_t>(length >> 8);
    bytes_[1] = static_cast<std::uint8_t>(length & 0xFF);
}

std::span<const std::uint8_t> ReplyFrame::Payload() const {
    const std::size_t end = std::min(length_, buffer_.size());
    if (end <= kReplyPayloadOffset) return {};
    return std::span<const std::uint8_t>(buffer_).subspan(kReplyPayloadOffset,
                                                          end - kReplyPayloadOffset);
}

}  // namespace tarsel
