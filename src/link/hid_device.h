#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "link/result.h"
#include "platform/hid_host.h"

namespace tarsel {

// Opens an interface path of the current HID host for reading and writing. An empty handle means
// the open failed; why tells the reason when given.
DeviceHandle HidOpenPath(const std::string& path, OpenError* why = nullptr);
// The same on a host the caller holds, for a walk that must stay on one host throughout.
DeviceHandle HidOpenPath(HidHost& host, const std::string& path, OpenError* why = nullptr);

// Sends one command frame as output reports and joins the reply frame from the input reports.
// On RESULT_OK, reply holds the whole reply frame and replyLength its size; otherwise neither is
// written. timeoutMs bounds every single wait for a report, and the whole wait for the reply from
// the last write on: data frames (a swipe, an iButton item) met meanwhile go to the calling
// thread's DataFrameSink, or are logged as skipped, but never lengthen the wait.
Result HidTransact(const DeviceHandle& handle, std::span<const std::uint8_t> request,
                   std::span<std::uint8_t> reply, int& replyLength, std::uint32_t timeoutMs);

}  // namespace tarsel
