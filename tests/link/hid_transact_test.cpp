#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "link/activity_log.h"
#include "link/hid_device.h"
#include "support/scripted_port.h"

namespace tarsel {
namespace {

using test::Bytes;
using test::ScriptedPort;
using ::testing::Each;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr HidCaps kShortReports{9, 9, true};
constexpr HidCaps kLongReports{65, 65, true};

Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class HidTransactTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogOverrideExecutableDirectory(logDir.Path());
    }
    void TearDown() override { LogOverrideExecutableDirectory(std::nullopt); }

    std::shared_ptr<ScriptedPort> MakePort(HidCaps caps) {
        auto port = std::make_shared<ScriptedPort>(caps);
        handle = DeviceHandle(port);
        return port;
    }

    std::string TodaysLog() const {
        return test::ReadFile(logDir.Path() + "/" + DayLogFileName(std::chrono::system_clock::now()));
    }

    test::TempDir logDir;
    DeviceHandle handle;
    Bytes reply = Bytes(150, 0xEE);
    int replyLength = -1;
};

struct LayoutCase {
    const char* name;
    HidCaps caps;
    Bytes request;
    std::vector<Bytes> expectedReports;
};

TEST_F(HidTransactTest, CutsRequestsIntoReportsWithZeroFill) {
    const Bytes nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Bytes twentyFive;
    for (std::uint8_t i = 1; i <= 25; ++i) twentyFive.push_back(i);
    const std::vector<LayoutCase> cases = {
        {"3 bytes in 9-byte reports", kShortReports, {0x00, 0x01, 0x30},
         {{0x00, 0x00, 0x01, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00}}},
        {"3 bytes in 65-byte reports", kLongReports, {0x00, 0x01, 0x30},
         {Concat({{0x00, 0x00, 0x01, 0x30}, Zeros(61)})}},
        {"8 bytes fill one 9-byte report", kShortReports, {1, 2, 3, 4, 5, 6, 7, 8},
         {{0x00, 1, 2, 3, 4, 5, 6, 7, 8}}},
        {"9 bytes take two 9-byte reports", kShortReports, nine,
         {{0x00, 1, 2, 3, 4, 5, 6, 7, 8}, {0x00, 9, 0, 0, 0, 0, 0, 0, 0}}},
        {"25 bytes take four 9-byte reports", kShortReports, twentyFive,
         {{0x00, 1, 2, 3, 4, 5, 6, 7, 8},
          {0x00, 9, 10, 11, 12, 13, 14, 15, 16},
          {0x00, 17, 18, 19, 20, 21, 22, 23, 24},
          {0x00, 25, 0, 0, 0, 0, 0, 0, 0}}},
        {"25 bytes take one 65-byte report", kLongReports, twentyFive,
         {Concat({{0x00}, twentyFive, Zeros(39)})}},
        {"an empty request still sends one report of zeros", kShortReports, {},
         {Zeros(9)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto port = MakePort(c.caps);
        // A reply of length field 2 keeps the exchange short.
        port->QueueInput(Concat({{0x00, 0x00, 0x02, 0x30, 0x59}, Zeros(static_cast<std::size_t>(c.caps.inputReportLength) - 5)}));
        EXPECT_EQ(HidTransact(handle, c.request, reply, replyLength, 200), RESULT_OK);
        EXPECT_THAT(port->Written(), ElementsAreArray(c.expectedReports));
    }
}

struct JoinCase {
    const char* name;
    HidCaps caps;
    std::vector<Bytes> inputReports;
    Bytes expectedReply;
    int expectedReads;
};

TEST_F(HidTransactTest, JoinsInputReportsUntilTheAnnouncedLengthIsComplete) {
    const Bytes reply28 = {0x00, 0x1C, 0x30, 0x59, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                           12,   13,   14,   15,   16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    const std::vector<JoinCase> cases = {
        {"length 4 is complete after one 9-byte report; the rest is dropped", kShortReports,
         {{0x00, 0x00, 0x04, 0x30, 0x59, 0x41, 0x42, 0x77, 0x88}},
         {0x00, 0x04, 0x30, 0x59, 0x41, 0x42},
         1},
        {"length 28 needs four 9-byte reports", kShortReports,
         {{0x00, 0x00, 0x1C, 0x30, 0x59, 1, 2, 3, 4},
          {0x00, 5, 6, 7, 8, 9, 10, 11, 12},
          {0x00, 13, 14, 15, 16, 17, 18, 19, 20},
          {0x00, 21, 22, 23, 24, 25, 26, 0x99, 0x99}},
         reply28,
         4},
        {"length 28 fits one 65-byte report", kLongReports,
         {Concat({{0x00}, reply28, Zeros(34)})},
         reply28,
         1},
        {"a zero length field is a complete 2-byte reply", kShortReports,
         {{0x00, 0x00, 0x00, 0x30, 0x59, 0, 0, 0, 0}},
         {0x00, 0x00},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto port = MakePort(c.caps);
        for (const auto& report : c.inputReports) port->QueueInput(report);
        std::fill(reply.begin(), reply.end(), 0xEE);
        ASSERT_EQ(HidTransact(handle, Bytes{0x00, 0x01, 0x30}, reply, replyLength, 200), RESULT_OK);
        ASSERT_EQ(replyLength, static_cast<int>(c.expectedReply.size()));
        EXPECT_THAT(Bytes(reply.begin(), reply.begin() + replyLength), ElementsAreArray(c.expectedReply));
        EXPECT_EQ(reply[static_cast<std::size_t>(replyLength)], 0xEE) << "nothing written past the reply";
        EXPECT_EQ(port->ReadCount(), c.expectedReads);
    }
}

TEST_F(HidTransactTest, TracesRequestAndReplyInTheDayFile) {
    auto port = MakePort(kShortReports);
    port->QueueInput({0x00, 0x00, 0x04, 0x30, 0x59, 0x41, 0x42, 0x00, 0x00});
    ASSERT_EQ(HidTransact(handle, Bytes{0x00, 0x01, 0x30}, reply, replyLength, 200), RESULT_OK);
    const std::string log = TodaysLog();
    EXPECT_THAT(log, HasSubstr("]TX: 00 01 30 \r\n["));
    EXPECT_THAT(log, HasSubstr("]RX: 00 04 30 59 41 42 "));
    EXPECT_EQ(log.substr(log.size() - 6), "41 42 ") << "the newest entry has no line break after it";
}

TEST_F(HidTransactTest, SilentDeviceFailsAfterTheTimeoutWithOnlyTheTxTrace) {
    auto port = MakePort(kShortReports);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HidTransact(handle, Bytes{0x00, 0x01, 0x30}, reply, replyLength, 300), RESULT_FAILED);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // 100 ms after the write, 50 ms before the read, then the 300 ms wait.
    EXPECT_GE(elapsed, std::chrono::milliseconds(440));
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
    EXPECT_EQ(replyLength, -1);
    EXPECT_EQ(reply[0], 0xEE);
    const std::string log = TodaysLog();
    EXPECT_THAT(log, HasSubstr("TX: 00 01 30 "));
    EXPECT_THAT(log, Not(HasSubstr("RX")));
}

TEST_F(HidTransactTest, ReplyNeverCompletedFailsAndDiscardsWhatWasJoined) {
    auto port = MakePort(kShortReports);
    port->QueueInput({0x00, 0x00, 0x1C, 0x30, 0x59, 1, 2, 3, 4});  // announces 30, sends 8
    EXPECT_EQ(HidTransact(handle, Bytes{0x00, 0x01, 0x30}, reply, replyLength, 100), RESULT_FAILED);
    EXPECT_EQ(reply[0], 0xEE);
    EXPECT_THAT(TodaysLog(), Not(HasSubstr("RX")));
}

TEST_F(HidTransactTest, OddOutputReportLengthWritesNothingButStillReads) {
    auto port = MakePort(HidCaps{9, 8, true});
    EXPECT_EQ(HidTransact(handle, Bytes{0x00, 0x01, 0x30}, reply, replyLength, 100), RESULT_FAILED);
    EXPECT_TRUE(port->Written().empty());
    EXPECT_EQ(port->ReadCount(), 1);
}

TEST_F(HidTransactTest, RefusesDevicesItCannotServeBeforeWritingAnything) {
    struct Case {
        const char* name;
        HidCaps caps;
        bool capsReadable;
    };
    const Case cases[] = {
        {"capabilities unreadable", kShortReports, false},
        {"numbered reports (output layout does not match)", HidCaps{9, 9, false}, true},
        {"input reports longer than the 128-byte report buffer", HidCaps{200, 9, true}, true},
        // The second byte of the length field would only come with the next report.
        {"input reports too short for the length field", HidCaps{2, 9, true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto port = MakePort(c.caps);
        port->SetCapabilitiesReadable(c.capsReadable);
        EXPECT_EQ(HidTransact(handle, Bytes{0x00, 0x01, 0x30}, reply, replyLength, 100), RESULT_FAILED);
        EXPECT_TRUE(port->Written().empty());
        EXPECT_EQ(port->ReadCount(), 0);
    }
    EXPECT_EQ(TodaysLog(), "");
}

TEST_F(HidTransactTest, NoDeviceIsInvalidAndLogsNothing) {
    EXPECT_EQ(HidTransact(DeviceHandle(), Bytes{0x00, 0x01, 0x30}, reply, replyLength, 100), RESULT_INVALID);
    EXPECT_EQ(TodaysLog(), "");
}

TEST_F(HidTransactTest, ReplyAnnouncingMoreThanTheBufferIsRefusedWithoutOverrun) {
    for (const Bytes& first : {Bytes{0x00, 0xFF, 0xFF, 0x30, 0x59, 1, 2, 3, 4},    // 65537 bytes
                               Bytes{0x00, 0x00, 0x1D, 0x30, 0x59, 1, 2, 3, 4}}) {  // 31 > 30
        SCOPED_TRACE(static_cast<int>(first[2]));
        auto port = MakePort(kShortReports);
        port->QueueInput(first);
        Bytes small(30, 0xEE);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(HidTransact(handle, Bytes{0x00, 0x01, 0x30}, small, replyLength, 200), RESULT_FAILED);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        EXPECT_THAT(small, Each(0xEE));
        EXPECT_EQ(port->ReadCount(), 2) << "one report joined, then a wait for the rest to drop";
    }
    EXPECT_THAT(TodaysLog(), HasSubstr("RX refused, announces 65537 bytes, room for 30: FF FF 30 59 01 02 03 04 "));
}

TEST_F(HidTransactTest, RestOfARefusedReplyIsDroppedAndTheNextExchangeWorks) {
    auto port = MakePort(kShortReports);
    // Announces 31 bytes (one more than the 30-byte buffer) and sends all of them.
    port->QueueInput({0x00, 0x00, 0x1D, 0x30, 0x59, 1, 2, 3, 4});
    port->QueueInput({0x00, 5, 6, 7, 8, 9, 10, 11, 12});
    port->QueueInput({0x00, 13, 14, 15, 16, 17, 18, 19, 20});
    port->QueueInput({0x00, 21, 22, 23, 24, 25, 26, 27, 0});
    Bytes small(30, 0);
    EXPECT_EQ(HidTransact(handle, Bytes{0x00, 0x01, 0x30}, small, replyLength, 200), RESULT_FAILED);
    port->QueueInput({0x00, 0x00, 0x02, 0x30, 0x59, 0, 0, 0, 0});
    ASSERT_EQ(HidTransact(handle, Bytes{0x00, 0x01, 0x30}, small, replyLength, 200), RESULT_OK);
    EXPECT_THAT(Bytes(small.begin(), small.begin() + replyLength), ElementsAreArray(Bytes{0x00, 0x02, 0x30, 0x59}));
}

TEST_F(HidTransactTest, RefusedReplyWhollyInItsFirstReportLeavesTheNextReportAlone) {
    auto port = MakePort(kLongReports);
    // Announces 38 bytes, more than the 30-byte buffer, and the one 65-byte report holds them all.
    port->QueueInput(Concat({{0x00, 0x00, 0x24, 0x30, 0x59}, Bytes(34, 0x41), Zeros(26)}));
    // A swipe arriving right after it.
    const Bytes swipe = Concat({{0x00, 0x00, 0x06, 0x41, 0x59, 0x00, 0x00, 0x00, 0x01}, Zeros(56)});
    port->QueueInput(swipe);
    Bytes small(30, 0xEE);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HidTransact(handle, Bytes{0x00, 0x01, 0x30}, small, replyLength, 5000), RESULT_FAILED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(port->ReadCount(), 1);
    EXPECT_THAT(small, Each(0xEE));

    Bytes next(128, 0);
    const ReadResult read = handle->ReadReport(next, std::chrono::milliseconds(0));
    ASSERT_EQ(read.status, IoStatus::Ok);
    EXPECT_THAT(Bytes(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(read.length)),
                ElementsAreArray(swipe));
}

TEST_F(HidTransactTest, DeviceVanishingMidExchangeFailsAtOnce) {
    auto port = MakePort(kShortReports);
    port->QueueInput({0x00, 0x00, 0x1C, 0x30, 0x59, 1, 2, 3, 4});
    std::thread unplug([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(180));
        port->Vanish();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HidTransact(handle, Bytes{0x00, 0x01, 0x30}, reply, replyLength, 5000), RESULT_FAILED);
    unplug.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

}  // namespace
}  // namespace tarsel
