/*
 * Sends commands through an open handle to a simulated reader, then checks what the reader holds
 * or queues by reading it back. A settings test runs set commands, reads the parameter block,
 * compares it with literal values and in two cases restores the defaults and reads again, so
 * encoding and decoding are tested together. Swipes and touches are made at the reader itself and
 * arrive as reports on the same handle. The interface mode has to be set before them, because it
 * decides whether and where the data goes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "protocol/data_reports.h"
#include "protocol/ibutton_commands.h"
#include "protocol/msr_commands.h"
#include "protocol/reader_fixture.h"

// The host's commands against the virtual reader: what one side writes, the other reads back.
namespace tarsel {
namespace {

using test::Bytes;
using ::testing::Each;
using ::testing::ElementsAre;

// Holds the out parameters of one CMD_IBTN_READ_PARAMS call. Zero initialisers make a value that
// was not written show up as 0 instead of leftover data.
struct IButtonReadBack {
    std::uint8_t mode = 0, enable = 0, endChar = 0, reserved = 0, start = 0, end = 0;
    std::uint8_t withdrawLength = 0, prefixLength = 0, suffixLength = 0;
    IButtonTextBuffer withdraw{}, prefix{}, suffix{};
};

class RoundTripTest : public test::VirtualReaderTest {
  protected:
    Bytes ReadMsrBlock() {
        std::array<std::uint8_t, 40> block{};
        int length = 0;
        // EXPECT, not ASSERT: the ASSERT macros of googletest need a function returning void.
        EXPECT_EQ(CMD_READ_PARAMS(handle, block, &length), RESULT_OK);
        // Cut to the reported length, so comparing the result checks the block's size as well as
        // its bytes. If length stays 0, the result is empty.
        return Bytes(block.begin(), block.begin() + length);
    }

    IButtonReadBack ReadIButton() {
        // Starts from a fresh struct on each call, so text from an earlier read cannot pass for
        // the current one.
        IButtonReadBack r;
        EXPECT_EQ(CMD_IBTN_READ_PARAMS(handle, &r.mode, &r.enable, &r.endChar, &r.reserved,
                                       &r.start, &r.end, &r.withdrawLength, &r.withdraw,
                                       &r.prefixLength, &r.suffixLength, &r.prefix, &r.suffix),
                  RESULT_OK);
        return r;
    }

    // Views the buffer as a C string: a zero byte must follow the text, and the buffer must
    // outlive the pointer.
    static const char* Text(const IButtonTextBuffer& text) {
        return reinterpret_cast<const char*>(text.data());
    }
};

// 22 bytes in block order: bytes 1 to 6 are the sentinels % ? ; ? + ?, byte 7 the track bits, byte
// 8 the end character, bytes 19 and 20 the device ID 0x1A2B, byte 21 the beep value 0x64 = 100.
const std::uint8_t kFactoryMsrBlock[] = {0x00, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07,
                                         0x58, 0x03, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64};

TEST_F(RoundTripTest, MsrSettingsAreReadBackAndRestored) {
    // Becomes 0x09 in byte 0: bit 0 from the first argument, bit 3 from the second.
    ASSERT_EQ(CMD_SET_INTERFACE(handle, 1, 1, 0), RESULT_OK);
    // The flags false, true, true read back as 0x06 in byte 7: bit 0 clear, bits 1 and 2 set.
    ASSERT_EQ(CMD_SET_TRACK_OUTPUT(handle, '!', '@', '#', '$', '^', '&', false, true, true, 0x2B),
              RESULT_OK);
    ASSERT_EQ(CMD_SET_BEEP(handle, true, false, 200), RESULT_OK);
    ASSERT_EQ(CMD_SET_SPEED(handle, 9), RESULT_OK);
    // Covers bytes 12 to 18: first the 3, then one byte per flag and value pair. The pairs with
    // true read back as 5 and 37 = 0x25, those with false as 0.
    ASSERT_EQ(CMD_SET_FILTER(handle, 3, true, 5, false, 0, false, 0, false, 0, false, 0, true, 37),
              RESULT_OK);
    // Two of the five flags give 0x03 in byte 11; the factory value 0x1F has all five set.
    ASSERT_EQ(CMD_SET_DECODE(handle, true, true, false, false, false), RESULT_OK);
    ASSERT_EQ(CMD_SET_DEVICE_ID(handle, 0xBEEF), RESULT_OK);
    EXPECT_THAT(ReadMsrBlock(),
                ElementsAre(0x09, 0x21, 0x40, 0x23, 0x24, 0x5E, 0x26, 0x06, 0x2B, 0x01, 0x09, 0x03,
                            0x03, 0x05, 0x00, 0x00, 0x00, 0x00, 0x25, 0xBE, 0xEF, 0xC8));

    // The block differs from the factory one by now, so a restore that did nothing would fail the
    // next check.
    ASSERT_EQ(CMD_RESTORE_DEFAULTS(handle), RESULT_OK);
    EXPECT_THAT(ReadMsrBlock(), ::testing::ElementsAreArray(kFactoryMsrBlock));
}

TEST_F(RoundTripTest, MsrApplyAllIsReadBackWholeAndTheNextCommandStillWorks) {
    // A 9-byte report carries 8 frame bytes after its ID, so these 22 bytes need at least three
    // reports. The read that follows is the next command: it would go wrong if part of this frame
    // were still waiting in the reader.
    const std::array<std::uint8_t, MsrParamBlock::kSize> sent = {
        0x19, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x00, 0x02, 0xFF,
        0x10, 0x02, 0xA5, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x01, 0x02, 0xFE};
    ASSERT_EQ(CMD_APPLY_ALL(handle, MsrParamBlock::FromBytes(sent)), RESULT_OK);
    EXPECT_THAT(ReadMsrBlock(),
                ElementsAre(0x19, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x00, 0x02, 0xFF, 0x10,
                            0x02, 0xA5, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x01, 0x02, 0xFE));
}

TEST_F(RoundTripTest, IButtonSettingsAreReadBackAndRestored) {
    const std::uint8_t withdraw[] = {'B', 'Y', 'E'};
    const std::uint8_t prefix[] = {'[', '['};
    const std::uint8_t suffix[] = {']'};
    ASSERT_EQ(CMD_IBTN_SET_MODE(handle, 0x03), RESULT_OK);
    ASSERT_EQ(CMD_IBTN_SET_ENABLE(handle, 0x05), RESULT_OK);
    ASSERT_EQ(CMD_IBTN_SET_END_CHAR(handle, 0x2B), RESULT_OK);
    ASSERT_EQ(CMD_IBTN_SET_FILTER(handle, 0x02, 0x0C), RESULT_OK);
    ASSERT_EQ(CMD_IBTN_SET_WITHDRAW(handle, withdraw, 3), RESULT_OK);
    ASSERT_EQ(CMD_IBTN_SET_AFFIX(handle, prefix, 2, suffix, 1), RESULT_OK);
    IButtonReadBack r = ReadIButton();
    EXPECT_EQ(r.mode, 0x03);
    EXPECT_EQ(r.enable, 0x05);
    EXPECT_EQ(r.endChar, 0x2B);
    EXPECT_EQ(r.start, 0x02);
    EXPECT_EQ(r.end, 0x0C);
    EXPECT_EQ(r.withdrawLength, 3);
    EXPECT_STREQ(Text(r.withdraw), "BYE");
    EXPECT_EQ(r.prefixLength, 2);
    EXPECT_STREQ(Text(r.prefix), "[[");
    EXPECT_EQ(r.suffixLength, 1);
    EXPECT_STREQ(Text(r.suffix), "]");

    ASSERT_EQ(CMD_IBTN_RESTORE_DEFAULTS(handle), RESULT_OK);
    r = ReadIButton();
    EXPECT_EQ(r.mode, 0x00);
    EXPECT_EQ(r.enable, 0x07);
    EXPECT_EQ(r.endChar, 0x58);
    EXPECT_EQ(r.start, 0x00);
    EXPECT_EQ(r.end, 0xFF);
    EXPECT_EQ(r.withdrawLength, 0);
    // Looks at the whole buffer, because old text could remain behind a length of 0.
    EXPECT_THAT(r.withdraw, Each(0));
    EXPECT_EQ(r.prefixLength + r.suffixLength, 0);
}

// Whatever the reader keeps in the block's byte 3, apply-all sends 0 there.
TEST_F(RoundTripTest, IButtonApplyAllIsReadBackAndSendsZeroInByteThree) {
    sim::IButtonSettings settings = reader->IButton();
    settings.reserved = 0x77;
    // Put into the reader without a command. Reading back 0x77 proves that byte 3 is kept and
    // returned, so the 0 found later comes from apply-all.
    reader->SetIButton(settings);
    EXPECT_EQ(ReadIButton().reserved, 0x77);

    const std::uint8_t fifteen[] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                    '8', '9', 'A', 'B', 'C', 'D', 'E'};
    const std::uint8_t pre[] = {'P'};
    // Drops the reports of the read above; they would otherwise come first in SentBytes and
    // sent[6] would belong to them.
    reader->ClearWrittenReports();
    IButtonParamBlock block;
    block.ibtnModeByte = 0x01;
    block.ibtnEnableByte = 0x06;
    block.reserved = 0x55;
    block.filterStart = 0x10;
    block.filterEnd = 0x20;
    block.withdrawLength = 15;
    std::copy(std::begin(fifteen), std::end(fifteen), block.withdrawText.begin());
    block.prefixLength = 1;
    block.prefixText[0] = pre[0];
    ASSERT_EQ(CMD_IBTN_APPLY_ALL(handle, block), RESULT_OK);
    const Bytes sent = SentBytes();
    ASSERT_GT(sent.size(), 6u);
    // Index 6 is the block's byte 3, as three frame bytes come before the block. The 0x55 set
    // above must not appear here.
    EXPECT_EQ(sent[6], 0x00);

    const IButtonReadBack r = ReadIButton();
    EXPECT_EQ(r.mode, 0x01);
    EXPECT_EQ(r.enable, 0x06);
    EXPECT_EQ(r.endChar, 0x00);
    EXPECT_EQ(r.reserved, 0x00);
    EXPECT_EQ(r.start, 0x10);
    EXPECT_EQ(r.end, 0x20);
    EXPECT_EQ(r.withdrawLength, 15);
    EXPECT_STREQ(Text(r.withdraw), "0123456789ABCDE");
    EXPECT_EQ(r.prefixLength, 1);
    EXPECT_STREQ(Text(r.prefix), "P");
    EXPECT_EQ(r.suffixLength, 0);
    EXPECT_STREQ(Text(r.suffix), "");
}

TEST_F(RoundTripTest, CommandModeReadDeliversTheNextSwipe) {
    // The third argument selects command read: a swipe is held back until CMD_READ_CARD arms the
    // reader, so both calls come before Swipe.
    ASSERT_EQ(CMD_SET_INTERFACE(handle, 1, 0, 1), RESULT_OK);
    ASSERT_EQ(CMD_READ_CARD(handle), RESULT_OK);
    EXPECT_EQ(reader->Swipe({'%', 'A', 'B'}, {'1'}, {}, 'Y', 'Y', 'B'), sim::Delivery::Frame);
    SwipeReport swipe;
    ASSERT_EQ(ReadSwipeReport(handle, &swipe), RESULT_OK);
    EXPECT_EQ(swipe.decodeFlags, 0x1F);
    EXPECT_EQ(swipe.thirdFourthBytes, 1);
    EXPECT_EQ(swipe.tracks[0].status, 'Y');
    EXPECT_STREQ(reinterpret_cast<const char*>(swipe.tracks[0].data.data()), "%AB");
    EXPECT_EQ(swipe.tracks[1].status, 'Y');
    EXPECT_STREQ(reinterpret_cast<const char*>(swipe.tracks[1].data.data()), "1");
    EXPECT_EQ(swipe.tracks[2].status, 'B');
    EXPECT_EQ(swipe.tracks[2].length, 0);
}

TEST_F(RoundTripTest, CancelledCommandModeReadSendsNoSwipe) {
    ASSERT_EQ(CMD_SET_INTERFACE(handle, 1, 0, 1), RESULT_OK);
    ASSERT_EQ(CMD_READ_CARD(handle), RESULT_OK);
    ASSERT_EQ(CMD_CANCEL_READ(handle), RESULT_OK);
    EXPECT_EQ(reader->Swipe({'A'}, {}, {}), sim::Delivery::Dropped);
    // Zero also means that no command reply is left unread in the queue.
    EXPECT_EQ(reader->PendingInputReports(), 0u);
}

TEST_F(RoundTripTest, TouchAndRemovalReachTheIButtonReader) {
    // Replaces the 9-byte reader of SetUp with a new host and a reader using 65-byte reports. The
    // mode must be set after this, since the new reader starts with its own settings.
    Open(65);
    ASSERT_EQ(CMD_IBTN_SET_MODE(handle, 0x01), RESULT_OK);
    EXPECT_EQ(reader->TouchIButton({0x01, 0x3D, 0x2C, 0x1B, 0x0A, 0x00, 0x00, 0xE4}),
              sim::Delivery::Frame);
    EXPECT_EQ(reader->RemoveIButton(), sim::Delivery::Frame);
    IButtonReport item;
    ASSERT_EQ(ReadIButtonReport(handle, &item), RESULT_OK);
    EXPECT_EQ(item.count, 16);
    // The eight ROM ID bytes as 16 hex digits, last byte first: E4 00 00 0A 1B 2C 3D 01.
    EXPECT_STREQ(reinterpret_cast<const char*>(item.data.data()), "E400000A1B2C3D01");
    EXPECT_FALSE(item.IsRemovalNotice());
    // Touch and removal were both queued before the first read and come out in that order.
    ASSERT_EQ(ReadIButtonReport(handle, &item), RESULT_OK);
    EXPECT_TRUE(item.IsRemovalNotice());
}

}  // namespace
}  // namespace tarsel
