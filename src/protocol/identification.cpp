#include "protocol/identification.h"

#include <algorithm>

#include "protocol/command.h"

namespace tarsel {
namespace {

Result ReadText(const DeviceHandle& handle, const CommandInfo& info, std::span<std::uint8_t> text) {
    ReplyFrame reply;
    const Result result = RunCommand(handle, CommandFrame(info), info, reply);
    if (result != RESULT_OK) return result;
    const auto payload = reply.Payload();
    // Leave the last byte of the caller's buffer alone, so the text stays zero-terminated.
    const std::size_t room = text.empty() ? 0 : text.size() - 1;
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
