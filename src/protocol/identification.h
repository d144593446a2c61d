#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "link/result.h"
#include "platform/hid_host.h"

namespace tarsel {

// The size of the zero-filled buffer the callers read an identification text into.
inline constexpr std::size_t kIdentificationTextSize = 200;

// The reader's version text, copied to the start of versionText. Callers pass a zero-filled
// buffer and read it as a zero-terminated text; a text longer than the buffer can hold with its
// terminating zero is refused (RESULT_FAILED) and the buffer left untouched.
Result CMD_GET_VERSION(const DeviceHandle& handle, std::span<std::uint8_t> versionText);

// The two bytes of the device ID, high byte first. Both outputs must be given.
Result CMD_GET_DEVICE_ID(const DeviceHandle& handle, std::uint8_t* idHigh, std::uint8_t* idLow,
                         std::uint32_t timeoutMs);

// The reader's information text, copied like the version text.
Result CMD_GET_READER_INFO(const DeviceHandle& handle, std::span<std::uint8_t> infoText);

}  // namespace tarsel
