#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Bytes typed as hexadecimal pieces, as the command console and tarselctl send take them.
namespace tarsel {

// What a text of hexadecimal pieces stands for.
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

// Whether c separates pieces: a space, a tab, a line break (LF, CR), a vertical tab or a form
// feed. A line pasted with its CR LF, or pieces lined up with tabs, are still just bytes.
bool IsHexPieceBlank(char c);

// Splits text (one character per byte) at blanks into pieces and turns each piece into a byte
// with HexTextToByte; leading, trailing and repeated blanks separate nothing more. A piece of
// three or more characters, or one holding anything but hexadecimal digits (a paste gets past the
// field's keystroke filter), is reported instead of being read as 0x00 or as its digits alone,
// so that a mistyped byte is never sent as one the user did not type. A refused piece never
// holds a blank, so it can be shown as it was typed.
HexInput SplitHexInput(std::string_view text);

}  // namespace tarsel
