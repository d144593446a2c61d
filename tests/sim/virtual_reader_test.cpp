/*
 * Plays the host against an in-process VirtualReader and checks its answers byte by byte.
 * Command() cuts a frame into output reports; the reader queues its replies as input reports,
 * which NextFrame() joins again, while setters, swipes and iButton touches act on the device side
 * directly. GoogleTest builds a new fixture, and so a new reader, for each test, but the cases of
 * a loop share one reader and its state. Replies stay queued until taken, so a test has to fetch
 * them in order before it checks PendingInputReports().
 */
#include "sim/virtual_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

// The firmware model on its own, driven report by report from the device side.
namespace tarsel::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class FirmwareTest : public ::testing::Test {
  protected:
    // Writes a frame as 9-byte output reports.
    void Command(const Bytes& frame) {
        // The check for offset 0 sends one all-zero report even for an empty frame. A 25-byte
        // frame takes offsets 0, 8, 16 and 24, so its last byte travels alone in a fourth report.
        for (std::size_t offset = 0; offset == 0 || offset < frame.size(); offset += 8) {
            Bytes report(9, 0);
            for (std::size_t i = 0; i < 8 && offset + i < frame.size(); ++i)
                report[1 + i] = frame[offset + i];
            reader.ReceiveOutputReport(report);
        }
    }

    // Joins the next frame from the input reports available now; empty when there is none.
    Bytes NextFrame() {
        Bytes joined;
        Bytes report;
        std::size_t expected = 0;
        while (joined.empty() || joined.size() < expected) {
            // With a zero time-out this is a poll. If a frame is only partly queued, the reports
            // already joined are lost and the result is empty.
            if (reader.WaitInputReport(report, milliseconds(0), nullptr, {}) !=
                VirtualReader::WaitOutcome::Report) {
                return {};
            }
            joined.insert(joined.end(), report.begin() + 1, report.end());
            // The first two bytes hold the length, high byte first, without counting themselves:
            // 00 18 gives 24 + 2 = 26 bytes. It is unknown before the first report, hence the
            // joined.empty() test in the loop.
            expected = static_cast<std::size_t>(joined[0] << 8 | joined[1]) + 2;
        }
        joined.resize(expected);
        return joined;
    }

    // Changes only the interface byte and one iButton mode bit, starting from the current
    // settings, so whatever a test has set before is kept.
    void UseHidCustom(std::uint8_t interfaceByte = 0x01) {
        MsrSettings msr = reader.Msr();
        msr.interfaceByte = interfaceByte;
        reader.SetMsr(msr);
        IButtonSettings ibutton = reader.IButton();
        ibutton.modeByte |= 0x01;
        reader.SetIButton(ibutton);
    }

    VirtualReader reader;
};

const Bytes kFactoryMsrBlock = {0x00, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x58, 0x03, 0x00,
                                0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64};

TEST_F(FirmwareTest, FactorySettingsAreReadBack) {
    Command({0x00, 0x01, 0x40});
    Bytes expected = {0x00, 0x18, 0x40, 0x59};
    expected.insert(expected.end(), kFactoryMsrBlock.begin(), kFactoryMsrBlock.end());
    EXPECT_EQ(NextFrame(), expected);

    Command({0x00, 0x01, 0x60});
    Bytes ibutton = {0x00, 0x38, 0x60, 0x59, 0x00, 0x07, 0x58, 0x00, 0x00, 0xFF};
    // 0x38 is 56: command, status and 54 settings bytes. The ten bytes above grow to 58, the last
    // 48 of them zero.
    ibutton.resize(4 + 54, 0);
    EXPECT_EQ(NextFrame(), ibutton);
}

// The MSR apply-all frame is 25 bytes with 0x16 in its length field: its last byte must be
// taken as the beep frequency, not as the start of another frame.
// A raw send of 01 00 announces a 256-byte command frame. Like the firmware, the model gives a
// begun frame up when its next report does not come in time, so the next command is taken as
// a command of its own instead of as the rest of that frame.
TEST_F(FirmwareTest, APartialCommandFrameIsDroppedWhenItsNextReportIsLate) {
    Command({0x01, 0x00});
    // Reports that follow in time still belong to the frame.
    Command({0x00, 0x01, 0x40});
    // The second command was swallowed as content of the 256-byte frame, so it is neither recorded
    // nor answered.
    EXPECT_TRUE(reader.ReceivedFrames().empty());
    EXPECT_TRUE(NextFrame().empty());

    // The reader's 1 s, and some.
    std::this_thread::sleep_for(milliseconds(1100));
    Command({0x00, 0x01, 0x40});
    ASSERT_EQ(reader.ReceivedFrames().size(), 1u);
    EXPECT_THAT(reader.ReceivedFrames().back(), ElementsAre(0x00, 0x01, 0x40));
    const Bytes reply = NextFrame();
    ASSERT_GE(reply.size(), 4u);
    EXPECT_THAT(Bytes(reply.begin(), reply.begin() + 4), ElementsAre(0x00, 0x18, 0x40, 0x59));
}

TEST_F(FirmwareTest, ApplyAllTakesAllTwentyFiveBytes) {
    // The length 0x16 is 22 and covers the settings block without the command byte: 2 + 1 + 22 =
    // 25. By the usual rule the frame would end after 24 bytes, exactly three reports, with 0xC8
    // left over in the fourth.
    Command({0x00, 0x16, 0x3D, 0x19, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x05, 0x2B, 0x01,
             0x07, 0x03, 0x02, 0xA5, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x12, 0x34, 0xC8});
    EXPECT_THAT(NextFrame(), ElementsAre(0x00, 0x02, 0x3D, 0x59));
    EXPECT_THAT(reader.Msr().ToBlock(),
                ElementsAre(0x19, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x05, 0x2B, 0x01, 0x07, 0x03,
                            0x02, 0xA5, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x12, 0x34, 0xC8));
    // Answers with block bytes 19 and 20, here 12 34. A leftover 0xC8 would have been joined to
    // this command and spoiled it.
    Command({0x00, 0x01, 0x44});
    EXPECT_THAT(NextFrame(), ElementsAre(0x00, 0x04, 0x44, 0x59, 0x12, 0x34));
}

TEST_F(FirmwareTest, RefusalsLeaveTheSettingsAlone) {
    // The withdraw frame is complete: 0x11 is 17, for the command, the text length and 15 text
    // bytes. It is refused because the text length says 16, one more than there is room for.
    const struct {
        const char* name;
        Bytes frame;
    } cases[] = {
        {"unknown command", {0x00, 0x01, 0x33}},
        {"frame too short for its command", {0x00, 0x01, 0x31}},
        {"withdraw length 16",
         {0x00, 0x11, 0x58, 0x10, 0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Command(c.frame);
        EXPECT_THAT(NextFrame(), ElementsAre(0x00, 0x02, c.frame[2], 0x4E));
    }
    EXPECT_EQ(reader.Msr(), MsrSettings::Factory());
    EXPECT_EQ(reader.IButton(), IButtonSettings::Factory());

    // A forced 'N' has to go with an unchanged setting: the 9 sent here must not reach speedIndex.
    reader.SetReplyStatus('N');
    Command({0x00, 0x02, 0x36, 0x09});
    EXPECT_THAT(NextFrame(), ElementsAre(0x00, 0x02, 0x36, 0x4E));
    EXPECT_EQ(reader.Msr().speedIndex, 0);
}

TEST_F(FirmwareTest, SwipeFramesFollowTheSettings) {
    // After the counter-like bytes each track has a status, a length and its data: 59 02 41 42 is
    // 'Y', 2, "AB". An empty or disabled track gives 4E 00, even when 'Y' was passed for it. The
    // byte before the tracks rises 1, 2, 3 from case to case because they share one reader, so
    // their order matters.
    const struct {
        const char* name;
        std::uint8_t interfaceByte, trackMask, decodeMask;
        std::uint8_t status2;
        Bytes frame;
    } cases[] = {
        {"all tracks",
         0x01,
         0x07,
         0x1F,
         'Y',
         {0x00, 0x0F, 0x41, 0x59, 0x1F, 0x00, 0x00, 0x01, 0x59, 0x02, 0x41, 0x42, 0x59, 0x01, 0x31,
          0x4E, 0x00}},
        {"binary format shows bits, track 2 off",
         0x09,
         0x05,
         0x01,
         'Y',
         {0x00, 0x0E, 0x41, 0x59, 0x81, 0x00, 0x00, 0x02, 0x59, 0x02, 0x41, 0x42, 0x4E, 0x00, 0x4E,
          0x00}},
        {"track 2 error carries no data",
         0x01,
         0x07,
         0x09,
         'P',
         {0x00, 0x0E, 0x41, 0x59, 0x09, 0x00, 0x00, 0x03, 0x59, 0x02, 0x41, 0x42, 0x50, 0x00, 0x4E,
          0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MsrSettings msr = reader.Msr();
        msr.interfaceByte = c.interfaceByte;
        msr.trackMask = c.trackMask;
        msr.decodeMask = c.decodeMask;
        reader.SetMsr(msr);
        EXPECT_EQ(reader.Swipe({'A', 'B'}, {'1'}, {}, 'Y', c.status2, 'Y'), Delivery::Frame);
        EXPECT_EQ(NextFrame(), c.frame);
    }
}

TEST_F(FirmwareTest, KeyboardModeTypesTheSwipeAndSendsNoFrame) {
    std::string typed;
    // No settings are changed first, so this is the factory mode. Track 1 is typed between % and
    // ?, track 2 between ; and ?, then Enter; the empty third track types nothing, although its
    // status is 'B'.
    EXPECT_EQ(reader.Swipe({'A', 'B'}, {'1', '2'}, {}, 'Y', 'Y', 'B', &typed),
              Delivery::Keystrokes);
    EXPECT_EQ(typed, "%AB?;12?\r");
    EXPECT_EQ(reader.PendingInputReports(), 0u);
}

TEST_F(FirmwareTest, CommandModeSendsOnlyWhenArmed) {
    // 0x11 is HID custom (0x01) plus 0x10, which holds swipes back until a read-card command arms
    // the reader.
    UseHidCustom(0x11);
    EXPECT_EQ(reader.Swipe({'A'}, {}, {}), Delivery::Dropped);
    Command({0x00, 0x01, 0x41});
    EXPECT_EQ(reader.PendingInputReports(), 0u) << "read-card has no reply";
    EXPECT_TRUE(reader.ReadArmed());
    EXPECT_EQ(reader.Swipe({'A'}, {}, {}), Delivery::Frame);
    EXPECT_FALSE(reader.ReadArmed());
    EXPECT_EQ(NextFrame().at(2), 0x41);
    EXPECT_EQ(reader.Swipe({'A'}, {}, {}), Delivery::Dropped) << "one read per command";

    Command({0x00, 0x01, 0x41});
    // This command disarms the read requested just before, so the next swipe is dropped although
    // no card was read.
    Command({0x00, 0x02, 0x3A, 0x00});
    EXPECT_THAT(NextFrame(), ElementsAre(0x00, 0x02, 0x3A, 0x59));
    EXPECT_EQ(reader.Swipe({'A'}, {}, {}), Delivery::Dropped);
    EXPECT_EQ(reader.PendingInputReports(), 0u);
}

TEST_F(FirmwareTest, ClearCacheForgetsUnreadData) {
    UseHidCustom();
    reader.Swipe({'A'}, {}, {});
    // The swipe's frame is still queued here. Were it not cleared, NextFrame() would return it,
    // with 0x41 as its command, ahead of this reply.
    Command({0x00, 0x02, 0x3E, 0x00});
    EXPECT_THAT(NextFrame(), ElementsAre(0x00, 0x02, 0x3E, 0x59));
    EXPECT_EQ(reader.PendingInputReports(), 0u);
}

TEST_F(FirmwareTest, IButtonNumbersFollowTheSettings) {
    // Family 01, serial 00 00 0A 1B 2C 3D (most significant first), CRC E4.
    const std::array<std::uint8_t, 8> rom = {0x01, 0x3D, 0x2C, 0x1B, 0x0A, 0x00, 0x00, 0xE4};
    // Mode bit 0x02 selects decimal: 0A1B2C3D becomes 0169552957, ten digits, and family 01
    // becomes 001. The filter counts digits from 0, so 4 to 7 of 00000A1B2C3D leaves 0A1B; prefix
    // and suffix are added afterwards and are not filtered.
    const struct {
        const char* name;
        std::uint8_t mode, enable, filterStart, filterEnd;
        std::string prefix, suffix;
        std::string expected;
    } cases[] = {
        {"hex with CRC and family", 0x01, 0x07, 0x00, 0xFF, "", "", "E400000A1B2C3D01"},
        {"hex serial only", 0x01, 0x01, 0x00, 0xFF, "", "", "00000A1B2C3D"},
        {"decimal with family", 0x03, 0x02, 0x00, 0xFF, "", "", "0169552957001"},
        {"filter and affixes", 0x01, 0x00, 0x04, 0x07, "<", ">#", "<0A1B>#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the factory settings keeps one case's affixes out of the next.
        IButtonSettings s = IButtonSettings::Factory();
        s.modeByte = c.mode;
        s.enableByte = c.enable;
        s.filterStart = c.filterStart;
        s.filterEnd = c.filterEnd;
        s.prefixLength = static_cast<std::uint8_t>(c.prefix.size());
        std::copy(c.prefix.begin(), c.prefix.end(), s.prefixText.begin());
        s.suffixLength = static_cast<std::uint8_t>(c.suffix.size());
        std::copy(c.suffix.begin(), c.suffix.end(), s.suffixText.begin());
        reader.SetIButton(s);
        EXPECT_EQ(reader.TouchIButton(rom), Delivery::Frame);
        const Bytes frame = NextFrame();
        ASSERT_GE(frame.size(), 4u);
        EXPECT_THAT(
            Bytes(frame.begin(), frame.begin() + 4),
            ElementsAre(0x00, static_cast<std::uint8_t>(c.expected.size() + 2), 0x61, 0x59));
        EXPECT_EQ(std::string(frame.begin() + 4, frame.end()), c.expected);
    }
}

TEST_F(FirmwareTest, IButtonRemovalAndKeyboardMode) {
    UseHidCustom();
    EXPECT_EQ(reader.RemoveIButton(), Delivery::Frame);
    EXPECT_THAT(NextFrame(), ElementsAre(0x00, 0x03, 0x61, 0x59, 0x31));

    // Keyboard mode with withdraw text "OUT" and Tab as end character.
    Command({0x00, 0x02, 0x51, 0x00});
    Command({0x00, 0x02, 0x53, 0x2B});
    Command({0x00, 0x11, 0x58, 0x03, 0x4F, 0x55, 0x54, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Takes the three replies, so that the last check counts only what the touch and the removal
    // send.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(NextFrame().at(3), 0x59);
    std::string typed;
    EXPECT_EQ(reader.TouchIButton({0x01, 0x3D, 0x2C, 0x1B, 0x0A, 0x00, 0x00, 0xE4}, &typed),
              Delivery::Keystrokes);
    EXPECT_EQ(typed, "E400000A1B2C3D01\t");
    EXPECT_EQ(reader.RemoveIButton(&typed), Delivery::Keystrokes);
    // The string still held the touch's text, so this also shows that typed text replaces the old
    // content instead of being appended.
    EXPECT_EQ(typed, "OUT\t");
    EXPECT_EQ(reader.PendingInputReports(), 0u);
}

}  // namespace
}  // namespace tarsel::sim
