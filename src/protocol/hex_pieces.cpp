#include "protocol/hex_pieces.h"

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

bool IsHexPieceBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

HexInput SplitHexInput(std::string_view text) {
    HexInput input;
    std::size_t position = 0;
    while (position < text.size()) {
        const auto blank = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(position),
                                        text.end(), IsHexPieceBlank);
        const std::size_t end = static_cast<std::size_t>(blank - text.begin());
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
