#include "pages/split_hex_input.h"

#include <algorithm>

#include "protocol/hex_text.h"

namespace tarsel {

namespace {

// The longest piece that is a byte: two hexadecimal digits.
constexpr std::size_t kLongestBytePiece = 2;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A piece is a byte when it is one or two hexadecimal digits. Anything else would go out as a
// byte the user did not type: "G1" as 01, "Z" as 00, three digits as 00.
bool IsBytePiece(std::string_view piece) {
    return piece.size() <= kLongestBytePiece && std::all_of(piece.begin(), piece.end(), IsHexDigit);
}

}  // namespace

HexInput SplitHexInput(std::string_view text) {
    HexInput input;
    std::size_t position = 0;
    while (position < text.size()) {
        // Tabs and line breaks (a pasted line ends in CR LF) part pieces like blanks.
        const std::size_t space = text.find_first_of(" \t\r\n", position);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        const std::string_view piece = text.substr(position, end - position);
        if (!IsBytePiece(piece)) {
            input.refusedOffset = position;
            input.refusedLength = piece.size();
            input.bytes.clear();
            return input;
        }
        if (!piece.empty()) input.bytes.push_back(HexTextToByte(piece));
        position = end + 1;
    }
    return input;
}

}  // namespace tarsel
