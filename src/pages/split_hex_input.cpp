#include "pages/split_hex_input.h"

#include "protocol/hex_text.h"

namespace tarsel {

namespace {

// The longest piece that is a byte: two hexadecimal digits.
constexpr std::size_t kLongestBytePiece = 2;

}  // namespace

HexInput SplitHexInput(std::string_view text) {
    HexInput input;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t space = text.find(' ', position);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        const std::string_view piece = text.substr(position, end - position);
        if (piece.size() > kLongestBytePiece) {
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
