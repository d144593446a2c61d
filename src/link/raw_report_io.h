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
// or with no data; RESULT_FAILED when the capabilities cannot be read or do not fit, when the
// device's output reports have neither of the reader's two lengths (nothing could be written),
// or when a write does not complete (the rest is not sent).
Result HidRawSend(const DeviceHandle& handle, std::span<const std::uint8_t> data,
                  const link::Sleeper& sleep = link::SleepFor);

// Joins every input report that arrives until the reader has been silent for
// kRawSilenceTimeout, each report contributing its whole payload, fill included. Only whole
// reports are joined, at most the reassembly buffer's size: once no more fit, the receive stops.
// A buffer with room for one report beyond that limit then waits for one more report, to learn
// whether the reader had more to say, and keeps it; whatever the reader sent after that stays
// queued for the next read of the port. On RESULT_OK, length is the joined count (0 when nothing
// came), buffer holds that many bytes, and *stoppedFull (when given) says whether the receive
// stopped for lack of room while the reader was still sending (with a buffer of no more than the
// limit: whether it stopped for lack of room at all).
// RESULT_INVALID without a reader or with an empty buffer; RESULT_FAILED when the capabilities
// cannot be read or do not fit (buffer and length are then left as they were), or when the
// device fails during the receive (unplugged, say): length and buffer then hold what came
// before the failure. Silence is never a failure.
Result HidRawReceive(const DeviceHandle& handle, std::span<std::uint8_t> buffer, int& length,
                     const link::Sleeper& sleep = link::SleepFor, bool* stoppedFull = nullptr);

}  // namespace tarsel
