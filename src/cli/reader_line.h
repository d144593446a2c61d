#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/readers.h"
#include "profile/json_text.h"

// The start of a line about one reader of many, as watch and status write it: a person at the
// bench finds the reader by its port, its serial or the device ID it answers with.
namespace tarsel::cli {

// "/dev/hidraw4  port usb:1-2  serial TSR0042  device ID 1A2B"; what is unknown is left out.
std::string ReaderHead(const PresentReader& reader, std::optional<std::uint16_t> deviceId);

// The same as the first members of a JSON object: "reader", "port", "serial", "deviceId".
OrderedJson ReaderHeadJson(const PresentReader& reader, std::optional<std::uint16_t> deviceId);

}  // namespace tarsel::cli
