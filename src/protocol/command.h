#pragma once

#include <cstdint>
#include <optional>

#include "link/result.h"
#include "platform/hid_host.h"
#include "protocol/frames.h"

namespace tarsel {

// The procedure every command with a reply follows: no reader → RESULT_INVALID; the exchange's
// own failure passed on; a status other than "Y" → RESULT_FAILED. On RESULT_OK, reply holds the
// reply frame in the command's zero-filled reply buffer. Without timeoutMs the command's own wait
// applies.
Result RunCommand(const DeviceHandle& handle, const CommandFrame& frame, const CommandInfo& info,
                  ReplyFrame& reply, std::optional<std::uint32_t> timeoutMs = std::nullopt);

}  // namespace tarsel
