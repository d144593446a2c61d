/*
 * Checks the way between the reader's two raw parameter blocks and the JSON profile that stands
 * for them, in both directions. ProfileOf turns two byte vectors into a Profile, FormatProfile
 * writes its document or names the field that cannot be carried, ParseProfile reads a document or
 * names its first bad field, and BytesOf brings the result back to bytes for comparison. Many
 * tests copy the shared factory blocks or factory document and alter one thing, so that its effect
 * shows by itself. Comparison of blocks, profile files and the choice between string and hex come
 * at the end.
 */
#include "profile/profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "profile/json_text.h"
#include "support/scripted_port.h"

namespace tarsel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

// Round brackets matter here: they ask for count bytes of value 0, where braces would be read as a
// list of two bytes.
Bytes Zeros(std::size_t count) {
    return Bytes(count, 0);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The blocks a freshly started pair of settings pages sends with apply-all.
const Bytes kMsrFactory = {0x00, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x58, 0x03, 0x00,
                           0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64};
// 7 + 15 + 2 + 15 + 15 makes 54 bytes. Offsets 0 to 6 are the head, ending in the length of the
// withdraw text; 7 to 21 hold that text; 22 and 23 are the lengths of prefix and suffix; 24 to 38
// and 39 to 53 hold their bytes. The offsets used in the cases below count along this layout.
const Bytes kIButtonFactory = Concat(
    {{0x00, 0x07, 0x58, 0x00, 0x00, 0xFF, 0x00}, Zeros(15), {0x00, 0x00}, Zeros(15), Zeros(15)});

// The document of the two factory blocks, as a person reads it.
constexpr const char* kFactoryDocument = R"({
  "version": 1,
  "msr": {
    "interface": "keyboard",
    "dataFormat": "ascii",
    "readMode": "auto",
    "tracks": {
      "track1": { "output": true, "startSentinel": "%", "endSentinel": "?" },
      "track2": { "output": true, "startSentinel": ";", "endSentinel": "?" },
      "track3": { "output": true, "startSentinel": "+", "endSentinel": "?" }
    },
    "endChar": "enter",
    "beep": { "onGoodRead": true, "onBadRead": true, "frequency": 100 },
    "speed": 0,
    "decode": { "iso": true, "aamva": true, "cadmv": true, "raw": true, "jis2": true },
    "filter": { "way": "none" },
    "deviceId": "1A2B"
  },
  "ibutton": {
    "interface": "keyboard",
    "numberFormat": "hex",
    "beep": true,
    "familyCode": true,
    "crc": true,
    "endChar": "enter",
    "filter": { "start": "00", "end": "FF" },
    "withdraw": "",
    "prefix": "",
    "suffix": ""
  }
}
)";

Profile ProfileOf(const Bytes& msr, const Bytes& ibutton) {
    return {MsrParamBlock::FromBytes(msr), IButtonParamBlock::FromBytes(ibutton)};
}

// Copies what ToBytes gives into a vector, the type the expected blocks have, so the two can be
// compared directly and a failure prints the bytes.
Bytes BytesOf(const MsrParamBlock& block) {
    const auto bytes = block.ToBytes();
    return Bytes(bytes.begin(), bytes.end());
}

Bytes BytesOf(const IButtonParamBlock& block) {
    const auto bytes = block.ToBytes();
    return Bytes(bytes.begin(), bytes.end());
}

// The factory document with one piece of text replaced, as a hand edit would.
std::string Edited(const std::string& from, const std::string& to) {
    // Starts from the constant and not from FormatProfile, so a mistake in formatting does not
    // reach the tests of parsing.
    std::string document = kFactoryDocument;
    // The first match is the one replaced. Where a text occurs more than once, a case adds its
    // surroundings: "endSentinel": "?" stands in three tracks, and the line with "track3" after it
    // picks the one of track 2.
    const std::size_t at = document.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) document.replace(at, from.size(), to);
    return document;
}

// The comparison is of the entire text, so the order of fields, the spacing and the final line end
// are fixed too. Parsing then begins from the constant and not from the text just made, which
// checks each direction by itself against the same document.
TEST(ProfileFormat, FactoryBlocksGiveTheReadableDocument) {
    const ProfileDocument document = FormatProfile(ProfileOf(kMsrFactory, kIButtonFactory));
    ASSERT_TRUE(document.text) << document.error.Text();
    EXPECT_EQ(*document.text, kFactoryDocument);

    const ProfileLoad load = ParseProfile(kFactoryDocument);
    ASSERT_TRUE(load.profile) << load.error.Text();
    EXPECT_EQ(BytesOf(load.profile->msr), kMsrFactory);
    EXPECT_EQ(BytesOf(load.profile->ibutton), kIButtonFactory);
}

// --- block -> profile -> block ------------------------------------------------------------------

struct MsrCase {
    const char* name;
    Bytes block;
};

struct IButtonCase {
    const char* name;
    Bytes block;
    // A piece of the document this block must give (how a text is carried, say).
    const char* inDocument;
};

// Blocks the settings pages can produce.
const std::vector<MsrCase> kMsrPageBlocks = {
    MsrCase{"Factory", kMsrFactory},
    // HID custom, binary data, command read; beep on good reads only at 255; speed 7.
    MsrCase{"CommandModeBinary",
            {0x19, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x05, 0x2B, 0x01, 0x07,
             0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0xFF}},
    // Character range: track 1 start "%" and track 3 end "?" in force, track 2 end "A" kept
    // but not in force.
    MsrCase{"CharacterRangeFilter",
            {0x01, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x58, 0x03, 0x00,
             0x1F, 0x02, 0xA5, 0x00, 0x00, 0x41, 0x00, 0xBF, 0x1A, 0x2B, 0x64}},
    MsrCase{"PositionRangeFilter",
            {0x01, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x58, 0x03, 0x00,
             0x1F, 0x03, 0x05, 0x00, 0x00, 0x0C, 0x00, 0x25, 0x1A, 0x2B, 0x64}},
    // Self-defined end character, empty and non-ASCII sentinels, card number only.
    MsrCase{"SelfDefinedEndCharacter",
            {0x00, 0x00, 0x3F, 0xA7, 0x3F, 0x2B, 0x3F, 0x07, 0x0D, 0x00, 0x00,
             0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xC8}}};

// Text lengths count bytes and not characters: two Chinese characters are 6 bytes in UTF-8, so
// their length byte is 0x06. The suffix of AsciiTexts fills its 15 bytes to the last, which leaves
// no room for an end mark; the length says where a text ends. An end character other than 0x58,
// which is "enter", appears as two hex digits.
const std::vector<IButtonCase> kIButtonPageBlocks = {
    IButtonCase{"Factory", kIButtonFactory, R"("withdraw": "")"},
    IButtonCase{
        "HidCustomDecimal",
        Concat({{0x03, 0x00, 0x58, 0x00, 0x00, 0xFF, 0x00}, Zeros(15), {0x00, 0x00}, Zeros(30)}),
        R"("interface": "hid-custom",
    "numberFormat": "decimal")"},
    IButtonCase{
        "Filter10To7F",
        Concat({{0x00, 0x07, 0x58, 0x00, 0x10, 0x7F, 0x00}, Zeros(15), {0x00, 0x00}, Zeros(30)}),
        R"("filter": { "start": "10", "end": "7F" })"},
    IButtonCase{
        "SelfDefinedEndCharacter",
        Concat({{0x00, 0x05, 0x0D, 0x00, 0x00, 0xFF, 0x00}, Zeros(15), {0x00, 0x00}, Zeros(30)}),
        R"("endChar": "0D")"},
    // Withdraw "OUT", prefix "#", suffix of the full 15 bytes.
    IButtonCase{"AsciiTexts",
                Concat({{0x00, 0x07, 0x58, 0x00, 0x00, 0xFF, 0x03, 0x4F, 0x55, 0x54},
                        Zeros(12),
                        {0x01, 0x0F, 0x23},
                        Zeros(14),
                        {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C,
                         0x4D, 0x4E, 0x4F}}),
                R"("suffix": "ABCDEFGHIJKLMNO")"},
    // Prefix "你好" and suffix "卡号" in UTF-8.
    IButtonCase{"ChineseUtf8Texts",
                Concat({{0x00, 0x07, 0x58, 0x00, 0x00, 0xFF, 0x00},
                        Zeros(15),
                        {0x06, 0x06},
                        {0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD},
                        Zeros(9),
                        {0xE5, 0x8D, 0xA1, 0xE5, 0x8F, 0xB7},
                        Zeros(9)}),
                "\"prefix\": \"\xE4\xBD\xA0\xE5\xA5\xBD\""},
    // Withdraw "你好" in GBK, as the reader's maker's tool would have sent it: not UTF-8.
    IButtonCase{"NonUtf8Text",
                Concat({{0x00, 0x07, 0x58, 0x00, 0x00, 0xFF, 0x04, 0xC4, 0xE3, 0xBA, 0xC3},
                        Zeros(11),
                        {0x00, 0x00},
                        Zeros(30)}),
                R"("withdraw": { "hex": "C4E3BAC3" })"}};

TEST(ProfileRoundTrip, MsrBlocksComeBackByteForByte) {
    for (const MsrCase& c : kMsrPageBlocks) {
        SCOPED_TRACE(c.name);
        const ProfileDocument document = FormatProfile(ProfileOf(c.block, kIButtonFactory));
        ASSERT_TRUE(document.text) << document.error.Text();
        const ProfileLoad load = ParseProfile(*document.text);
        ASSERT_TRUE(load.profile) << load.error.Text() << "\n" << *document.text;
        // Byte equality also covers what has no effect at the moment. In CharacterRangeFilter the
        // top bit of a boundary says whether it is in force: 0xA5 is 0x80 + 0x25, "%" in force,
        // while 0x41 is "A" switched off, and that letter has to come back as well.
        EXPECT_EQ(BytesOf(load.profile->msr), c.block) << *document.text;
        EXPECT_EQ(BytesOf(load.profile->ibutton), kIButtonFactory);
    }
}

TEST(ProfileRoundTrip, IButtonBlocksComeBackByteForByte) {
    for (const IButtonCase& c : kIButtonPageBlocks) {
        SCOPED_TRACE(c.name);
        const ProfileDocument document = FormatProfile(ProfileOf(kMsrFactory, c.block));
        ASSERT_TRUE(document.text) << document.error.Text();
        // Coming back unchanged does not show how a text was written, since a string and a hex
        // object can both load to the same bytes; the expected piece settles which of them was
        // used.
        EXPECT_THAT(*document.text, HasSubstr(c.inDocument));
        const ProfileLoad load = ParseProfile(*document.text);
        ASSERT_TRUE(load.profile) << load.error.Text() << "\n" << *document.text;
        EXPECT_EQ(BytesOf(load.profile->ibutton), c.block) << *document.text;
        EXPECT_EQ(BytesOf(load.profile->msr), kMsrFactory);
    }
}

// The byte at offset 3 is treated unlike other bits without a field: it does not stop the
// document, it is left out, and loading puts 0x00 there. So 0x5A goes in and the factory block
// comes out.
TEST(ProfileFormat, ReservedIButtonByteIsNotCarried) {
    Bytes block = kIButtonFactory;
    block[3] = 0x5A;  // whatever the reader returned there
    const ProfileDocument document = FormatProfile(ProfileOf(kMsrFactory, block));
    ASSERT_TRUE(document.text) << document.error.Text();
    const ProfileLoad load = ParseProfile(*document.text);
    ASSERT_TRUE(load.profile);
    EXPECT_EQ(BytesOf(load.profile->ibutton), kIButtonFactory);
}

// --- blocks a profile cannot carry -------------------------------------------------------------

struct RefusedBlock {
    const char* name;
    // True for the MSR block, false for the iButton block; offset counts from the start of that
    // one.
    bool msrBlock;
    std::size_t offset;
    std::uint8_t value;
    // The path the refusal must name. It may belong to another byte than the one changed: raising
    // the filter's start to 0xFF is told of the end.
    const char* field;
};

TEST(ProfileFormat, BlockNoProfileCarriesIsRefusedByField) {
    // 0x3F in the decode byte has one bit more than the five modes of 0x1F. Offset 16 is the end
    // boundary of track 2, as 13 to 18 hold start and end for three tracks. Offset 4 raised to
    // 0xFF equals the end at offset 5, which must be greater. Offset 40 is the second byte of a
    // suffix whose length is still 0.
    const std::vector<RefusedBlock> cases = {
        RefusedBlock{"InterfaceReservedBit", true, 0, 0x04, "msr.interface"},
        RefusedBlock{"TrackMaskBit3", true, 7, 0x0F, "msr.tracks"},
        RefusedBlock{"FrequencyBelow100", true, 21, 99, "msr.beep.frequency"},
        RefusedBlock{"NoDecodeMode", true, 11, 0x00, "msr.decode"},
        RefusedBlock{"DecodeBit5", true, 11, 0x3F, "msr.decode"},
        RefusedBlock{"FilterWay4", true, 12, 0x04, "msr.filter.way"},
        // Without a range way the boundaries mean nothing, and a profile has none to carry.
        RefusedBlock{"BoundaryWithoutRange", true, 16, 0x41, "msr.filter.track2.end"},
        RefusedBlock{"IButtonModeBit2", false, 0, 0x04, "ibutton.interface"},
        RefusedBlock{"IButtonEnableBit3", false, 1, 0x0F, "ibutton.beep"},
        RefusedBlock{"FilterStartNotBelowEnd", false, 4, 0xFF, "ibutton.filter.end"},
        RefusedBlock{"TextLength16", false, 22, 16, "ibutton.prefix"},
        RefusedBlock{"BytesAfterTextLength", false, 40, 0x41, "ibutton.suffix"}};
    for (const RefusedBlock& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes msr = kMsrFactory;
        Bytes ibutton = kIButtonFactory;
        (c.msrBlock ? msr : ibutton).at(c.offset) = c.value;
        const ProfileDocument document = FormatProfile(ProfileOf(msr, ibutton));
        EXPECT_FALSE(document.text);
        EXPECT_EQ(document.error.field, c.field) << document.error.Text();
        EXPECT_FALSE(document.error.message.empty());
    }
}

// --- documents ---------------------------------------------------------------------------------

struct GoodEdit {
    const char* name;
    const char* from;
    const char* to;
    bool msrBlock;
    std::size_t offset;
    // The one byte that may differ from the factory blocks; it may also equal the factory value,
    // as for "58", the hex spelling of "enter".
    std::uint8_t value;
};

TEST(ProfileParse, GoodEditsGiveTheirByte) {
    // Clearing jis2 takes 0x10 out of 0x1F and leaves 0x0F, here with the names in reverse order
    // and no spaces. For "1aff" the first device ID byte stays 0x1A at offset 19, so the change to
    // look for is 0xFF at offset 20.
    const std::vector<GoodEdit> cases = {
        GoodEdit{"EndCharLowerCaseHex", R"("endChar": "enter",
    "beep")",
                 R"("endChar": "0d",
    "beep")",
                 true, 8, 0x0D},
        GoodEdit{"EndCharEnterAsHex", R"("endChar": "enter",
    "beep")",
                 R"("endChar": "58",
    "beep")",
                 true, 8, 0x58},
        GoodEdit{"EmptySentinelIsZero", R"("startSentinel": ";")", R"("startSentinel": "")", true,
                 3, 0x00},
        GoodEdit{"SentinelInHex", R"("startSentinel": ";")", R"("startSentinel": { "hex": "a7" })",
                 true, 3, 0xA7},
        GoodEdit{"CompactJson",
                 R"({ "iso": true, "aamva": true, "cadmv": true, "raw": true, "jis2": true })",
                 R"({"jis2":false,"raw":true,"cadmv":true,"aamva":true,"iso":true})", true, 11,
                 0x0F},
        GoodEdit{"DeviceIdLowerCase", R"("1A2B")", R"("1aff")", true, 20, 0xFF},
        GoodEdit{"TextInHex", R"("withdraw": "")", R"("withdraw": { "hex": "" })", false, 6, 0x00}};
    for (const GoodEdit& c : cases) {
        SCOPED_TRACE(c.name);
        const ProfileLoad load = ParseProfile(Edited(c.from, c.to));
        ASSERT_TRUE(load.profile) << load.error.Text();
        Bytes expectedMsr = kMsrFactory;
        Bytes expectedIButton = kIButtonFactory;
        (c.msrBlock ? expectedMsr : expectedIButton).at(c.offset) = c.value;
        // Both blocks are compared whole, so an edit that also reached some other field would be
        // noticed.
        EXPECT_EQ(BytesOf(load.profile->msr), expectedMsr);
        EXPECT_EQ(BytesOf(load.profile->ibutton), expectedIButton);
    }
}

struct BadEdit {
    const char* name;
    const char* from;
    const char* to;
    const char* field;
    const char* inMessage;
};

TEST(ProfileParse, BadEditNamesTheFirstBadField) {
    const std::vector<BadEdit> cases = {
        BadEdit{"NewerVersion", R"("version": 1)", R"("version": 2)", "version", "it reads 1"},
        BadEdit{"VersionAsText", R"("version": 1)", R"("version": "1")", "version", "\"1\""},
        BadEdit{"NoVersion", R"("version": 1,)", "", "version", "missing"},
        // The version is checked first, whatever else a newer document holds.
        BadEdit{"NewerVersionWithNewField", R"("version": 1,)", R"("colour": "red", "version": 3,)",
                "version", "3"},
        BadEdit{"UnknownTopField", R"("version": 1,)", R"("version": 1, "comment": "x",)",
                "comment", "unknown field"},
        BadEdit{"UnknownNestedField", R"("frequency": 100 })", R"("frequency": 100, "volume": 3 })",
                "msr.beep.volume", "unknown field"},
        BadEdit{"MissingField", R"("speed": 0,)", "", "msr.speed", "missing"},
        BadEdit{"MissingGroup", R"("tracks")", R"("trackz")", "msr.trackz", "unknown field"},
        BadEdit{"RepeatedField", R"("speed": 0,)", R"("speed": 0, "speed": 5,)", "msr.speed",
                "twice"},
        BadEdit{"SpeedTooLarge", R"("speed": 0)", R"("speed": 256)", "msr.speed", "0 to 255"},
        BadEdit{"SpeedNegative", R"("speed": 0)", R"("speed": -1)", "msr.speed", "out of range"},
        BadEdit{"SpeedFraction", R"("speed": 0)", R"("speed": 1.5)", "msr.speed", "whole number"},
        BadEdit{"SpeedAsText", R"("speed": 0)", R"("speed": "0")", "msr.speed", "whole number"},
        BadEdit{"FrequencyBelow100", R"("frequency": 100)", R"("frequency": 99)",
                "msr.beep.frequency", "100 to 255"},
        BadEdit{"UnknownInterface", R"("interface": "keyboard",
    "dataFormat")",
                R"("interface": "usb",
    "dataFormat")",
                "msr.interface", "\"hid-custom\""},
        BadEdit{"SwitchAsText", R"("crc": true)", R"("crc": "yes")", "ibutton.crc",
                "true or false"},
        BadEdit{"TwoCharacterSentinel", R"("startSentinel": "%")", R"("startSentinel": "%%")",
                "msr.tracks.track1.startSentinel", "2 bytes long, at most 1"},
        BadEdit{"MultiByteSentinel", R"("endSentinel": "?" },
      "track3")",
                "\"endSentinel\": \"\xC3\xA9\" },\n      \"track3\"",
                "msr.tracks.track2.endSentinel", "at most 1"},
        BadEdit{"SentinelBadHex", R"("startSentinel": "+")", R"("startSentinel": { "hex": "GG" })",
                "msr.tracks.track3.startSentinel.hex", "hexadecimal"},
        BadEdit{"EndCharOneDigit", R"("endChar": "enter",
    "beep")",
                R"("endChar": "D",
    "beep")",
                "msr.endChar", "\"D\""},
        BadEdit{"NoDecodeMode",
                R"({ "iso": true, "aamva": true, "cadmv": true, "raw": true, "jis2": true })",
                R"({ "iso": false, "aamva": false, "cadmv": false, "raw": false, "jis2": false })",
                "msr.decode", "at least one"},
        BadEdit{"BoundariesWithoutRange", R"({ "way": "none" })",
                R"({ "way": "none", "track1": { "start": 1, "end": 2 } })", "msr.filter.track1",
                "no boundaries"},
        BadEdit{"RangeWithoutBoundaries", R"({ "way": "none" })", R"({ "way": "position-range" })",
                "msr.filter.track1", "missing"},
        BadEdit{"PositionTooLarge", R"({ "way": "none" })",
                R"({ "way": "position-range", "track1": { "start": 1, "end": 2 },
                     "track2": { "start": 0, "end": 300 }, "track3": { "start": 0, "end": 0 } })",
                "msr.filter.track2.end", "out of range"},
        BadEdit{
            "BoundaryCharNotAscii", R"({ "way": "none" })",
            R"({ "way": "char-range", "track1": { "start": { "on": true, "char": { "hex": "A5" } },
                     "end": { "on": false, "char": "" } } })",
            "msr.filter.track1.start.char", "ASCII"},
        BadEdit{"DeviceIdThreeDigits", R"("1A2B")", R"("1A2")", "msr.deviceId",
                "4 hexadecimal digits"},
        BadEdit{"DeviceIdNumber", R"("1A2B")", "6699", "msr.deviceId", "4 hexadecimal digits"},
        BadEdit{"IButtonFilterReversed", R"({ "start": "00", "end": "FF" })",
                R"({ "start": "7F", "end": "10" })", "ibutton.filter.end",
                "greater than the start (7F)"},
        BadEdit{"IButtonFilterEqual", R"({ "start": "00", "end": "FF" })",
                R"({ "start": "FF", "end": "FF" })", "ibutton.filter.end", "greater"},
        BadEdit{"TextTooLong", R"("prefix": "")", R"("prefix": "0123456789ABCDEF")",
                "ibutton.prefix", "16 bytes long, at most 15"},
        // Six Chinese characters are 18 bytes.
        BadEdit{"ChineseTextTooLong", R"("suffix": "")",
                "\"suffix\": "
                "\"\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD\"",
                "ibutton.suffix", "18 bytes"},
        BadEdit{"TextOddHex", R"("withdraw": "")", R"("withdraw": { "hex": "C4E" })",
                "ibutton.withdraw.hex", "pairs"},
        BadEdit{"TextHexExtraField", R"("withdraw": "")",
                R"("withdraw": { "hex": "C4", "utf8": false })", "ibutton.withdraw.utf8",
                "unknown field"},
        BadEdit{"NotJson", R"("speed": 0,)", R"("speed": 0,,)", "", "line 14"},
        BadEdit{"NotUtf8", R"("prefix": "")", "\"prefix\": \"\xC4\xE3\"", "", "UTF-8"},
        BadEdit{"NotAnObject", R"({ "way": "none" })", R"("none")", "msr.filter", "object"}};
    for (const BadEdit& c : cases) {
        SCOPED_TRACE(c.name);
        const ProfileLoad load = ParseProfile(Edited(c.from, c.to));
        EXPECT_FALSE(load.profile);
        EXPECT_EQ(load.error.field, c.field) << load.error.Text();
        EXPECT_THAT(load.error.message, HasSubstr(c.inMessage));
    }
}

// A lone list, number or null is good JSON but has no fields, so the error has a message and an
// empty field.
TEST(ProfileParse, DocumentThatIsNoObjectIsRefusedAsAWhole) {
    for (const char* document : {"", "[]", "1", "null"}) {
        const ProfileLoad load = ParseProfile(document);
        EXPECT_FALSE(load.profile) << document;
        EXPECT_EQ(load.error.field, "") << document;
        EXPECT_FALSE(load.error.message.empty()) << document;
    }
}

// --- comparison ------------------------------------------------------------------------------

TEST(ProfileCompare, NamesEachDifferingFieldOnce) {
    const Profile expected = ProfileOf(kMsrFactory, kIButtonFactory);
    Bytes msr = kMsrFactory;
    // Two fields share this byte, so its one change has to give two differences, the first and
    // second below.
    msr[0] = 0x11;   // interface and read mode
    msr[21] = 0x78;  // frequency
    Bytes ibutton = kIButtonFactory;
    ibutton[3] = 0x01;  // reserved: not compared
    // The length and the two bytes belong to one field and must give one difference between them,
    // told at the first changed offset, 6, with the whole text "AB" as its value.
    ibutton[6] = 0x02;  // withdraw length
    ibutton[7] = 0x41;  // and two of its bytes
    ibutton[8] = 0x42;
    const std::vector<BlockDifference> differences =
        CompareBlocks(expected, ProfileOf(msr, ibutton));
    ASSERT_EQ(differences.size(), 4U);
    EXPECT_EQ(differences[0].field, "msr.interface");
    EXPECT_EQ(differences[1].field, "msr.readMode");
    EXPECT_EQ(differences[2].field, "msr.beep.frequency");
    EXPECT_TRUE(differences[2].msrBlock);
    EXPECT_EQ(differences[2].offset, 21U);
    // The bytes stay raw while the values are in the document's terms: 0x64 is 100 and 0x78 is
    // 120.
    EXPECT_EQ(differences[2].expected, 0x64);
    EXPECT_EQ(differences[2].actual, 0x78);
    EXPECT_EQ(differences[2].expectedValue, "100");
    EXPECT_EQ(differences[2].actualValue, "120");
    EXPECT_EQ(differences[0].expectedValue, "\"keyboard\"");
    EXPECT_EQ(differences[0].actualValue, "\"hid-custom\"");
    EXPECT_EQ(differences[1].expectedValue, "\"auto\"");
    EXPECT_EQ(differences[1].actualValue, "\"command\"");
    EXPECT_EQ(differences[3].field, "ibutton.withdraw");
    EXPECT_FALSE(differences[3].msrBlock);
    EXPECT_EQ(differences[3].offset, 6U);
    EXPECT_EQ(differences[3].expectedValue, "\"\"");
    EXPECT_EQ(differences[3].actualValue, "\"AB\"");

    // Bits no field carries are told as bytes, in the document's form for bytes without a name.
    msr = kMsrFactory;
    // 0x20 leaves the interface name as it was, so names would show the same value on both sides;
    // the bytes 00 and 20 make the difference visible.
    msr[0] = 0x20;
    const std::vector<BlockDifference> reserved =
        CompareBlocks(expected, ProfileOf(msr, kIButtonFactory));
    ASSERT_EQ(reserved.size(), 1U);
    EXPECT_EQ(reserved[0].field, "msr.interface");
    EXPECT_EQ(reserved[0].expectedValue, R"({"hex":"00"})");
    EXPECT_EQ(reserved[0].actualValue, R"({"hex":"20"})");
    // Sets several bits in one go, among them 0x04, which no interface uses, and 0x20 from above.
    // However the byte is split into fields, no value may come out beginning with "0x", a form the
    // document does not have.
    msr[0] = 0xF4;
    const std::vector<BlockDifference> named =
        CompareBlocks(expected, ProfileOf(msr, kIButtonFactory));
    for (const BlockDifference& d : named) {
        EXPECT_EQ(d.actualValue.rfind("0x", 0), std::string::npos)
            << d.field << ": " << d.actualValue;
        EXPECT_EQ(d.expectedValue.rfind("0x", 0), std::string::npos)
            << d.field << ": " << d.expectedValue;
    }

    EXPECT_TRUE(CompareBlocks(expected, expected).empty());
}

// --- files ---------------------------------------------------------------------------------------

TEST(ProfileFile, WrittenFileLoadsBack) {
    test::TempDir dir;
    const std::string path = dir.Path() + "/reader.json";
    const Profile profile = ProfileOf(kMsrFactory, kIButtonFactory);
    ProfileError error;
    ASSERT_TRUE(WriteProfileFile(path, profile, &error)) << error.Text();
    std::ifstream file(path, std::ios::binary);
    // The extra brackets around the first iterator keep the compiler from reading the line as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(text, kFactoryDocument);
    const ProfileLoad load = ReadProfileFile(path);
    ASSERT_TRUE(load.profile) << load.error.Text();
    EXPECT_EQ(*load.profile, profile);
}

TEST(ProfileFile, FileErrorsSayWhat) {
    test::TempDir dir;
    const std::string missing = dir.Path() + "/missing.json";
    ProfileLoad load = ReadProfileFile(missing);
    EXPECT_FALSE(load.profile);
    EXPECT_EQ(load.error.field, "");
    EXPECT_THAT(load.error.message, HasSubstr("cannot be opened"));

    // The same error object is passed to both refusals below, so the second has to put its own
    // field in.
    ProfileError error;
    EXPECT_FALSE(WriteProfileFile(dir.Path() + "/no/such/dir/p.json",
                                  ProfileOf(kMsrFactory, kIButtonFactory), &error));
    EXPECT_EQ(error.field, "");
    EXPECT_THAT(error.message, HasSubstr("cannot be created"));

    // A block the profile cannot carry leaves no file behind.
    const std::string refused = dir.Path() + "/refused.json";
    Bytes msr = kMsrFactory;
    // 50 is below the least frequency of 100. The path is in a directory that exists, unlike the
    // one before, so the refusal comes from the block.
    msr[21] = 50;
    EXPECT_FALSE(WriteProfileFile(refused, ProfileOf(msr, kIButtonFactory), &error));
    EXPECT_EQ(error.field, "msr.beep.frequency");
    EXPECT_FALSE(std::filesystem::exists(refused));

    // Anything far longer than a profile is refused without being read to its end.
    const std::string huge = dir.Path() + "/huge.json";
    // One byte over the limit. The spaces are no JSON either, so the check of the message shows
    // that length was what stopped it. The unnamed stream closes with the statement, and the file
    // is complete when it is read.
    std::ofstream(huge) << std::string(kProfileFileMaxBytes + 1, ' ');
    load = ReadProfileFile(huge);
    EXPECT_FALSE(load.profile);
    EXPECT_THAT(load.error.message, HasSubstr("longer than any profile"));
}

// --- UTF-8 decides how a text is written
// -----------------------------------------------------------

TEST(JsonText, OnlyWellFormedUtf8IsWrittenAsAString) {
    struct Case {
        Bytes bytes;
        bool utf8;
    };
    // The refused ones fail for different reasons. E4 BD lacks its third byte; C0 80 spells zero
    // in two bytes where one is enough; ED A0 80 would be U+D800, half of a surrogate pair; F4 90
    // 80 80 would be U+110000; in C4 E3 the second byte does not continue the first; 80 alone
    // continues nothing. A zero byte inside a text is no obstacle.
    const std::vector<Case> cases = {
        {{}, true},
        {{0x41, 0x00, 0x7F}, true},
        {{0xE4, 0xBD, 0xA0}, true},         // 你
        {{0xF0, 0x9F, 0x98, 0x80}, true},   // a four-byte character
        {{0xE4, 0xBD}, false},              // cut short
        {{0xC0, 0x80}, false},              // overlong zero
        {{0xE0, 0x80, 0x80}, false},        // overlong
        {{0xED, 0xA0, 0x80}, false},        // a surrogate
        {{0xF4, 0x90, 0x80, 0x80}, false},  // above U+10FFFF
        {{0xC4, 0xE3, 0xBA, 0xC3}, false},  // GBK
        {{0x80}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << HexDigits(c.bytes);
        // The written form must follow the same decision: a string for good UTF-8, otherwise the
        // object with "hex", as in the round trip of C4E3BAC3.
        EXPECT_EQ(BytesToJsonText(c.bytes).is_string(), c.utf8) << HexDigits(c.bytes);
    }
}

}  // namespace
}  // namespace tarsel
