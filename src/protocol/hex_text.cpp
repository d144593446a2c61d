#include "protocol/hex_text.h"

namespace tarsel {
namespace {

std::uint8_t HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return 0;
}

}  // namespace

std::uint8_t HexTextToByte(std::string_view text) {
    if (text.size() == 1) return HexDigitValue(text[0]);
    if (text.size() == 2) return static_cast<std::uint8_t>(16 * HexDigitValue(text[0]) + HexDigitValue(text[1]));
    return 0;
}

}  // namespace tarsel
