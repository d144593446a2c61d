#include "protocol/hex_text.h"

#include "platform/hex_digit.h"

namespace tarsel {
namespace {

// A character that is no hexadecimal digit counts 0.
std::uint8_t DigitOrZero(char c) {
    return static_cast<std::uint8_t>(HexDigitValue(c) < 0 ? 0 : HexDigitValue(c));
}

}  // namespace

std::uint8_t HexTextToByte(std::string_view text) {
    if (text.size() == 1) return DigitOrZero(text[0]);
    if (text.size() == 2)
        return static_cast<std::uint8_t>(16 * DigitOrZero(text[0]) + DigitOrZero(text[1]));
    return 0;
}

}  // namespace tarsel
