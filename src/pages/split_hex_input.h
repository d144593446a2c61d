#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarsel {

// What the console's input field stands for.
struct HexInput {
    // One byte per piece, in order.
    std::vector<std::uint8_t> bytes;
    // The first piece that is no byte at all (three or more characters, or a character other
    // than 0-9, A-F, a-f): where it starts in the text and how long it is. refusedLength 0 means
    // every piece was a byte.
    std::size_t refusedOffset = 0;
    std::size_t refusedLength = 0;

    bool Refused() const { return refusedLength != 0; }
};

// Splits text (one character per byte) at spaces, tabs and line breaks into pieces and turns
// each piece into a byte with HexTextToByte; leading, trailing and repeated separators separate
// nothing more. A piece of three or more characters, or one holding anything but hexadecimal
// digits (a paste gets past the field's keystroke filter), is reported instead of being read as 0x00 or as its digits alone,
// so that a mistyped byte is never sent as one the user did not type.
HexInput SplitHexInput(std::string_view text);

}  // namespace tarsel
