#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarsel::link {

// prefix followed by "%02X " for each byte. Built without a length limit, so a long frame is
// traced whole instead of being cut at a fixed line buffer.
std::string TraceLine(std::string_view prefix, std::span<const std::uint8_t> bytes);

}  // namespace tarsel::link
