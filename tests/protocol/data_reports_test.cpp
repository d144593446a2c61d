/*
 * Checks how frames that arrive cut into HID input reports are put together again and taken apart
 * as swipe or iButton reports. A frame is a two-byte length, high byte first, counting what
 * follows it, then a frame code (0x41 swipe, 0x61 iButton), a status byte and the payload.
 * FrameFeed queues a frame on a ScriptedPort, and the read functions fetch it through a
 * DeviceHandle on that port. ReadSwipeReport and ReadIButtonReport accept their own code or status
 * 'Y', while ReadDataReport, ReadDataItem and DataReportFromFrame go by the code alone.
 */
#include "protocol/data_reports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "protocol/reader_fixture.h"
#include "sim/sim_hid_host.h"
#include "support/scripted_port.h"

namespace tarsel {
namespace {

using test::Bytes;
using test::Concat;
using test::ScriptedPort;
using test::Zeros;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A scripted port that unsolicited frames arrive on, cut into input reports of one length.
class FrameFeed {
  public:
    // reportLength counts the report ID, so 9 leaves eight bytes of a frame in each report.
    explicit FrameFeed(int reportLength)
        : length_(static_cast<std::size_t>(reportLength)),
          port(std::make_shared<ScriptedPort>(HidCaps{reportLength, reportLength, true})),
          handle(port) {}

    // Report ID 0, the next bytes of the frame, zeros after its last byte.
    void Arrive(const Bytes& frame) {
        const std::size_t perReport = length_ - 1;
        // The test for offset 0 lets even an empty frame send one report of zeros. With 9-byte
        // reports a 17-byte frame goes out at offsets 0, 8 and 16, the last report holding one
        // frame byte and seven zeros.
        for (std::size_t offset = 0; offset == 0 || offset < frame.size(); offset += perReport) {
            Bytes report(length_, 0);
            for (std::size_t i = 0; i < perReport && offset + i < frame.size(); ++i) {
                report[1 + i] = frame[offset + i];
            }
            port->QueueInput(report);
        }
    }

  private:
    std::size_t length_;

  public:
    // Must stay ahead of handle: members are built in the order of declaration, and handle is
    // built from port.
    std::shared_ptr<ScriptedPort> port;
    DeviceHandle handle;
};

// 0xEE marks two fields, so a test can tell whether a read has written to the report.
SwipeReport Untouched() {
    SwipeReport report;
    report.decodeFlags = 0xEE;
    report.tracks[0].status = 0xEE;
    return report;
}

// The parameter is the report length. Each test gets a fixture of its own, so frames it leaves in
// the queue do not reach the next one.
class DataReportTest : public ::testing::TestWithParam<int>, public FrameFeed {
  protected:
    DataReportTest() : FrameFeed(GetParam()) {}
};

// After the four header bytes, 81 00 00 00 are the flags, the second byte and the third and
// fourth. The tracks follow as status, length and data: 59 03 with 25 41 42, then 42 00, then 4E
// 00.
TEST_P(DataReportTest, SwipeIsTakenApart) {
    Arrive({0x00, 0x0F, 0x41, 0x59, 0x81, 0x00, 0x00, 0x00, 0x59, 0x03, 0x25, 0x41, 0x42, 0x42,
            0x00, 0x4E, 0x00});
    SwipeReport swipe;
    ASSERT_EQ(ReadSwipeReport(handle, &swipe), RESULT_OK);
    EXPECT_EQ(swipe.decodeFlags, 0x81);
    EXPECT_EQ(swipe.secondByte, 0);
    EXPECT_EQ(swipe.thirdFourthBytes, 0);
    EXPECT_EQ(swipe.tracks[0].status, 'Y');
    EXPECT_EQ(swipe.tracks[0].length, 3);
    // Takes one byte more than the length, to show that a zero follows the data.
    EXPECT_THAT(std::span(swipe.tracks[0].data).first(4), ElementsAre(0x25, 0x41, 0x42, 0x00));
    EXPECT_EQ(swipe.tracks[1].status, 'B');
    EXPECT_EQ(swipe.tracks[1].length, 0);
    EXPECT_THAT(swipe.tracks[1].data, Each(0));
    EXPECT_EQ(swipe.tracks[2].status, 'N');
    EXPECT_EQ(swipe.tracks[2].length, 0);
    EXPECT_THAT(swipe.tracks[2].data, Each(0));
}

// A frame passes if its status is 'Y' or its code is the reader's own, so code 0x61 with status
// 'N' fails as a swipe but passes as an iButton. A length field of 0 or 1 has no room for both
// code and status and fails, even where a 'Y' follows in the report.
TEST_P(DataReportTest, AcceptanceByStatusOrOwnFrameCode) {
    enum Reader { Swipe, IButton };
    const struct {
        const char* name;
        Bytes frame;
        Reader reader;
        Result expected;
    } cases[] = {
        {"swipe code with status N",
         {0x00, 0x06, 0x41, 0x4E, 0x01, 0x02, 0x03, 0x04},
         Swipe,
         RESULT_OK},
        {"ibutton code, status N, read as swipe",
         {0x00, 0x03, 0x61, 0x4E, 0x31},
         Swipe,
         RESULT_FAILED},
        {"ibutton code, status Y, read as swipe",
         {0x00, 0x06, 0x61, 0x59, 0x31, 0x32, 0x33, 0x34},
         Swipe,
         RESULT_OK},
        {"ibutton code with status N", {0x00, 0x03, 0x61, 0x4E, 0x31}, IButton, RESULT_OK},
        {"swipe code, status N, read as ibutton",
         {0x00, 0x03, 0x41, 0x4E, 0x31},
         IButton,
         RESULT_FAILED},
        {"swipe code, status Y, read as ibutton",
         {0x00, 0x03, 0x41, 0x59, 0x31},
         IButton,
         RESULT_OK},
        {"length field 0", {0x00, 0x00, 0x41, 0x59}, Swipe, RESULT_FAILED},
        {"length field 1", {0x00, 0x01, 0x61}, IButton, RESULT_FAILED},
        {"other code and status", {0x00, 0x03, 0x30, 0x00, 0x31}, IButton, RESULT_FAILED},
    };
    // A marker frame after each case shows that the refused frame was used up, not left behind.
    const Bytes marker = {0x00, 0x03, 0x61, 0x59, 0x7E};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arrive(c.frame);
        Arrive(marker);
        if (c.reader == Swipe) {
            SwipeReport swipe = Untouched();
            EXPECT_EQ(ReadSwipeReport(handle, &swipe), c.expected);
            if (c.expected == RESULT_OK) {
                // frame[4] is the first payload byte, which lands in decodeFlags even when the
                // frame came with the iButton code.
                EXPECT_EQ(swipe.decodeFlags, c.frame[4]);
            } else {
                EXPECT_EQ(swipe.decodeFlags, 0xEE);
            }
        } else {
            IButtonReport item;
            item.count = 0xEE;
            EXPECT_EQ(ReadIButtonReport(handle, &item), c.expected);
            // The accepted iButton cases have length field 3; less code and status, that leaves
            // one byte. Where the read fails, 0xEE must survive.
            EXPECT_EQ(item.count, c.expected == RESULT_OK ? 1 : 0xEE);
        }
        IButtonReport next;
        // Were part of the case's frame still queued, this read would meet it before the marker.
        ASSERT_EQ(ReadIButtonReport(handle, &next), RESULT_OK);
        EXPECT_THAT(std::span(next.data).first(next.count), ElementsAre(0x7E));
    }
}

TEST_P(DataReportTest, IButtonYFrameReadAsSwipeIsTakenApartAsOne) {
    Arrive({0x00, 0x06, 0x61, 0x59, 0x31, 0x32, 0x33, 0x34});
    SwipeReport swipe = Untouched();
    ASSERT_EQ(ReadSwipeReport(handle, &swipe), RESULT_OK);
    // The four payload bytes fill exactly the fields ahead of the tracks, with 0x33 0x34 joined
    // high byte first to 0x3334.
    EXPECT_EQ(swipe.decodeFlags, 0x31);
    EXPECT_EQ(swipe.secondByte, 0x32);
    EXPECT_EQ(swipe.thirdFourthBytes, 0x3334);
    // No payload is left for the tracks. The first one's status must still become 0, overwriting
    // the 0xEE from Untouched.
    for (const auto& track : swipe.tracks) {
        EXPECT_EQ(track.status, 0);
        EXPECT_EQ(track.length, 0);
    }
}

// The count is the length field less code and status: 3 gives 1 and 4 gives 2. A lone 0x31 is the
// notice, while the same value twice is an ordinary number.
TEST_P(DataReportTest, RemovalNoticeIsTheSingleByteOne) {
    Arrive({0x00, 0x03, 0x61, 0x59, 0x31});
    Arrive({0x00, 0x04, 0x61, 0x59, 0x31, 0x31});
    IButtonReport item;
    ASSERT_EQ(ReadIButtonReport(handle, &item), RESULT_OK);
    EXPECT_EQ(item.count, 1);
    EXPECT_TRUE(item.IsRemovalNotice());
    ASSERT_EQ(ReadIButtonReport(handle, &item), RESULT_OK);
    EXPECT_EQ(item.count, 2);
    // item is reused from the read before; the byte past the count must be zero all the same.
    EXPECT_THAT(std::span(item.data).first(3), ElementsAre(0x31, 0x31, 0x00));
    EXPECT_FALSE(item.IsRemovalNotice());
}

// Lengths point past the payload: what lies beyond it reads as zeros, nothing is overrun.
TEST_P(DataReportTest, TrackLengthsBeyondThePayloadReadZeros) {
    Arrive({0x00, 0x0A, 0x41, 0x59, 0x01, 0x00, 0x00, 0x00, 0x59, 0xFF, 0x41, 0x42});
    SwipeReport swipe;
    ASSERT_EQ(ReadSwipeReport(handle, &swipe), RESULT_OK);
    // The length is reported as the frame declares it, although only two data bytes remain in the
    // payload.
    EXPECT_EQ(swipe.tracks[0].length, 255);
    EXPECT_THAT(std::span(swipe.tracks[0].data).first(2), ElementsAre(0x41, 0x42));
    EXPECT_THAT(std::span(swipe.tracks[0].data).subspan(2), Each(0));
    // Skipping 255 bytes puts the next track past the payload's end, so status and length read as
    // zero too.
    EXPECT_EQ(swipe.tracks[1].status, 0);
    EXPECT_EQ(swipe.tracks[2].length, 0);
}

// Large frames go over 65-byte reports only: every report costs a 50 ms pause.
TEST(DataReportLongReports, ThreeFullTracks) {
    FrameFeed feed(65);
    // The 777 are code and status (2), the fields ahead of the tracks (4) and three tracks of 257
    // bytes each. All 779 bytes take 13 reports of this size, where 9-byte reports would need 98.
    Bytes frame = {0x03, 0x09, 0x41, 0x59, 0x1F, 0x00, 0x12, 0x34};  // 0x0309 = 777 follow
    for (std::uint8_t fill : {0x31, 0x32, 0x33}) {
        frame.push_back(0x59);
        frame.push_back(0xFF);
        frame.insert(frame.end(), 255, fill);
    }
    ASSERT_EQ(frame.size(), 779u);
    feed.Arrive(frame);
    SwipeReport swipe;
    ASSERT_EQ(ReadSwipeReport(feed.handle, &swipe), RESULT_OK);
    EXPECT_EQ(swipe.thirdFourthBytes, 0x1234);
    const std::uint8_t fills[] = {0x31, 0x32, 0x33};
    for (std::size_t t = 0; t < 3; ++t) {
        EXPECT_EQ(swipe.tracks[t].status, 'Y');
        EXPECT_EQ(swipe.tracks[t].length, 255);
        EXPECT_THAT(std::span(swipe.tracks[t].data).first(255), Each(fills[t]));
        EXPECT_EQ(swipe.tracks[t].data[255], 0) << "the last byte stays a terminator";
    }
}

TEST(DataReportLongReports, LargestFrameIsTakenAndAnIButtonPayloadIsCutToItsBuffer) {
    FrameFeed feed(65);
    // 0x07E6 + 2 = 2024 bytes, exactly the reassembly buffer; payload 2020 bytes.
    Bytes frame = {0x07, 0xE6, 0x61, 0x59};
    // The values wrap at 256, so a byte's position shows in its value: index 254 holds 0xFE.
    for (int i = 0; i < 2020; ++i) frame.push_back(static_cast<std::uint8_t>(i));
    feed.Arrive(frame);
    IButtonReport item;
    ASSERT_EQ(ReadIButtonReport(feed.handle, &item), RESULT_OK);
    // The frame is accepted whole and only the copy is cut, from 2020 bytes to 255.
    EXPECT_EQ(item.count, 255);
    EXPECT_EQ(item.data[0], 0x00);
    EXPECT_EQ(item.data[254], 0xFE);
}

TEST_P(DataReportTest, FrameLongerThanTheReassemblyBufferIsRefused) {
    // 0x07E7 + 2 = 2025 bytes, one more than the buffer holds. Code and status would both be
    // accepted, so the length alone causes the refusal.
    Arrive(Concat({{0x07, 0xE7, 0x41, 0x59}, Zeros(2021)}));
    SwipeReport swipe = Untouched();
    EXPECT_EQ(ReadSwipeReport(handle, &swipe), RESULT_FAILED);
    EXPECT_EQ(swipe.decodeFlags, 0xEE);
}

TEST_P(DataReportTest, MissingReaderOrOutputIsInvalid) {
    SwipeReport swipe;
    IButtonReport item;
    EXPECT_EQ(ReadSwipeReport(DeviceHandle(), &swipe), RESULT_INVALID);
    EXPECT_EQ(ReadIButtonReport(DeviceHandle(), &item), RESULT_INVALID);
    EXPECT_EQ(ReadSwipeReport(handle, nullptr), RESULT_INVALID);
    EXPECT_EQ(ReadIButtonReport(handle, nullptr), RESULT_INVALID);
    // Bad arguments are turned away before the port is read, so such a call cannot use up a
    // waiting frame.
    EXPECT_EQ(port->ReadCount(), 0);
}

// Runs each TEST_P above once per report length. The generated names must be unique and free of
// spaces or dashes, hence 9ByteReports and 65ByteReports.
INSTANTIATE_TEST_SUITE_P(ReportSizes, DataReportTest, ::testing::Values(9, 65),
                         [](const auto& param) {
                             return std::to_string(param.param) + "ByteReports";
                         });

TEST(DataReportShortReports, SixtyByteSwipeTakesEightReportsAndDropsTheRest) {
    // Queued by hand and not through FrameFeed, which would fill the last report with zeros; the
    // filler here must be recognizable if it leaks into the result.
    auto port = std::make_shared<ScriptedPort>(HidCaps{9, 9, true});
    // 0x003A + 2 = 60 bytes: header, flags, 0, 01 02, track 1 "Y" with 50 bytes; tracks 2 and 3
    // lie beyond the payload.
    Bytes frame = {0x00, 0x3A, 0x41, 0x59, 0x01, 0x00, 0x01, 0x02, 0x59, 0x32};
    for (int i = 0; i < 50; ++i) frame.push_back(static_cast<std::uint8_t>('0' + i % 10));
    ASSERT_EQ(frame.size(), 60u);
    Bytes stream = Concat({frame, {0xAA, 0xBB, 0xCC, 0xDD}});  // the rest of the eighth report
    // The stream's 64 bytes must stay a multiple of 8, as each step copies eight bytes without
    // checking for the end.
    for (std::size_t offset = 0; offset < stream.size(); offset += 8) {
        port->QueueInput(Concat({{0x00},
                                 Bytes(stream.begin() + static_cast<std::ptrdiff_t>(offset),
                                       stream.begin() + static_cast<std::ptrdiff_t>(offset + 8))}));
    }
    // A complete iButton frame in a single ninth report, to show where the next read begins.
    port->QueueInput({0x00, 0x00, 0x03, 0x61, 0x59, 0x7E, 0x00, 0x00, 0x00});

    SwipeReport swipe;
    ASSERT_EQ(ReadSwipeReport(DeviceHandle(port), &swipe), RESULT_OK);
    // Seven reports bring only 56 of the 60 bytes, and a ninth read would have eaten into the next
    // frame.
    EXPECT_EQ(port->ReadCount(), 8);
    EXPECT_EQ(swipe.thirdFourthBytes, 0x0102);
    EXPECT_EQ(swipe.tracks[0].length, 50);
    EXPECT_EQ(swipe.tracks[0].data[49], '9');
    EXPECT_EQ(swipe.tracks[0].data[50], 0) << "the dropped bytes are not track data";
    // Zero and not 0xAA: parsing stops at the frame's declared end, not at the end of the report.
    EXPECT_EQ(swipe.tracks[1].status, 0);

    IButtonReport next;
    ASSERT_EQ(ReadIButtonReport(DeviceHandle(port), &next), RESULT_OK);
    EXPECT_EQ(next.count, 1);
    EXPECT_EQ(next.data[0], 0x7E);
}

TEST(DataReportWaits, NothingArrivingFailsAfterTheReportWait) {
    auto port = std::make_shared<ScriptedPort>(HidCaps{9, 9, true});
    IButtonReport item;
    item.count = 0xEE;
    EXPECT_EQ(ReadIButtonReport(DeviceHandle(port), &item), RESULT_FAILED);
    EXPECT_EQ(item.count, 0xEE);
    // With a handle given but its capabilities unreadable, the result is a failure and not
    // RESULT_INVALID.
    port->SetCapabilitiesReadable(false);
    EXPECT_EQ(ReadIButtonReport(DeviceHandle(port), &item), RESULT_FAILED);
}

TEST(DataReportWaits, CancellingTheIdleWaitEndsItPromptly) {
    test::TempDir logDir;
    // Withdrawn again by the nullopt call at the end, while logDir still exists.
    LogOverrideExecutableDirectory(logDir.Path());
    sim::SimHidHost host;
    // reader is the device's side of the interface, used below to send a frame; handle is the
    // program's side of the same one.
    const auto reader = host.AddInterface("sim:0", 0x5131, 0x2007);
    const DeviceHandle handle(host.Open("sim:0").port);
    ASSERT_TRUE(handle);

    CancelToken cancel;
    // From here to the join only EXPECT is used: a fatal assertion would return with the thread
    // still joinable, and its destructor would end the whole process.
    std::thread canceller([&] {
        // Gives the read below time to be waiting already, so the cancel interrupts a wait and
        // does not precede it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    SwipeReport swipe;
    EXPECT_EQ(ReadSwipeReport(handle, &swipe, &cancel), RESULT_FAILED);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    canceller.join();
    EXPECT_LT(elapsed, std::chrono::milliseconds(1000)) << "well before the 1500 ms report wait";

    // Raised before the call: nothing is read, the frame waiting stays for the next reader.
    reader->SendFrame(Bytes{0x00, 0x03, 0x61, 0x59, 0x31});
    IButtonReport item;
    // cancel is still raised from the first part; the token is not reset by the read it ended.
    EXPECT_EQ(ReadIButtonReport(handle, &item, &cancel), RESULT_FAILED);
    EXPECT_EQ(reader->PendingInputReports(), 1u);
    EXPECT_EQ(ReadIButtonReport(handle, &item), RESULT_OK);
    EXPECT_TRUE(item.IsRemovalNotice());
    LogOverrideExecutableDirectory(std::nullopt);
}

// One wait for either kind: the frame code alone decides, whatever the status byte says.
TEST(DataReportDispatch, FrameCodeDecidesTheKind) {
    FrameFeed feed(9);
    feed.Arrive({0x00, 0x05, 0x61, 0x59, 0x01, 0x23, 0x45});                    // iButton, accepted
    feed.Arrive({0x00, 0x08, 0x41, 0x4E, 0x01, 0x00, 0x00, 0x00, 0x42, 0x00});  // swipe, status N
    feed.Arrive({0x00, 0x03, 0x61, 0x4E, 0x31});                                // removal, status N
    feed.Arrive({0x00, 0x03, 0x30, 0x59, 0x41});                                // neither kind

    // One variant serves all the reads, so each must replace the kind that the previous one left.
    DataReport report;
    ASSERT_EQ(ReadDataReport(feed.handle, &report), RESULT_OK);
    ASSERT_TRUE(std::holds_alternative<IButtonReport>(report));
    // Length field 5 less code and status.
    EXPECT_EQ(std::get<IButtonReport>(report).count, 3);
    EXPECT_THAT(std::span(std::get<IButtonReport>(report).data).first(3),
                ElementsAre(0x01, 0x23, 0x45));

    ASSERT_EQ(ReadDataReport(feed.handle, &report), RESULT_OK);
    ASSERT_TRUE(std::holds_alternative<SwipeReport>(report));
    EXPECT_EQ(std::get<SwipeReport>(report).decodeFlags, 0x01);
    EXPECT_EQ(std::get<SwipeReport>(report).tracks[0].status, 'B');

    ASSERT_EQ(ReadDataReport(feed.handle, &report), RESULT_OK);
    ASSERT_TRUE(std::holds_alternative<IButtonReport>(report));
    EXPECT_TRUE(std::get<IButtonReport>(report).IsRemovalNotice());

    // Status 'Y' would get this frame past ReadSwipeReport or ReadIButtonReport, but here code
    // 0x30 is refused.
    EXPECT_EQ(ReadDataReport(feed.handle, &report), RESULT_FAILED);
    EXPECT_EQ(ReadDataReport(DeviceHandle{}, &report), RESULT_INVALID);
}

// A loop that reads again at once must know a dropped frame (the reader talks; read on) from
// nothing at all and from a reader that is gone (rest before the next read).
TEST(DataReportDispatch, OneWaitSaysWhatItFound) {
    struct Case {
        const char* name;
        std::vector<Bytes> frames;  // arriving before the wait
        bool gone;
        DataReadOutcome expected;
    };
    // The overlong case announces 0x0800 + 2 = 2050 bytes against a buffer of 2024. Four bytes are
    // enough to send, because the length field already decides it.
    const std::vector<Case> cases = {
        {"a swipe",
         {{0x00, 0x08, 0x41, 0x59, 0x01, 0x00, 0x00, 0x00, 0x42, 0x00}},
         false,
         DataReadOutcome::Item},
        {"a touch", {{0x00, 0x03, 0x61, 0x59, 0x31}}, false, DataReadOutcome::Item},
        {"a late reply", {{0x00, 0x03, 0x30, 0x59, 0x41}}, false, DataReadOutcome::Dropped},
        {"a frame shorter than a header", {{0x00, 0x01, 0x41}}, false, DataReadOutcome::Dropped},
        {"a frame longer than the buffer",
         {{0x08, 0x00, 0x41, 0x59}},
         false,
         DataReadOutcome::Dropped},
        {"the reader is gone", {}, true, DataReadOutcome::ReaderGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every frame here fits into one 65-byte report, and a new feed per case keeps leftovers
        // apart.
        FrameFeed feed(65);
        for (const Bytes& frame : c.frames) feed.Arrive(frame);
        if (c.gone) feed.port->Vanish();
        // The callable returns at once, so a duration handed to it costs the test no time.
        EXPECT_EQ(ReadDataItem(feed.handle, nullptr, [](std::chrono::milliseconds) {}).outcome,
                  c.expected);
    }
    // A wait that is called off finds nothing.
    FrameFeed quiet(9);
    CancelToken cancel;
    cancel.Cancel();
    EXPECT_EQ(ReadDataItem(quiet.handle, &cancel).outcome, DataReadOutcome::NothingCame);
    // A frame that begins and then stops coming was something, not nothing.
    FrameFeed cut(9);
    // The length field 0x0040 promises 66 bytes in all, but one report brings eight and no other
    // follows.
    cut.port->QueueInput({0x00, 0x00, 0x40, 0x41, 0x59, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(ReadDataItem(cut.handle, nullptr, [](std::chrono::milliseconds) {}).outcome,
              DataReadOutcome::Dropped);
}

// A whole frame that a command met in place of its reply is taken apart by the same rule.
TEST(DataReportDispatch, WholeFramesAreTakenApartByFrameCode) {
    struct Case {
        const char* name;
        Bytes frame;
        Result result;
        bool swipe;
    };
    // The accepted frames carry status 'N' on purpose, since the code alone should decide. The
    // swipe column matters only where the result is RESULT_OK.
    const Case cases[] = {
        {"a swipe", {0x00, 0x08, 0x41, 0x4E, 0x05, 0x00, 0x00, 0x00, 0x42, 0x00}, RESULT_OK, true},
        {"an iButton number", {0x00, 0x04, 0x61, 0x4E, 0x12, 0x34}, RESULT_OK, false},
        {"a reply of another code", {0x00, 0x02, 0x36, 0x59}, RESULT_FAILED, false},
        {"a swipe code without a status byte", {0x00, 0x01, 0x41}, RESULT_FAILED, false},
        {"nothing", {}, RESULT_FAILED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataReport report;
        ASSERT_EQ(DataReportFromFrame(c.frame, &report), c.result);
        if (c.result != RESULT_OK) continue;
        // Has to be fatal, as std::get below throws when the variant holds the other kind.
        ASSERT_EQ(std::holds_alternative<SwipeReport>(report), c.swipe);
        if (c.swipe) {
            EXPECT_EQ(std::get<SwipeReport>(report).decodeFlags, 0x05);
            EXPECT_EQ(std::get<SwipeReport>(report).tracks[0].status, 'B');
        } else {
            EXPECT_EQ(std::get<IButtonReport>(report).count, 2);
            EXPECT_THAT(std::span(std::get<IButtonReport>(report).data).first(2),
                        ElementsAre(0x12, 0x34));
        }
    }
    // The frame has a swipe code and a status byte, so the null output is what makes this
    // RESULT_INVALID and not RESULT_FAILED.
    EXPECT_EQ(DataReportFromFrame(Bytes{0x00, 0x02, 0x41, 0x59}, nullptr), RESULT_INVALID);
}

}  // namespace
}  // namespace tarsel
