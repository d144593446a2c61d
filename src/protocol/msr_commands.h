#pragma once

#include <cstdint>
#include <span>

#include "link/result.h"
#include "platform/hid_host.h"

namespace tarsel {

// Reads the MSR settings block. On success the whole payload is copied to block (cut to its
// size) and its size stored in blockLength. Callers pass a zero-filled 40-byte buffer.
Result CMD_READ_PARAMS(const DeviceHandle& handle, std::span<std::uint8_t> block, int* blockLength);

}  // namespace tarsel
