#include "protocol/identification.h"

#include <algorithm>

#include "protocol/command.h"

namespace tarsel {
namespace {

Result ReadText(const DeviceHandle& handle, const CommandInfo& info, std::span<std::uint8_t> text) {
    // The last byte of the caller's buffer stays zero, so the text stays zero-terminated.
    const std::size_t room = text.empty() ? 0 : text.size() - 1;
    // The reply buffer follows the caller's text buffer: a text the caller can hold is taken
    // whole, and only a longer one is refused (never cut, never written past the buffer).
    CommandInfo sized = info;
    sized.replyBufferSize = kReplyPayloadOffset + room;
    ReplyFrame reply;
    const Result result = RunCommand(handle, CommandFrame(sized), sized, reply);
    if (result != RESULT_OK) return result;
    const auto payload = reply.Payload();
    std::copy_n(payload.begin(), std::min(payload.size(), room), text.begin());
    return RESULT_OK;
}

}  // namespace

Result CMD_GET_VERSION(const DeviceHandle& handle, std::span<std::uint8_t> versionText) {
    return ReadText(handle, command_info::GetVersion, versionText);
}

Result CMD_GET_READER_INFO(const DeviceHandle& handle, std::span<std::uint8_t> infoText) {
    return ReadText(handle, command_info::GetReaderInfo, infoText);
}

Result CMD_GET_DEVICE_ID(const DeviceHandle& handle, std::uint8_t* idHigh, std::uint8_t* idLow,
                         std::uint32_t timeoutMs) {
    if (!handle) return RESULT_INVALID;
    if (!idHigh || !idLow) return RESULT_INVALID;
    const CommandInfo& info = command_info::GetDeviceId;
    ReplyFrame reply;
    const Result result = RunCommand(handle, CommandFrame(info), info, reply, timeoutMs);
    if (result != RESULT_OK) return result;
    *idHigh = reply.PayloadAt(0);
    *idLow = reply.PayloadAt(1);
    return RESULT_OK;
}

}  // namespace tarsel
