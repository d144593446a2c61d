/*
 * Checks by table that HexTextToByte reads one or two characters as a byte, a character that is no
 * hex digit counting as zero in its place, and gives 0x00 for longer texts.
 */
#include <gtest/gtest.h>

#include "protocol/hex_text.h"

namespace tarsel {
namespace {

TEST(HexTextToByte, ConvertsOneOrTwoCharactersAndCountsOthersAsZero) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"", 0x00},   {"7", 0x07},   {"a", 0x0A},  {"F", 0x0F},    {"1A", 0x1A},
        {"ff", 0xFF}, {"57", 0x57},  {"2B", 0x2B}, {" B", 0x0B},   {"G1", 0x01},
        {"1 ", 0x10}, {"123", 0x00}, {"zz", 0x00}, {"5 7B", 0x00},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexTextToByte(c.text), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace tarsel
