#include <algorithm>
#include <string_view>

#include "checks.h"
#include "protocol/hex_text.h"

namespace tarsel::fuzz {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::size_t kPiecesFrom = 16;

// A digit's value the slow, obvious way: its place among the upper-case digits; anything else
// counts 0.
unsigned DigitValue(char c) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const auto place = kHexDigits.find(upper);
    return place == std::string_view::npos ? 0 : static_cast<unsigned>(place);
}

unsigned ExpectedByte(std::string_view text) {
    if (text.size() == 1) return DigitValue(text[0]);
    if (text.size() == 2) return 16 * DigitValue(text[0]) + DigitValue(text[1]);
    return 0;
}

}  // namespace

// The input is the text a user typed, one character per byte.
Verdict CheckHexInput(Input input) {
    Verdict verdict;
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    // Every piece of up to three characters near the front, where the mutations land most.
    for (std::size_t start = 0; start <= std::min(text.size(), kPiecesFrom); ++start) {
        for (std::size_t length = 0; length <= 3 && start + length <= text.size(); ++length) {
            const auto piece = text.substr(start, length);
            verdict.Require(HexTextToByte(piece) == ExpectedByte(piece),
                            "HexTextToByte: the value of one or two digits, 0 otherwise");
        }
    }
    verdict.Require(HexTextToByte(text) == ExpectedByte(text),
                    "HexTextToByte: the value of one or two digits, 0 otherwise");
    return verdict;
}

}  // namespace tarsel::fuzz
