#include "protocol/command.h"

#include "link/hid_device.h"

namespace tarsel {

Result RunCommand(const DeviceHandle& handle, const CommandFrame& frame, const CommandInfo& info,
                  ReplyFrame& reply, std::optional<std::uint32_t> timeoutMs) {
    if (!handle) return RESULT_INVALID;
    std::vector<std::uint8_t> buffer(info.replyBufferSize, 0);
    int replyLength = 0;
    const Result exchanged =
        HidTransact(handle, frame.Bytes(), buffer, replyLength, timeoutMs.value_or(info.timeoutMs));
    if (exchanged != RESULT_OK) return exchanged;
    ReplyFrame received(std::move(buffer), static_cast<std::size_t>(replyLength));
    // A reply shorter than four bytes is never accepted: its status byte is still the zero fill.
    if (!received.Accepted()) return RESULT_FAILED;
    reply = std::move(received);
    return RESULT_OK;
}

}  // namespace tarsel
