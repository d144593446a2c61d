/*
 * Formats a byte sequence as uppercase hex behind a prefix, for traces.
 */
#include "link/trace_line.h"

namespace tarsel::link {

std::string TraceLine(std::string_view prefix, std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line(prefix);
    // Three characters per byte: two digits and a space.
    line.reserve(prefix.size() + bytes.size() * 3);
    for (const std::uint8_t byte : bytes) {
        line += kHex[byte >> 4];
        line += kHex[byte & 0x0F];
        line += ' ';
    }
    return line;
}

}  // namespace tarsel::link
