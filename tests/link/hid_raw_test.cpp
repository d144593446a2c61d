/*
 * Drives HidRawSend and HidRawReceive against a scripted port that hands out queued reports and
 * keeps what was written. The fixture wraps it in a port that falls silent at once and passes in
 * sleepers that do not sleep, so its cases run without waiting; the two timing cases at the end
 * use the bare port and real time. A receive case queues reports, reads them into a buffer and
 * compares bytes, length and number of reads. Buffers are mostly filled with 0xEE beforehand, so
 * untouched bytes show where the call stopped writing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "link/activity_log.h"
#include "link/raw_report_io.h"
#include "support/instant_silence_port.h"
#include "support/scripted_port.h"

namespace tarsel {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using test::Bytes;
using test::InstantSilencePort;
using test::ScriptedPort;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Input length, then output length. Both include the report number in front, so these carry 8 and
// 64 bytes of payload.
constexpr HidCaps kShortReports{9, 9, true};
constexpr HidCaps kLongReports{65, 65, true};

// Places the payload behind the leading report number 0 and leaves zeros after it. The payload may
// have at most reportLength - 1 bytes, as the copy does not check.
Bytes Report(std::initializer_list<std::uint8_t> payload, std::size_t reportLength) {
    Bytes report(reportLength, 0);
    std::copy(payload.begin(), payload.end(), report.begin() + 1);
    return report;
}

class HidRawTest : public ::testing::Test {
  protected:
    // A reader on a scripted port that falls silent at once.
    void MakeReader(HidCaps caps) {
        // A new port starts with nothing queued, written or counted. The recorded pauses stay, so
        // a case that builds a second reader clears them itself.
        scripted = std::make_shared<ScriptedPort>(caps);
        port = std::make_shared<InstantSilencePort>(scripted);
        handle = DeviceHandle(port);
    }

    link::Sleeper RecordPauses() {
        return [this](milliseconds pause) { pauses.push_back(pause); };
    }

    std::shared_ptr<ScriptedPort> scripted;
    std::shared_ptr<InstantSilencePort> port;
    DeviceHandle handle;
    std::vector<milliseconds> pauses;
    Bytes buffer = Bytes(2024, 0xEE);
    // A receive that succeeds gives 0 or more, so -1 shows that the call left the length alone.
    int length = -1;
};

TEST_F(HidRawTest, SendCutsDataIntoReportsEachFollowedByItsPause) {
    MakeReader(kLongReports);
    const Bytes request = {0x00, 0x01, 0x30};
    ASSERT_EQ(HidRawSend(handle, request, RecordPauses()), RESULT_OK);
    // Byte 0 is the report number, so the three request bytes land at 1 to 3. The first of them is
    // 0 and needs no line of its own.
    Bytes expected(65, 0);
    expected[2] = 0x01;
    expected[3] = 0x30;
    EXPECT_THAT(scripted->Written(), ElementsAre(expected));
    EXPECT_THAT(pauses, ElementsAre(100ms));

    MakeReader(kShortReports);
    pauses.clear();
    // One byte more than a report holds: eight go into the first, and the ninth travels in a
    // second report filled up with zeros.
    const Bytes nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(HidRawSend(handle, nine, RecordPauses()), RESULT_OK);
    EXPECT_THAT(scripted->Written(), ElementsAre(Bytes{0x00, 1, 2, 3, 4, 5, 6, 7, 8},
                                                 Bytes{0x00, 9, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_THAT(pauses, ElementsAre(100ms, 100ms));
    EXPECT_EQ(scripted->ReadCount(), 0) << "the send reads no reply";
}

TEST_F(HidRawTest, SendRefusalsWriteNothing) {
    MakeReader(kShortReports);
    EXPECT_EQ(HidRawSend(handle, Bytes{}, RecordPauses()), RESULT_INVALID);
    EXPECT_EQ(HidRawSend(DeviceHandle(), Bytes{0x01}, RecordPauses()), RESULT_INVALID);
    // Bad arguments give RESULT_INVALID, whereas a device that does not tell its report lengths
    // gives RESULT_FAILED.
    scripted->SetCapabilitiesReadable(false);
    EXPECT_EQ(HidRawSend(handle, Bytes{0x01}, RecordPauses()), RESULT_FAILED);
    EXPECT_TRUE(scripted->Written().empty());
    EXPECT_TRUE(pauses.empty());

    // A device that went away fails the first write; nothing more is tried.
    MakeReader(kShortReports);
    // Twenty bytes need three reports (8 + 8 + 4). The device vanishes in the pause after the
    // first, so the second write fails and the third is not attempted.
    EXPECT_EQ(HidRawSend(handle, Bytes(20, 0x41), [this](milliseconds) { scripted->Vanish(); }),
              RESULT_FAILED);
    EXPECT_EQ(scripted->Written().size(), 1u);
}

TEST_F(HidRawTest, ReceiveKeepsEveryReportsWholePayloadAndPausesBeforeEachRead) {
    MakeReader(kShortReports);
    // A 6-byte frame in one 9-byte report comes back with its two fill bytes.
    scripted->QueueInput({0x00, 0x00, 0x04, 0x50, 0x59, 0x41, 0x42, 0x00, 0x00});
    ASSERT_EQ(HidRawReceive(handle, buffer, length, RecordPauses()), RESULT_OK);
    ASSERT_EQ(length, 8);
    EXPECT_THAT(Bytes(buffer.begin(), buffer.begin() + 8),
                ElementsAre(0x00, 0x04, 0x50, 0x59, 0x41, 0x42, 0x00, 0x00));
    EXPECT_EQ(buffer[8], 0xEE) << "nothing written beyond the joined count";
    // Two reads: the report, then the silent one; each waits the silence time-out.
    EXPECT_THAT(port->readTimeouts, ElementsAre(1000ms, 1000ms));
    EXPECT_THAT(pauses, ElementsAre(50ms, 50ms));

    // A short read still contributes a whole report's payload.
    scripted->QueueInput({0x00, 0x07});
    ASSERT_EQ(HidRawReceive(handle, buffer, length, RecordPauses()), RESULT_OK);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(buffer[0], 0x07);
}

struct FloodCase {
    const char* name;
    HidCaps caps;
    std::size_t bufferSize;
    int expectedLength;
    int expectedReads;
};

TEST_F(HidRawTest, AReceiveThatRunsOutOfRoomStopsAtAWholeReportAndLeavesTheRestQueued) {
    // Room is counted in payload bytes. 253 * 8 is exactly 2024, while 31 * 64 = 1984 and a 32nd
    // report would need 2048. With 4096 bytes of room the 254th report is still read and kept,
    // giving 2032.
    const std::vector<FloodCase> cases = {
        {"9-byte reports fill 2024 bytes after 253 reports", kShortReports, 2024, 2024, 253},
        // 31 reports make 1984 bytes; the 32nd would fit only 40 of its 64.
        {"65-byte reports: 31 whole reports, the 32nd stays queued", kLongReports, 2024, 1984, 31},
        // Room beyond the limit: one more report is read to see whether the reader had more.
        {"a larger buffer takes 2024 bytes and the report that shows more came", kShortReports,
         4096, 2032, 254},
        {"a buffer of 10 bytes takes one 9-byte report", kShortReports, 10, 8, 1},
        {"a buffer smaller than one report takes none", kLongReports, 63, 0, 0},
    };
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeReader(c.caps);
        const std::size_t reportLength = static_cast<std::size_t>(c.caps.inputReportLength);
        // 400 reports are more than any case reads, so silence cannot be what ends the first
        // receive.
        for (std::size_t i = 0; i < 400; ++i) {
            // Each report is filled with its own index, which tells later which one a byte came
            // from. The value wraps at 256, but the highest index checked is 254.
            Bytes report(reportLength, static_cast<std::uint8_t>(i));
            report[0] = 0;
            scripted->QueueInput(report);
        }
        // The 16 extra bytes lie behind the span offered to the call and reveal a write past its
        // end.
        Bytes target(c.bufferSize + 16, 0xEE);
        const std::span<std::uint8_t> offered(target.data(), c.bufferSize);
        // Starts with the opposite of the expected value, so the check fails if the call never
        // sets it.
        bool full = false;
        ASSERT_EQ(HidRawReceive(
                      handle, offered, length, [](milliseconds) {}, &full),
                  RESULT_OK);
        EXPECT_TRUE(full);
        EXPECT_EQ(length, c.expectedLength);
        EXPECT_EQ(scripted->ReadCount(), c.expectedReads);
        if (length > 0) {
            // The last joined byte comes from the last report read.
            EXPECT_EQ(target[static_cast<std::size_t>(length) - 1], c.expectedReads - 1);
        }
        // Covers the unused rest of the offered room as well as the guard bytes behind it.
        EXPECT_THAT(Bytes(target.begin() + length, target.end()), Each(0xEE));

        // The report that did not fit is the next one read, whole.
        Bytes next(2024, 0xEE);
        bool nextFull = true;
        ASSERT_EQ(HidRawReceive(
                      handle, next, length, [](milliseconds) {}, &nextFull),
                  RESULT_OK);
        ASSERT_GE(length, static_cast<int>(reportLength - 1));
        // Indexes begin at 0, so after 31 reads the next report is filled with 31. A report that
        // had been read and dropped would show up as 32.
        EXPECT_THAT(
            Bytes(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(reportLength - 1)),
            Each(static_cast<std::uint8_t>(c.expectedReads)));
    }
}

TEST_F(HidRawTest, AReplyThatEndsInSilenceIsNotCalledFull) {
    MakeReader(kLongReports);
    // 30 reports leave room for a 31st, so the silence after them ends the receive.
    for (int i = 0; i < 30; ++i) scripted->QueueInput(Report({0x41}, 65));
    bool full = true;
    ASSERT_EQ(HidRawReceive(
                  handle, buffer, length, [](milliseconds) {}, &full),
              RESULT_OK);
    EXPECT_EQ(length, 30 * 64);
    EXPECT_FALSE(full);
    EXPECT_EQ(scripted->ReadCount(), 31) << "30 reports and the silent read";
}

TEST_F(HidRawTest, AShortReportBringsInNothingOfTheReportBeforeIt) {
    MakeReader(kShortReports);
    // No payload byte is zero here, so leftovers would be visible: a report buffer not cleared
    // between reads would turn the second part into 07 12 13 14 and so on.
    scripted->QueueInput({0x00, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18});
    scripted->QueueInput({0x00, 0x07});
    ASSERT_EQ(HidRawReceive(handle, buffer, length, [](milliseconds) {}), RESULT_OK);
    ASSERT_EQ(length, 16);
    EXPECT_THAT(Bytes(buffer.begin(), buffer.begin() + 16),
                ElementsAreArray(Bytes{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,  //
                                       0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(HidRawTest, AReaderUnpluggedDuringTheReceiveFailsItAndKeepsWhatCame) {
    MakeReader(kShortReports);
    scripted->QueueInput(Report({0x00, 0x04, 0x50, 0x59, 0x41, 0x42}, 9));
    // A pause comes before each read, so the second one falls between the first report and the
    // next read.
    int pausesTaken = 0;
    // The reader goes away in the pause after its first report.
    const Result result = HidRawReceive(handle, buffer, length, [&](milliseconds) {
        if (++pausesTaken == 2) scripted->Vanish();
    });
    EXPECT_EQ(result, RESULT_FAILED);
    // The length is set even though the call failed; a caller can still use the bytes up to it.
    ASSERT_EQ(length, 8) << "the report that came before the failure";
    EXPECT_THAT(Bytes(buffer.begin(), buffer.begin() + 9),
                ElementsAre(0x00, 0x04, 0x50, 0x59, 0x41, 0x42, 0x00, 0x00, 0xEE));
}

TEST_F(HidRawTest, AReplyThatEndsExactlyAtTheLimitIsWholeWhenTheBufferCanLookBeyondIt) {
    struct LimitCase {
        const char* name;
        HidCaps caps;
        int reports;
        int expectedLength;
    };
    const std::vector<LimitCase> cases = {
        {"253 reports of 9 bytes fill 2024 bytes", kShortReports, 253, 2024},
        {"31 reports of 65 bytes leave no room for a 32nd", kLongReports, 31, 1984},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeReader(c.caps);
        for (int i = 0; i < c.reports; ++i) {
            scripted->QueueInput(Report({static_cast<std::uint8_t>(i)},
                                        static_cast<std::size_t>(c.caps.inputReportLength)));
        }
        // The 128 spare bytes have room for one more report of either size. That extra read meets
        // silence and so proves the reply complete, which a buffer of just 2024 bytes would not
        // allow.
        Bytes roomy(2024 + 128, 0xEE);
        bool full = true;
        ASSERT_EQ(HidRawReceive(
                      handle, roomy, length, [](milliseconds) {}, &full),
                  RESULT_OK);
        EXPECT_EQ(length, c.expectedLength);
        EXPECT_FALSE(full) << "silence followed: nothing was cut off";
        EXPECT_EQ(scripted->ReadCount(), c.reports + 1) << "the reports and the silent look";
    }
}

TEST_F(HidRawTest, ADeviceWithAnotherOutputReportLengthFailsTheSendAndWritesNothing) {
    // Sends succeed with lengths 9 and 65. 8, 64 and 66 are each one byte off, so near misses must
    // be refused too. The input length stays valid, which leaves the output length as the only
    // cause.
    for (const int outputLength : {8, 17, 64, 66}) {
        SCOPED_TRACE(outputLength);
        MakeReader(HidCaps{9, outputLength, true});
        EXPECT_EQ(HidRawSend(handle, Bytes{0x00, 0x01, 0x30}, RecordPauses()), RESULT_FAILED);
        EXPECT_TRUE(scripted->Written().empty());
    }
    EXPECT_TRUE(pauses.empty());
}

TEST_F(HidRawTest, ReceiveRefusals) {
    MakeReader(kShortReports);
    // With a report waiting, a read count of 0 proves that the refusals came before any read and
    // not from an empty queue.
    scripted->QueueInput(Report({0x01}, 9));
    EXPECT_EQ(HidRawReceive(DeviceHandle(), buffer, length), RESULT_INVALID);
    EXPECT_EQ(HidRawReceive(handle, std::span<std::uint8_t>(), length), RESULT_INVALID);
    scripted->SetCapabilitiesReadable(false);
    EXPECT_EQ(HidRawReceive(handle, buffer, length), RESULT_FAILED);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(scripted->ReadCount(), 0);
}

TEST_F(HidRawTest, SendAndReceiveWriteNoLogEntry) {
    test::TempDir logDir;
    LogOverrideExecutableDirectory(logDir.Path());
    MakeReader(kShortReports);
    scripted->QueueInput(Report({0x00, 0x02, 0x30, 0x59}, 9));
    EXPECT_EQ(HidRawSend(handle, Bytes{0x00, 0x01, 0x30}, [](milliseconds) {}), RESULT_OK);
    EXPECT_EQ(HidRawReceive(handle, buffer, length, [](milliseconds) {}), RESULT_OK);
    // This fixture does not lift the override itself. The checks above are EXPECT, so this line is
    // reached even when one of them fails.
    LogOverrideExecutableDirectory(std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(logDir.Path()));
}

// The two cases below wait for real silence (about a second each).

TEST(HidRawTimingTest, SilentReaderGivesNothingAfterASecond) {
    auto scripted = std::make_shared<ScriptedPort>(kShortReports);
    Bytes buffer(2024, 0xEE);
    int length = -1;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(HidRawReceive(DeviceHandle(scripted), buffer, length), RESULT_OK);
    // Silence from the start is a successful receive of nothing, not an error.
    EXPECT_EQ(length, 0);
    // One pause of 50 ms and one silent read of 1000 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1050ms);
    EXPECT_EQ(buffer[0], 0xEE);
}

TEST(HidRawTimingTest, FramesJoinAcrossShortGapsAndASecondsGapEndsTheReceive) {
    auto scripted = std::make_shared<ScriptedPort>(kShortReports);
    const DeviceHandle handle(scripted);
    scripted->QueueInput(Report({0x00, 0x02, 0x41, 0x59}, 9));
    // The second frame arrives after about 200 ms, within the second read's time-out. The next
    // read starts near 250 ms and gives up near 1250 ms, before the third frame comes at about
    // 1500 ms.
    std::thread reader([&scripted] {
        std::this_thread::sleep_for(200ms);
        scripted->QueueInput(Report({0x00, 0x02, 0x42, 0x59}, 9));
        std::this_thread::sleep_for(1300ms);
        scripted->QueueInput(Report({0x00, 0x02, 0x43, 0x59}, 9));
    });
    Bytes buffer(2024, 0);
    int length = -1;
    const Result result = HidRawReceive(handle, buffer, length);
    // Joined before any ASSERT can return, since destroying a running std::thread ends the
    // program. It also makes sure the third frame is queued before the last receive.
    reader.join();
    ASSERT_EQ(result, RESULT_OK);
    ASSERT_EQ(length, 16);
    EXPECT_THAT(Bytes(buffer.begin(), buffer.begin() + 16),
                ElementsAreArray(Bytes{0x00, 0x02, 0x41, 0x59, 0, 0, 0, 0,  //
                                       0x00, 0x02, 0x42, 0x59, 0, 0, 0, 0}));

    // The frame after the long gap waits for the next receive.
    const DeviceHandle quick(std::make_shared<InstantSilencePort>(scripted));
    ASSERT_EQ(HidRawReceive(quick, buffer, length, [](milliseconds) {}), RESULT_OK);
    ASSERT_EQ(length, 8);
    // 0x43 marks the third frame, so it was neither lost nor added to the first receive.
    EXPECT_EQ(buffer[2], 0x43);
}

}  // namespace
}  // namespace tarsel
