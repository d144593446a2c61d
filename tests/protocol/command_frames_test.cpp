/*
 * Checks the bytes that the MSR and iButton commands send to a virtual reader and how they treat
 * its replies. The table kFrameCases pairs calls with the frames expected; one test runs it with
 * the fixture's handle and another with an empty one. Other tests queue hand-made replies to probe
 * short, long and oversized answers, or check that bad arguments are stopped before anything is
 * written. Frames and replies start with a zero byte, a length and a command byte, and a reply has
 * a status byte before its payload.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "protocol/ibutton_commands.h"
#include "protocol/msr_commands.h"
#include "protocol/reader_fixture.h"

namespace tarsel {
namespace {

using test::Bytes;
using test::Concat;
using test::Zeros;
using ::testing::Each;
using ::testing::ElementsAre;

using Call = std::function<Result(const DeviceHandle&)>;

const std::uint8_t kOut[] = {'O', 'U', 'T'};
// Exactly as long as the longest text the commands accept, so a call that passes 16 with it must
// be refused before the text is read.
const std::uint8_t kFifteen[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                                 'I', 'J', 'K', 'L', 'M', 'N', 'O'};
const std::uint8_t kHash[] = {0x23};
// 0xA5 is '%' and 0xBF is '?', each with 0x80 added, the form CMD_SET_FILTER gives a limit that is
// on in mode 2. CMD_APPLY_ALL sends these bytes unchanged, even with filter mode 0.
const std::array<std::uint8_t, 6> kFilterBytes = {0xA5, 0x00, 0x00, 0x00, 0x00, 0xBF};

// An MSR block field by field, in block order.
MsrParamBlock MsrBlock(std::uint8_t interfaceByte, std::uint8_t trackMask, std::uint8_t endChar,
                       std::uint8_t beepFlags, std::uint8_t speedIndex, std::uint8_t decodeMask,
                       std::uint8_t filterMode, std::uint16_t deviceId,
                       std::uint8_t beepFrequency) {
    MsrParamBlock block;
    block.interfaceByte = interfaceByte;
    block.t1StartSentinel = '%';
    block.t1EndSentinel = '?';
    block.t2StartSentinel = ';';
    block.t2EndSentinel = '?';
    block.t3StartSentinel = '+';
    block.t3EndSentinel = '?';
    block.trackMask = trackMask;
    block.endChar = endChar;
    block.beepFlags = beepFlags;
    block.speedIndex = speedIndex;
    block.decodeMask = decodeMask;
    block.filterMode = filterMode;
    block.filterBytes = kFilterBytes;
    block.deviceId = deviceId;
    block.beepFrequency = beepFrequency;
    return block;
}

// An iButton block; the texts are copied in, their lengths given apart (as a block holds them).
IButtonParamBlock IButtonBlock(std::uint8_t mode, std::uint8_t enable, std::uint8_t endChar,
                               std::uint8_t start, std::uint8_t end, std::uint8_t withdrawLength,
                               std::string_view withdraw, std::uint8_t prefixLength,
                               std::string_view prefix, std::uint8_t suffixLength,
                               std::string_view suffix) {
    // The reserved byte is not set here and goes out as 0 in the expected frames. Lengths and
    // texts are not compared, so a test can pass a length of 16 with an empty text. std::copy does
    // not check the room left, so the texts must fit the block's arrays.
    IButtonParamBlock block;
    block.ibtnModeByte = mode;
    block.ibtnEnableByte = enable;
    block.endChar = endChar;
    block.filterStart = start;
    block.filterEnd = end;
    block.withdrawLength = withdrawLength;
    std::copy(withdraw.begin(), withdraw.end(), block.withdrawText.begin());
    block.prefixLength = prefixLength;
    std::copy(prefix.begin(), prefix.end(), block.prefixText.begin());
    block.suffixLength = suffixLength;
    std::copy(suffix.begin(), suffix.end(), block.suffixText.begin());
    return block;
}

// One row of the table. The call takes the handle as an argument so that the same row can run with
// an open reader or with none. In the first row 1, 8 and 16 add up to 0x19, and the length 0x02
// counts the command byte 0x31 and that byte. Interface numbers 5 and -1 are not refused but go
// out as 0.
struct FrameCase {
    const char* name;
    Call call;
    Bytes frame;
};

// Every command with the frame it must send; the virtual reader accepts them all.
const FrameCase kFrameCases[] = {
    {"interface 1,1,1",
     [](auto& h) { return CMD_SET_INTERFACE(h, 1, 1, 1); },
     {0x00, 0x02, 0x31, 0x19}},
    {"interface 5,0,0",
     [](auto& h) { return CMD_SET_INTERFACE(h, 5, 0, 0); },
     {0x00, 0x02, 0x31, 0x00}},
    {"interface 3,1,0",
     [](auto& h) { return CMD_SET_INTERFACE(h, 3, 1, 0); },
     {0x00, 0x02, 0x31, 0x0B}},
    {"interface -1,2,1",
     [](auto& h) { return CMD_SET_INTERFACE(h, -1, 2, 1); },
     {0x00, 0x02, 0x31, 0x10}},
    {"track output",
     [](auto& h) {
         // The three flags become bits 0, 1 and 2, so true, false, true gives 0x05. The sentinels
         // go before that mask and the end character after it.
         return CMD_SET_TRACK_OUTPUT(h, '%', '?', ';', '?', '+', '?', true, false, true, 0x58);
     },
     {0x00, 0x09, 0x32, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x05, 0x58}},
    {"beep both 100",
     [](auto& h) { return CMD_SET_BEEP(h, true, true, 100); },
     {0x00, 0x03, 0x34, 0x03, 0x64}},
    {"beep bad 255",
     [](auto& h) { return CMD_SET_BEEP(h, false, true, 255); },
     {0x00, 0x03, 0x34, 0x02, 0xFF}},
    {"speed", [](auto& h) { return CMD_SET_SPEED(h, 7); }, {0x00, 0x02, 0x36, 0x07}},
    {"filter char range t1 start A",
     [](auto& h) {
         // In mode 2 a limit that is on goes out with 0x80 added, so 0x41 becomes 0xC1. The next
         // row passes the same values in mode 3, where 0x41 stays plain.
         return CMD_SET_FILTER(h, 2, true, 0x41, false, 0, false, 0, false, 0, false, 0, false, 0);
     },
     {0x00, 0x08, 0x37, 0x02, 0xC1, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"filter position range t1 start 0x41",
     [](auto& h) {
         return CMD_SET_FILTER(h, 3, true, 0x41, false, 0, false, 0, false, 0, false, 0, false, 0);
     },
     {0x00, 0x08, 0x37, 0x03, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"filter char range, a value whose limit is off goes out plain",
     [](auto& h) {
         // Each flag acts on its own value only: '%' is on, so 0x25 becomes 0xA5, while the first
         // '?' is off and stays 0x3F. ';' becomes 0xBB and the last '?' 0xBF.
         return CMD_SET_FILTER(h, 2, true, '%', false, '?', true, ';', false, 0, false, 0, true,
                               '?');
     },
     {0x00, 0x08, 0x37, 0x02, 0xA5, 0x3F, 0xBB, 0x00, 0x00, 0xBF}},
    {"filter none ignores the limit flags",
     [](auto& h) {
         return CMD_SET_FILTER(h, 0, true, 1, true, 2, true, 3, true, 4, true, 5, true, 6);
     },
     {0x00, 0x08, 0x37, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
    {"decode ISO CADMV JIS2",
     [](auto& h) { return CMD_SET_DECODE(h, true, false, true, false, true); },
     {0x00, 0x02, 0x38, 0x15}},
    {"decode AAMVA RAW",
     [](auto& h) { return CMD_SET_DECODE(h, false, true, false, true, false); },
     {0x00, 0x02, 0x38, 0x0A}},
    {"decode empty",
     [](auto& h) { return CMD_SET_DECODE(h, false, false, false, false, false); },
     {0x00, 0x02, 0x38, 0x00}},
    {"device id",
     [](auto& h) { return CMD_SET_DEVICE_ID(h, 0x1A2B); },
     {0x00, 0x03, 0x39, 0x1A, 0x2B}},
    {"device id low 16 bits",
     [](auto& h) { return CMD_SET_DEVICE_ID(h, 0x12345); },
     {0x00, 0x03, 0x39, 0x23, 0x45}},
    {"cancel read", [](auto& h) { return CMD_CANCEL_READ(h); }, {0x00, 0x02, 0x3A, 0x00}},
    {"clear cache", [](auto& h) { return CMD_CLEAR_CACHE(h); }, {0x00, 0x02, 0x3E, 0x00}},
    {"restore defaults", [](auto& h) { return CMD_RESTORE_DEFAULTS(h); }, {0x00, 0x02, 0x3F, 0x00}},
    {"apply all",
     [](auto& h) {
         // The block goes out in field order, with the device id high byte first. The length byte
         // here is 0x16, or 22, the size of the block alone; the iButton apply-all length 0x37, or
         // 55, counts its command byte and 54 block bytes.
         return CMD_APPLY_ALL(h, MsrBlock(0x19, 0x07, 0x58, 0x03, 0x05, 0x1F, 0x02, 0x1A2B, 0x64));
     },
     {0x00, 0x16, 0x3D, 0x19, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x58, 0x03,
      0x05, 0x1F, 0x02, 0xA5, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x1A, 0x2B, 0x64}},
    {"ibutton mode", [](auto& h) { return CMD_IBTN_SET_MODE(h, 0x03); }, {0x00, 0x02, 0x51, 0x03}},
    {"ibutton end char",
     [](auto& h) { return CMD_IBTN_SET_END_CHAR(h, 0x2B); },
     {0x00, 0x02, 0x53, 0x2B}},
    {"ibutton enable",
     [](auto& h) { return CMD_IBTN_SET_ENABLE(h, 0x05); },
     {0x00, 0x02, 0x54, 0x05}},
    {"ibutton filter",
     [](auto& h) { return CMD_IBTN_SET_FILTER(h, 0x10, 0xEF); },
     {0x00, 0x03, 0x57, 0x10, 0xEF}},
    {"ibutton restore defaults",
     [](auto& h) { return CMD_IBTN_RESTORE_DEFAULTS(h); },
     {0x00, 0x01, 0x5F}},
    {"withdraw OUT", [](auto& h) { return CMD_IBTN_SET_WITHDRAW(h, kOut, 3); },
     Concat({{0x00, 0x11, 0x58, 0x03, 0x4F, 0x55, 0x54}, Zeros(12)})},
    {"withdraw empty", [](auto& h) { return CMD_IBTN_SET_WITHDRAW(h, kOut, 0); },
     Concat({{0x00, 0x11, 0x58, 0x00}, Zeros(15)})},
    {"withdraw fifteen bytes",
     [](auto& h) { return CMD_IBTN_SET_WITHDRAW(h, kFifteen, 15); },
     {0x00, 0x11, 0x58, 0x0F, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B,
      0x4C, 0x4D, 0x4E, 0x4F}},
    {"affix empty prefix, suffix #",
     [](auto& h) { return CMD_IBTN_SET_AFFIX(h, kOut, 0, kHash, 1); },
     Concat({{0x00, 0x21, 0x52, 0x00}, Zeros(15), {0x01, 0x23}, Zeros(14)})},
    {"ibutton apply all",
     [](auto& h) {
         // Both length bytes come before both texts: 0x02 and 0x01, then the prefix filled up to
         // 15 bytes, then the suffix. The zero after 0x58 is the reserved byte.
         return CMD_IBTN_APPLY_ALL(
             h, IButtonBlock(0x03, 0x07, 0x58, 0x00, 0xFF, 3, "OUT", 2, "<<", 1, ">"));
     },
     Concat({{0x00, 0x37, 0x5D, 0x03, 0x07, 0x58, 0x00, 0x00, 0xFF, 0x03, 0x4F, 0x55, 0x54},
             Zeros(12),
             {0x02, 0x01, 0x3C, 0x3C},
             Zeros(13),
             {0x3E},
             Zeros(14)})},
    {"ibutton apply all, text bytes past a length go out as 0",
     [](auto& h) {
         // The lengths decide what is sent, not the text held in the block: "OUT" with length 1
         // sends only 0x4F, and "<<" with length 0 sends fifteen zeros.
         return CMD_IBTN_APPLY_ALL(
             h, IButtonBlock(0x00, 0x07, 0x58, 0x00, 0xFF, 1, "OUT", 0, "<<", 1, ">>"));
     },
     Concat({{0x00, 0x37, 0x5D, 0x00, 0x07, 0x58, 0x00, 0x00, 0xFF, 0x01, 0x4F},
             Zeros(14),
             {0x00, 0x01},
             Zeros(15),
             {0x3E},
             Zeros(14)})},
    {"read params",
     [](auto& h) {
         std::array<std::uint8_t, 40> block{};
         int length = 0;
         return CMD_READ_PARAMS(h, block, &length);
     },
     {0x00, 0x01, 0x40}},
    {"ibutton read params",
     [](auto& h) {
         // Holds the nine single-byte outputs. The withdraw text follows its own length, but both
         // affix lengths, b[7] and b[8], come before the prefix and suffix texts.
         std::uint8_t b[9]{};
         IButtonTextBuffer texts[3]{};
         return CMD_IBTN_READ_PARAMS(h, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &texts[0],
                                     &b[7], &b[8], &texts[1], &texts[2]);
     },
     {0x00, 0x01, 0x60}},
};

TEST(ParamBlocks, FieldsSitAtTheirOffsets) {
    // The 22 bytes stand in block order. The device id at offsets 19 and 20 is read high byte
    // first, giving 0x1A2B, and ToBytes must return the same bytes.
    const Bytes msrBytes = {0x19, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x05, 0x58, 0x03, 0x07,
                            0x1F, 0x02, 0xA5, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x1A, 0x2B, 0x64};
    const MsrParamBlock msr = MsrParamBlock::FromBytes(msrBytes);
    EXPECT_EQ(msr.interfaceByte, 0x19);
    EXPECT_EQ(msr.t1StartSentinel, '%');
    EXPECT_EQ(msr.t3EndSentinel, '?');
    EXPECT_EQ(msr.trackMask, 0x05);
    EXPECT_EQ(msr.endChar, 0x58);
    EXPECT_EQ(msr.beepFlags, 0x03);
    EXPECT_EQ(msr.speedIndex, 0x07);
    EXPECT_EQ(msr.decodeMask, 0x1F);
    EXPECT_EQ(msr.filterMode, 0x02);
    EXPECT_THAT(msr.filterBytes, ElementsAre(0xA5, 0x00, 0x00, 0x00, 0x00, 0xBF));
    EXPECT_EQ(msr.deviceId, 0x1A2B);
    EXPECT_EQ(msr.beepFrequency, 0x64);
    EXPECT_THAT(msr.ToBytes(), ::testing::ElementsAreArray(msrBytes));
    // Input that ends early is accepted: the two bytes given fill the first two fields and the
    // fields after them read as 0.
    const MsrParamBlock shortBlock = MsrParamBlock::FromBytes(Bytes{0x01, 0x25});
    EXPECT_EQ(shortBlock.t1StartSentinel, '%');
    EXPECT_EQ(shortBlock.t1EndSentinel, 0);
    EXPECT_EQ(shortBlock.beepFrequency, 0);

    // The 54 bytes are seven single ones, 15 of withdraw text, two affix lengths and 15 for each
    // affix text. That puts prefixText at offset 24 and suffixText at 39.
    const Bytes ibtnBytes = Concat({{0x03, 0x07, 0x58, 0x09, 0x10, 0xEF, 0x03, 'B', 'Y', 'E'},
                                    Zeros(12),
                                    {0x01, 0x02, '<'},
                                    Zeros(14),
                                    {'>', '#'},
                                    Zeros(13)});
    const IButtonParamBlock ibtn = IButtonParamBlock::FromBytes(ibtnBytes);
    EXPECT_EQ(ibtn.ibtnModeByte, 0x03);
    EXPECT_EQ(ibtn.ibtnEnableByte, 0x07);
    EXPECT_EQ(ibtn.endChar, 0x58);
    EXPECT_EQ(ibtn.reserved, 0x09);
    EXPECT_EQ(ibtn.filterStart, 0x10);
    EXPECT_EQ(ibtn.filterEnd, 0xEF);
    EXPECT_EQ(ibtn.withdrawLength, 3);
    EXPECT_EQ(ibtn.withdrawText[2], 'E');
    EXPECT_EQ(ibtn.prefixLength, 1);
    EXPECT_EQ(ibtn.suffixLength, 2);
    EXPECT_EQ(ibtn.prefixText[0], '<');
    EXPECT_EQ(ibtn.suffixText[1], '#');
    EXPECT_THAT(ibtn.ToBytes(), ::testing::ElementsAreArray(ibtnBytes));
}

class CommandFrameTest : public test::VirtualReaderTest {};

TEST_F(CommandFrameTest, EveryCommandSendsItsFrame) {
    for (const FrameCase& c : kFrameCases) {
        SCOPED_TRACE(c.name);
        // The rows share one reader, so earlier reports are dropped to let ExpectSent judge this
        // row's frame alone.
        reader->ClearWrittenReports();
        EXPECT_EQ(c.call(handle), RESULT_OK);
        ExpectSent(c.frame);
        // A report left in the queue could be read as the start of the next row's reply.
        EXPECT_EQ(reader->PendingInputReports(), 0u) << "the whole reply was taken";
    }
}

TEST_F(CommandFrameTest, ApplyAllFramesInOneLongReport) {
    // The frame is 25 bytes long, so one report of 65 bytes holds it whole.
    Open(65);
    ASSERT_EQ(
        CMD_APPLY_ALL(handle, MsrBlock(0x01, 0x07, 0x58, 0x03, 0x00, 0x1F, 0x00, 0xFFFF, 0xC8)),
        RESULT_OK);
    ExpectSent({0x00, 0x16, 0x3D, 0x01, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x58, 0x03,
                0x00, 0x1F, 0x00, 0xA5, 0x00, 0x00, 0x00, 0x00, 0xBF, 0xFF, 0xFF, 0xC8},
               65);
}

TEST_F(CommandFrameTest, OutOfRangeArgumentsAndMissingTextsSendNothing) {
    // Each row breaks one rule. Beep frequency 99 lies just under the 100 that the table sends
    // with success. A null text is refused even with length 0, whereas a valid pointer with length
    // 0 means an empty text. Text lengths end at 15, so 16 is the first one refused.
    const struct {
        const char* name;
        Call call;
    } cases[] = {
        {"command read mode 2", [](auto& h) { return CMD_SET_INTERFACE(h, 0, 0, 2); }},
        {"beep frequency 99", [](auto& h) { return CMD_SET_BEEP(h, true, false, 99); }},
        {"withdraw length 16", [](auto& h) { return CMD_IBTN_SET_WITHDRAW(h, kFifteen, 16); }},
        {"withdraw text absent", [](auto& h) { return CMD_IBTN_SET_WITHDRAW(h, nullptr, 0); }},
        {"prefix absent", [](auto& h) { return CMD_IBTN_SET_AFFIX(h, nullptr, 0, kHash, 1); }},
        {"suffix absent", [](auto& h) { return CMD_IBTN_SET_AFFIX(h, kHash, 1, nullptr, 0); }},
        {"prefix length 16", [](auto& h) { return CMD_IBTN_SET_AFFIX(h, kFifteen, 16, kHash, 1); }},
        {"suffix length 16", [](auto& h) { return CMD_IBTN_SET_AFFIX(h, kHash, 1, kFifteen, 16); }},
        {"apply all withdraw length 16",
         [](auto& h) {
             return CMD_IBTN_APPLY_ALL(h, IButtonBlock(0, 0, 0, 0, 0, 16, "", 0, "", 0, ""));
         }},
        {"apply all prefix length 16",
         [](auto& h) {
             return CMD_IBTN_APPLY_ALL(h, IButtonBlock(0, 0, 0, 0, 0, 0, "", 16, "", 0, ""));
         }},
        {"apply all suffix length 16",
         [](auto& h) {
             return CMD_IBTN_APPLY_ALL(h, IButtonBlock(0, 0, 0, 0, 0, 0, "", 0, "", 16, ""));
         }},
        {"read params length absent",
         [](auto& h) {
             std::array<std::uint8_t, 40> block{};
             return CMD_READ_PARAMS(h, block, nullptr);
         }},
        {"read params block absent",
         [](auto& h) {
             int length = 0;
             return CMD_READ_PARAMS(h, {}, &length);
         }},
        {"ibutton read params text absent",
         [](auto& h) {
             std::uint8_t b[9]{};
             IButtonTextBuffer texts[2]{};
             return CMD_IBTN_READ_PARAMS(h, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6],
                                         &texts[0], &b[7], &b[8], &texts[1], nullptr);
         }},
        {"ibutton read params byte absent",
         [](auto& h) {
             std::uint8_t b[9]{};
             IButtonTextBuffer texts[3]{};
             return CMD_IBTN_READ_PARAMS(h, &b[0], nullptr, &b[2], &b[3], &b[4], &b[5], &b[6],
                                         &texts[0], &b[7], &b[8], &texts[1], &texts[2]);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(handle), RESULT_INVALID);
    }
    // Checked once after the loop, since a report written by any row would make it fail.
    EXPECT_TRUE(reader->WrittenReports().empty());
}

TEST_F(CommandFrameTest, NoReaderGivesInvalidForEveryCommand) {
    // A default-constructed handle means no reader. The same rows succeed with an open one, so
    // only the handle can cause the refusal.
    const DeviceHandle none;
    for (const FrameCase& c : kFrameCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(none), RESULT_INVALID);
    }
    EXPECT_EQ(CMD_READ_CARD(none), RESULT_INVALID);
}

TEST_F(CommandFrameTest, RefusedCommandsFailAndLeaveOutputsAlone) {
    // Replies now carry 'N' where accepted ones carry 0x59, which is 'Y'. The result is
    // RESULT_FAILED and not RESULT_INVALID, because the arguments were fine and the reader said
    // no.
    reader->SetReplyStatus('N');
    EXPECT_EQ(CMD_SET_SPEED(handle, 1), RESULT_FAILED);
    EXPECT_EQ(CMD_IBTN_SET_MODE(handle, 1), RESULT_FAILED);

    std::array<std::uint8_t, 40> block;
    // 0xEE and -7 are marks that would be lost if a command stored anything, even zeros, despite
    // the refusal.
    block.fill(0xEE);
    int length = -7;
    EXPECT_EQ(CMD_READ_PARAMS(handle, block, &length), RESULT_FAILED);
    EXPECT_THAT(block, Each(0xEE));
    EXPECT_EQ(length, -7);

    std::uint8_t mode = 0xEE;
    std::uint8_t b[8];
    std::fill(std::begin(b), std::end(b), 0xEE);
    IButtonTextBuffer texts[3];
    for (auto& t : texts) t.fill(0xEE);
    EXPECT_EQ(CMD_IBTN_READ_PARAMS(handle, &mode, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5],
                                   &texts[0], &b[6], &b[7], &texts[1], &texts[2]),
              RESULT_FAILED);
    EXPECT_EQ(mode, 0xEE);
    EXPECT_THAT(b, Each(0xEE));
    for (const auto& t : texts) EXPECT_THAT(t, Each(0xEE));
}

// The reply buffers hold 30 bytes (MSR), 50 (iButton) and 150 (iButton read-back); a reply that
// announces more is refused, one that just fits is taken.
TEST_F(CommandFrameTest, RepliesMustFitTheCommandsReplyBuffer) {
    const struct {
        const char* name;
        Call call;
        // The largest length byte that is accepted. A reply is two bytes longer than its length
        // byte says, so 28, 48 and 148 exactly fill buffers of 30, 50 and 150 bytes.
        std::uint8_t fittingLength;
    } cases[] = {
        {"msr", [](auto& h) { return CMD_SET_SPEED(h, 1); }, 28},
        {"ibutton", [](auto& h) { return CMD_IBTN_SET_MODE(h, 1); }, 48},
        {"ibutton read params",
         [](auto& h) {
             std::uint8_t b[9]{};
             IButtonTextBuffer texts[3]{};
             return CMD_IBTN_READ_PARAMS(h, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6],
                                         &texts[0], &b[7], &b[8], &texts[1], &texts[2]);
         },
         148},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For length 28 this makes 4 + 26 = 30 bytes. The command byte is 0 for all three commands
        // and the reply must still be accepted, so the result does not depend on that byte
        // matching.
        Bytes reply = Concat({{0x00, c.fittingLength, 0x00, 0x59}, Zeros(c.fittingLength - 2u)});
        reader->QueueRawReply(reply);
        EXPECT_EQ(c.call(handle), RESULT_OK);
        // Length byte and content grow together by one, so the reply stays consistent and only its
        // size can cause the refusal.
        reply[1] = static_cast<std::uint8_t>(c.fittingLength + 1);
        reply.push_back(0);
        reader->QueueRawReply(reply);
        EXPECT_EQ(c.call(handle), RESULT_FAILED);
        // The refused reply's remaining reports are not part of the next exchange.
        while (reader->PendingInputReports() > 0) {
            Bytes ignored;
            reader->WaitInputReport(ignored, std::chrono::milliseconds(0), nullptr, {});
        }
    }
}

TEST_F(CommandFrameTest, ReadParamsDeliversAShortPayloadAsItCame) {
    // Length 5 counts the command byte, the status and three payload bytes; only those last three
    // reach the caller.
    reader->QueueRawReply({0x00, 0x05, 0x40, 0x59, 0x19, 0x25, 0x3F});
    std::array<std::uint8_t, 40> block{};
    int length = 0;
    ASSERT_EQ(CMD_READ_PARAMS(handle, block, &length), RESULT_OK);
    EXPECT_EQ(length, 3);
    EXPECT_THAT(std::span(block).first(3), ElementsAre(0x19, 0x25, 0x3F));
    EXPECT_THAT(std::span(block).subspan(3), Each(0));
}

TEST_F(CommandFrameTest, ReadParamsCutsAPayloadLongerThanTheBlockBuffer) {
    // Length 8 leaves six payload bytes for a block of five. The sixth is dropped, length gives
    // the five stored, and the call still succeeds, so a length equal to the block's size can mean
    // a cut payload.
    reader->QueueRawReply({0x00, 0x08, 0x40, 0x59, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
    std::array<std::uint8_t, 5> block{};
    int length = 0;
    ASSERT_EQ(CMD_READ_PARAMS(handle, block, &length), RESULT_OK);
    EXPECT_EQ(length, 5);
    EXPECT_THAT(block, ElementsAre(0x01, 0x02, 0x03, 0x04, 0x05));
}

TEST_F(CommandFrameTest, IButtonReadParamsWithSevenPayloadBytes) {
    // Length 9 leaves seven payload bytes, enough for the fields from mode to the withdraw length.
    // The two later lengths must be set to 0, not left at 0xEE as after a refusal. The withdraw
    // length 5 is passed on as it came, although no text followed.
    reader->QueueRawReply({0x00, 0x09, 0x60, 0x59, 0x03, 0x07, 0x58, 0x44, 0x10, 0xEF, 0x05});
    std::uint8_t mode = 0xEE, enable = 0xEE, endChar = 0xEE, reserved = 0xEE, start = 0xEE,
                 end = 0xEE;
    std::uint8_t withdrawLength = 0xEE, prefixLength = 0xEE, suffixLength = 0xEE;
    IButtonTextBuffer withdraw, prefix, suffix;
    for (auto* t : {&withdraw, &prefix, &suffix}) t->fill(0xEE);
    ASSERT_EQ(CMD_IBTN_READ_PARAMS(handle, &mode, &enable, &endChar, &reserved, &start, &end,
                                   &withdrawLength, &withdraw, &prefixLength, &suffixLength,
                                   &prefix, &suffix),
              RESULT_OK);
    EXPECT_EQ(mode, 0x03);
    EXPECT_EQ(enable, 0x07);
    EXPECT_EQ(endChar, 0x58);
    EXPECT_EQ(reserved, 0x44);
    EXPECT_EQ(start, 0x10);
    EXPECT_EQ(end, 0xEF);
    EXPECT_EQ(withdrawLength, 0x05);
    EXPECT_EQ(prefixLength, 0);
    EXPECT_EQ(suffixLength, 0);
    // Fifteen bytes of each text are written; the sixteenth is the caller's.
    for (const auto* t : {&withdraw, &prefix, &suffix}) {
        EXPECT_THAT(std::span(*t).first(15), Each(0));
        EXPECT_EQ((*t)[15], 0xEE);
    }
}

TEST_F(CommandFrameTest, ReadCardWritesItsReportAndReadsNothing) {
    reader->SetSilent(true);  // nothing would answer anyway
    ASSERT_EQ(CMD_READ_CARD(handle), RESULT_OK);
    // The nine bytes are a leading zero, the frame 0x00, 0x01, 0x41, and zeros up to the report
    // length.
    EXPECT_THAT(reader->WrittenReports(),
                ElementsAre(ElementsAre(0x00, 0x00, 0x01, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00)));
    EXPECT_TRUE(std::filesystem::is_empty(logDir.Path())) << "read-card logs nothing";
}

TEST_F(CommandFrameTest, ReadCardWithAnOddReportLengthWritesNothing) {
    // With reports of 64 bytes the command writes nothing yet returns RESULT_OK, so that result
    // alone does not prove a write.
    reader->SetOutputReportLength(64);
    EXPECT_EQ(CMD_READ_CARD(handle), RESULT_OK);
    EXPECT_TRUE(reader->WrittenReports().empty());
    // The length goes back to 9 so that the unreadable capabilities are the only cause of the
    // failure.
    reader->SetOutputReportLength(9);
    reader->SetCapabilitiesReadable(false);
    EXPECT_EQ(CMD_READ_CARD(handle), RESULT_FAILED);
    EXPECT_TRUE(reader->WrittenReports().empty());
}

// The iButton settings commands wait 5000 ms per report, the MSR ones and the iButton prefix
// command 3000 ms: an answer after 3.5 s tells them apart.
TEST_F(CommandFrameTest, IButtonModeWaitsFiveSeconds) {
    reader->SetReplyDelay(std::chrono::milliseconds(3500));
    EXPECT_EQ(CMD_IBTN_SET_MODE(handle, 1), RESULT_OK);
}

TEST_F(CommandFrameTest, IButtonAffixWaitsThreeSeconds) {
    reader->SetReplyDelay(std::chrono::milliseconds(3500));
    // Running out of time gives RESULT_FAILED, the same result as a refusal by the reader.
    EXPECT_EQ(CMD_IBTN_SET_AFFIX(handle, kHash, 1, kHash, 1), RESULT_FAILED);
}

}  // namespace
}  // namespace tarsel
