#pragma once

#include <cstdint>
#include <span>

#include "link/result.h"
#include "link/sleeper.h"
#include "platform/hid_host.h"

// The raw exchange of the command console: bytes go out and come back as they are, with no
// frame, length field or status byte looked at, and nothing written to the activity log.
namespace tarsel {

// Writes data as output reports (report ID 0, zero fill after the last byte), each awaited for
// at most kRawWriteTimeout and followed by the reader's pause. RESULT_INVALID without a reader
// or with no data; RESULT_FAILED when the capabilities cannot be read or do not fit, or a write
// does not complete (the rest is not sent).
Result HidRawSend(const DeviceHandle& handle, std::span<const std::uint8_t> data,
                  const link::Sleeper& sleep = link::SleepFor);

// Joins every input report that arrives until the reader has been silent for
// kRawSilenceTimeout, or until buffer (at most the reassembly buffer's size) is full; each
// report contributes its whole payload, fill included. On RESULT_OK, length is the joined count
// (0 when nothing came) and buffer holds that many bytes; a length equal to the capacity means
// the receive stopped because it was full, and the rest of the reply was not read.
// RESULT_INVALID without a reader or with an empty buffer; RESULT_FAILED when the capabilities
// cannot be read or do not fit. Silence is never a failure.
Result HidRawReceive(const DeviceHandle& handle, std::span<std::uint8_t> buffer, int& length,
                     const link::Sleeper& sleep = link::SleepFor);

}  // namespace tarsel
