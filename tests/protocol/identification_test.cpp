/*
 * Runs the version, reader information and device ID commands against a simulated reader and
 * checks three things: the frame that went out, the result code and what the output buffers hold
 * afterwards. The fixture registers a simulated host globally, opens the reader by path and undoes
 * both after each test. Its tests run once per report size; the silent-reader test stands outside
 * that suite, so its wait of five seconds is spent only once.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "link/activity_log.h"
#include "link/hid_device.h"
#include "link/hid_host_registry.h"
#include "protocol/identification.h"
#include "sim/sim_hid_host.h"
#include "support/scripted_port.h"

namespace tarsel {
namespace {

using test::Bytes;
using ::testing::Each;
using ::testing::ElementsAre;

// The identification commands against the virtual reader, over both report sizes.
class IdentificationTest : public ::testing::TestWithParam<int> {
  protected:
    // HidOpenPath gets nothing but a path, so the host that knows sim:0 has to be registered
    // before the call.
    void SetUp() override {
        LogOverrideExecutableDirectory(logDir.Path());
        host = std::make_shared<sim::SimHidHost>();
        reader = host->AddInterface("sim:0", 0x5131, 0x2007);
        reader->SetReportLength(GetParam());
        UseHidHost(host);
        handle = HidOpenPath("sim:0");
        ASSERT_TRUE(handle);
    }
    // The host and the log directory are process-wide overrides; left in place they would leak
    // into the next test. GoogleTest calls this even when the ASSERT in SetUp failed, so handle
    // may be empty here.
    void TearDown() override {
        handle.Close();
        UseHidHost(nullptr);
        LogOverrideExecutableDirectory(std::nullopt);
    }

    // The frame bytes of every command the reader received (report IDs and fill stripped by
    // taking the first report's payload up to the frame's own length).
    Bytes FirstFrameWritten() const {
        const auto reports = reader->WrittenReports();
        if (reports.empty()) return {};
        const Bytes& first = reports.front();
        // Byte 0 is the report ID; bytes 1 and 2 hold the frame's length, high byte first, not
        // counting themselves, hence the + 2. With 00 01 30 after the ID, the length is 1 + 2 = 3
        // and all three bytes are returned. The frame has to fit into the first report.
        const std::size_t length = static_cast<std::size_t>(first[1] << 8 | first[2]) + 2;
        return Bytes(first.begin() + 1, first.begin() + 1 + static_cast<std::ptrdiff_t>(length));
    }

    test::TempDir logDir;
    std::shared_ptr<sim::SimHidHost> host;
    std::shared_ptr<sim::VirtualReader> reader;
    DeviceHandle handle;
};

TEST_P(IdentificationTest, ReadsVersionTextAndInfoText) {
    reader->SetVersionText("V1.06 test");
    std::array<std::uint8_t, 200> text{};
    ASSERT_EQ(CMD_GET_VERSION(handle, text), RESULT_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(text.data()), "V1.06 test");
    EXPECT_THAT(FirstFrameWritten(), ElementsAre(0x00, 0x01, 0x30));

    // FirstFrameWritten looks at the oldest report, which would otherwise still be the version
    // command's.
    reader->ClearWrittenReports();
    reader->SetReaderInfoText("reader info");
    text.fill(0);
    ASSERT_EQ(CMD_GET_READER_INFO(handle, text), RESULT_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(text.data()), "reader info");
    EXPECT_THAT(FirstFrameWritten(), ElementsAre(0x00, 0x01, 0x50));
}

TEST_P(IdentificationTest, TakesEveryTextTheCallersBufferHoldsAndRefusesLongerOnes) {
    struct Case {
        const char* name;
        Result (*command)(const DeviceHandle&, std::span<std::uint8_t>);
        std::size_t textLength;
        std::size_t bufferSize;
        Result expected;
    };
    // The limit is the text plus its terminating zero: 199 + 1 just fills 200 bytes, 200 + 1 does
    // not fit, and 27 + 1 is too much for 20.
    const Case cases[] = {
        {"a 27-character version", CMD_GET_VERSION, 27, 200, RESULT_OK},
        {"a 60-character reader information", CMD_GET_READER_INFO, 60, 200, RESULT_OK},
        {"199 characters and the terminating zero fill 200 bytes", CMD_GET_VERSION, 199, 200,
         RESULT_OK},
        {"200 characters leave no room for the zero", CMD_GET_READER_INFO, 200, 200, RESULT_FAILED},
        {"a smaller buffer still refuses a longer text", CMD_GET_VERSION, 27, 20, RESULT_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sent;
        // The letters repeat after 26, which is no divisor of the 8 or 64 payload bytes in a
        // report, so a lost or swapped report in mid-text would change the string.
        for (std::size_t i = 0; i < c.textLength; ++i) sent += static_cast<char>('A' + i % 26);
        reader->SetVersionText(sent);
        reader->SetReaderInfoText(sent);
        std::vector<std::uint8_t> text(c.bufferSize, 0);
        ASSERT_EQ(c.command(handle, text), c.expected);
        if (c.expected == RESULT_OK) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data())), sent);
        } else {
            // A refused text must not be copied in part: the buffer keeps the zeros it started
            // with.
            EXPECT_THAT(text, Each(0x00));
        }
    }
}

TEST_P(IdentificationTest, ReadsTheDeviceIdHighByteFirst) {
    reader->SetDeviceId(0xA1B2);
    std::uint8_t high = 0, low = 0;
    ASSERT_EQ(CMD_GET_DEVICE_ID(handle, &high, &low, 2000), RESULT_OK);
    EXPECT_EQ(high, 0xA1);
    EXPECT_EQ(low, 0xB2);
    EXPECT_THAT(FirstFrameWritten(), ElementsAre(0x00, 0x01, 0x44));
}

TEST_P(IdentificationTest, ReplyEdgeCases) {
    struct Case {
        const char* name;
        Bytes rawReply;
        Result expected;
        std::uint8_t high, low;
    };
    const Case cases[] = {
        {"accepted with an empty payload gives 00 00",
         {0x00, 0x02, 0x44, 0x59},
         RESULT_OK,
         0x00,
         0x00},
        {"a status other than Y is refused",
         {0x00, 0x04, 0x44, 0x4E, 0x12, 0x34},
         RESULT_FAILED,
         0xEE,
         0xEE},
        {"another reply code is accepted when the status is Y",
         {0x00, 0x04, 0x7A, 0x59, 0x12, 0x34},
         RESULT_OK,
         0x12,
         0x34},
        {"a reply shorter than four bytes is refused",
         {0x00, 0x01, 0x44},
         RESULT_FAILED,
         0xEE,
         0xEE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reader->QueueRawReply(c.rawReply);
        // 0xEE marks outputs the command did not write. A refusal leaves them alone, while an
        // accepted reply without data sets both to zero. In the raw replies two length bytes come
        // first, then the reply code, the status (0x59 is Y) and the data.
        std::uint8_t high = 0xEE, low = 0xEE;
        EXPECT_EQ(CMD_GET_DEVICE_ID(handle, &high, &low, 2000), c.expected);
        EXPECT_EQ(high, c.high);
        EXPECT_EQ(low, c.low);
    }
}

TEST_P(IdentificationTest, MissingOutputOrReaderSendsNothing) {
    std::uint8_t byte = 0;
    EXPECT_EQ(CMD_GET_DEVICE_ID(handle, &byte, nullptr, 2000), RESULT_INVALID);
    EXPECT_EQ(CMD_GET_DEVICE_ID(handle, nullptr, &byte, 2000), RESULT_INVALID);
    // Checked before the calls with an empty handle, so it shows that the null outputs were
    // noticed before anything was written.
    EXPECT_TRUE(reader->WrittenReports().empty());
    std::array<std::uint8_t, 200> text{};
    EXPECT_EQ(CMD_GET_VERSION(DeviceHandle(), text), RESULT_INVALID);
    EXPECT_EQ(CMD_GET_DEVICE_ID(DeviceHandle(), &byte, &byte, 2000), RESULT_INVALID);
}

TEST_P(IdentificationTest, LateAnswerWithinTheTimeoutIsTaken) {
    reader->SetReplyDelay(std::chrono::milliseconds(600));
    std::uint8_t high = 0, low = 0;
    // The timeout is in milliseconds: a reply after 600 arrives within 2000 but misses 300.
    EXPECT_EQ(CMD_GET_DEVICE_ID(handle, &high, &low, 2000), RESULT_OK);
    EXPECT_EQ(CMD_GET_DEVICE_ID(handle, &high, &low, 300), RESULT_FAILED);
}

// Each size includes the report ID byte, leaving 8 or 64 bytes of payload. GoogleTest allows only
// letters, digits and underscores in the name suffix.
INSTANTIATE_TEST_SUITE_P(ReportSizes, IdentificationTest, ::testing::Values(9, 65),
                         [](const auto& param) {
                             return std::to_string(param.param) + "ByteReports";
                         });

TEST(IdentificationSilentReader, VersionFailsAfterFiveSecondsAndLeavesTheTextUntouched) {
    test::TempDir logDir;
    LogOverrideExecutableDirectory(logDir.Path());
    auto host = std::make_shared<sim::SimHidHost>();
    auto reader = host->AddInterface("sim:0", 0x5131, 0x2007);
    reader->SetSilent(true);
    UseHidHost(host);
    DeviceHandle handle = HidOpenPath("sim:0");
    std::array<std::uint8_t, 200> text;
    // A pattern other than zero, so that even a buffer cleared on failure would be noticed.
    text.fill(0xEE);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CMD_GET_VERSION(handle, text), RESULT_FAILED);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // CMD_GET_VERSION takes no timeout argument, so its built-in wait is measured: a lower value
    // would mean it gave up early, and the upper bound leaves slack for a busy machine.
    EXPECT_GE(elapsed, std::chrono::milliseconds(5150));
    EXPECT_LT(elapsed, std::chrono::milliseconds(6500));
    EXPECT_THAT(text, Each(0xEE));
    UseHidHost(nullptr);
    LogOverrideExecutableDirectory(std::nullopt);
}

}  // namespace
}  // namespace tarsel
