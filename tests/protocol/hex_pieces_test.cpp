/*
 * Pins down SplitHexInput, which cuts text at blanks and turns pieces of one or two hex digits
 * into bytes. A single bad piece refuses the whole input: Refused() becomes true, refusedOffset
 * and refusedLength locate the piece, and bytes stays empty, so a caller gets no half-read input.
 * The tests share no state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "protocol/hex_pieces.h"

namespace tarsel {
namespace {

using ::testing::ElementsAreArray;
using Bytes = std::vector<std::uint8_t>;

TEST(SplitHexInputTest, PiecesBetweenBlanksBecomeBytes) {
    struct Case {
        const char* text;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"0A 0B AA", {0x0A, 0x0B, 0xAA}},
        {"   0A    0B  AA   ", {0x0A, 0x0B, 0xAA}},
        {"A", {0x0A}},
        {"7 f", {0x07, 0x0F}},
        {"", {}},
        {"     ", {}},
        // A pasted line keeps its line end; pieces lined up with tabs
        {"01 02\r\n", {0x01, 0x02}},
        {"01\t02\n03\r04", {0x01, 0x02, 0x03, 0x04}},
        {"\t\v\f0d", {0x0D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const HexInput input = SplitHexInput(c.text);
        EXPECT_FALSE(input.Refused());
        EXPECT_THAT(input.bytes, ElementsAreArray(c.bytes));
    }
}

TEST(SplitHexInputTest, APieceOfThreeOrMoreCharactersIsRefusedNotReadAsZero) {
    // Offsets count characters from the start of the text: 0, A and a blank precede 123, hence 3.
    // The good pieces around it are dropped too.
    const HexInput middle = SplitHexInput("0A 123 0B");
    EXPECT_TRUE(middle.Refused());
    EXPECT_EQ(middle.refusedOffset, 3u);
    EXPECT_EQ(middle.refusedLength, 3u);
    EXPECT_TRUE(middle.bytes.empty());

    // Leading blanks count towards the offset, and a run of digits is not paired up: 0A0B0C is one
    // piece of six.
    const HexInput whole = SplitHexInput("  0A0B0C");
    EXPECT_EQ(whole.refusedOffset, 2u);
    EXPECT_EQ(whole.refusedLength, 6u);
}

TEST(SplitHexInputTest, APieceWithACharacterThatIsNoHexDigitIsRefusedNotSent) {
    struct Case {
        const char* text;
        std::size_t offset;
        std::size_t length;
    };
    // Pasted text passes the field's filter except for its last character.
    const std::vector<Case> cases = {
        {"G1 02", 0, 2},  // would go out as 01 02
        {"Z", 0, 1},      // would go out as 00
        {"0A 1g", 3, 2},     {"01 -2 03", 3, 2},
        {"0A 0B\x01", 3, 3},  // a control character is no blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const HexInput input = SplitHexInput(c.text);
        EXPECT_TRUE(input.Refused());
        // Both values describe the piece, not the bad character: in 0A 1g the g sits at 4, yet 3
        // and 2 are expected.
        EXPECT_EQ(input.refusedOffset, c.offset);
        EXPECT_EQ(input.refusedLength, c.length);
        EXPECT_TRUE(input.bytes.empty());
    }
}

}  // namespace
}  // namespace tarsel
