/*
 * Compares the hex text parsers with deliberately simple versions of the same rules. HexTextToByte
 * is tried on short pieces near the front of the input and then on the whole text, each time
 * against ExpectedByte. CheckSplit then cuts the text into pieces with Pieces and expects
 * SplitHexInput either to refuse the first bad piece or to give one byte per piece, again valued
 * by ExpectedByte.
 */
#include <algorithm>
#include <string_view>
#include <vector>

#include "checks.h"
#include "protocol/hex_pieces.h"
#include "protocol/hex_text.h"

namespace tarsel::fuzz {
namespace {

// The position of a digit is its value, so the order matters.
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::size_t kPiecesFrom = 16;

// A digit's value the slow, obvious way: its place among the upper-case digits; anything else
// counts 0.
unsigned DigitValue(char c) {
    // Folds a to z, not just a to f; a letter such as g becomes G, is not found either, and counts
    // 0.
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const auto place = kHexDigits.find(upper);
    return place == std::string_view::npos ? 0 : static_cast<unsigned>(place);
}

// A character that is no digit does not spoil the other one: "3f" gives 3 * 16 + 15 = 63, and "G1"
// gives 0 * 16 + 1 = 1. No text, or three or more characters, gives 0.
unsigned ExpectedByte(std::string_view text) {
    if (text.size() == 1) return DigitValue(text[0]);
    if (text.size() == 2) return 16 * DigitValue(text[0]) + DigitValue(text[1]);
    return 0;
}

// The pieces of text between blanks, split the slow, obvious way.
struct Piece {
    // Counted from the start of the whole text, to be compared with refusedOffset.
    std::size_t offset = 0;
    std::string_view text;
};

std::vector<Piece> Pieces(std::string_view text) {
    std::vector<Piece> pieces;
    std::size_t start = 0;
    bool inPiece = false;
    // Goes one step past the last character and treats the end as a blank, which closes a piece
    // that reaches the end. " 1a f" gives "1a" at offset 1 and "f" at offset 4.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || text[i] == ' ' || text[i] == '\t' ||
                           text[i] == '\n' || text[i] == '\v' || text[i] == '\f' || text[i] == '\r';
        if (blank && inPiece) pieces.push_back({start, text.substr(start, i - start)});
        if (!blank && !inPiece) start = i;
        inPiece = !blank;
    }
    return pieces;
}

void CheckSplit(std::string_view text, Verdict& verdict) {
    const HexInput split = SplitHexInput(text);
    const auto pieces = Pieces(text);
    const auto notAByte = std::find_if(pieces.begin(), pieces.end(), [](const Piece& piece) {
        return piece.text.size() > 2 ||
               piece.text.find_first_not_of("0123456789ABCDEFabcdef") != std::string_view::npos;
    });
    // One bad piece decides the whole text, so good pieces before it must give no bytes either.
    if (notAByte != pieces.end()) {
        verdict.Require(split.Refused() && split.refusedOffset == notAByte->offset &&
                            split.refusedLength == notAByte->text.size(),
                        "SplitHexInput: the first piece of three or more characters, or with a "
                        "character that is no hex digit, is refused");
        verdict.Require(split.bytes.empty(), "SplitHexInput: a refused text gives no bytes");
        return;
    }
    // Empty or blank text has no pieces; it must be accepted and give no bytes.
    verdict.Require(!split.Refused(), "SplitHexInput: pieces of one or two hex digits are bytes");
    verdict.Require(split.bytes.size() == pieces.size(), "SplitHexInput: one byte per piece");
    // A wrong number of bytes has been noted above but does not stop the check, so the loop stays
    // within the shorter of the two.
    for (std::size_t i = 0; i < std::min(split.bytes.size(), pieces.size()); ++i) {
        verdict.Require(split.bytes[i] == ExpectedByte(pieces[i].text),
                        "SplitHexInput: each byte is its piece's value");
    }
}

}  // namespace

// The input is the text a user typed, one character per byte.
Verdict CheckHexInput(Input input) {
    Verdict verdict;
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    // Every piece of up to three characters near the front, where the mutations land most.
    for (std::size_t start = 0; start <= std::min(text.size(), kPiecesFrom); ++start) {
        // Lengths 0 and 3 are there for the texts that must give 0. At the end of the text just
        // the empty piece is left.
        for (std::size_t length = 0; length <= 3 && start + length <= text.size(); ++length) {
            const auto piece = text.substr(start, length);
            verdict.Require(HexTextToByte(piece) == ExpectedByte(piece),
                            "HexTextToByte: the value of one or two digits, 0 otherwise");
        }
    }
    verdict.Require(HexTextToByte(text) == ExpectedByte(text),
                    "HexTextToByte: the value of one or two digits, 0 otherwise");
    CheckSplit(text, verdict);
    return verdict;
}

}  // namespace tarsel::fuzz
