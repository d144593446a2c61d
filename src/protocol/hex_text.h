#pragma once

#include <cstdint>
#include <string_view>

namespace tarsel {

// One byte from one or two hexadecimal characters, upper-cased first. A character that is not a
// hexadecimal digit (a blank, say) counts 0; an empty text or one of three or more characters
// gives 0.
std::uint8_t HexTextToByte(std::string_view text);

}  // namespace tarsel
