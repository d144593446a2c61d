// The Windows backend end to end under wine, against the emulated reader that wine_hid_bench
// puts on wine's HID bus: a USB reader 5131:2007 (release 1.06) with its command interface
// (9-byte reports) and a keyboard interface. The tests run in order in one process: the last one
// asks the bench to unplug the reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <thread>

#include "link/hid_device.h"
#include "link/hid_host_registry.h"
#include "platform/windows/windows_hid_host.h"
#include "protocol/identification.h"

namespace tarsel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr std::uint16_t kVendor = 0x5131;
constexpr std::uint16_t kProduct = 0x2007;

// The bench acts on a line of standard output.
void AskTheBench(const char* request) {
    std::printf("%s\n", request);
    std::fflush(stdout);
}

class WindowsHidBus : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { host_ = std::make_shared<WindowsHidHost>(); }
    static void TearDownTestSuite() { host_.reset(); }

    // The reader's interfaces, in enumeration order.
    std::vector<std::string> ReaderPaths() {
        std::vector<std::string> paths;
        for (const std::string& path : host_->EnumeratePaths()) {
            const auto ids = host_->PeekAttributes(path);
            if (ids && ids->vendorId == kVendor && ids->productId == kProduct)
                paths.push_back(path);
        }
        return paths;
    }

    // The one interface that opens: the command interface.
    std::string CommandInterface() {
        for (const std::string& path : ReaderPaths()) {
            if (host_->Open(path).port) return path;
        }
        return {};
    }

    // Waits for a device event of this kind naming the reader.
    bool WaitForEvent(DeviceEventKind kind, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!WaitForEventHandle(host_->EventDescriptor(), 500ms)) continue;
            for (const DeviceEvent& event : host_->TakeDeviceEvents()) {
                if (event.kind == kind &&
                    event.name.find("VID_5131&PID_2007") != std::string::npos) {
                    return true;
                }
            }
        }
        return false;
    }

    static std::shared_ptr<WindowsHidHost> host_;
};

std::shared_ptr<WindowsHidHost> WindowsHidBus::host_;

TEST_F(WindowsHidBus, FindsTheReaderWithItsIdsAndReportLengths) {
    const std::vector<std::string> paths = ReaderPaths();
    ASSERT_EQ(paths.size(), 2u) << "both interfaces of the emulated reader are listed";
    for (const std::string& path : paths) {
        EXPECT_THAT(path, HasSubstr("vid_5131&pid_2007")) << "device names carry the IDs";
    }
    int opened = 0;
    for (const std::string& path : paths) {
        const OpenResult result = host_->Open(path);
        if (!result.port) {
            EXPECT_EQ(result.error, OpenError::HeldBySystem) << path;
            continue;
        }
        ++opened;
        const auto attributes = result.port->Attributes();
        ASSERT_TRUE(attributes.has_value());
        EXPECT_EQ(attributes->vendorId, kVendor);
        EXPECT_EQ(attributes->productId, kProduct);
        // wine's HID bus does not pass the USB release number on (it reports 0), so it is not
        // checked here.
        const auto caps = result.port->Capabilities();
        ASSERT_TRUE(caps.has_value());
        EXPECT_EQ(caps->inputReportLength, 9);
        EXPECT_EQ(caps->outputReportLength, 9);
        EXPECT_TRUE(caps->outputLayoutMatches);
    }
    EXPECT_EQ(opened, 1) << "the keyboard interface is the system's";
}

TEST_F(WindowsHidBus, ExchangesTheVersionCommandByteForByte) {
    const std::string path = CommandInterface();
    ASSERT_FALSE(path.empty());
    const OpenResult opened = host_->Open(path);
    ASSERT_TRUE(opened.port);
    const Bytes request = {0x00, 0x00, 0x01, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_EQ(opened.port->WriteReport(request, 1000ms), IoStatus::Ok);
    std::array<std::uint8_t, 9> reply{};
    const ReadResult read = opened.port->ReadReport(reply, 2000ms);
    ASSERT_EQ(read.status, IoStatus::Ok);
    ASSERT_EQ(read.length, 9u);
    EXPECT_EQ(Bytes(reply.begin(), reply.end()),
              (Bytes{0x00, 0x00, 0x06, 0x30, 0x59, 0x56, 0x31, 0x2E, 0x30}));
}

// Two replies waiting at once, read into a buffer with room for many reports: each read hands
// over exactly one report (InputReportByteLength bytes), and the second reply is not lost.
TEST_F(WindowsHidBus, EachReadTakesExactlyOneReport) {
    const std::string path = CommandInterface();
    ASSERT_FALSE(path.empty());
    const OpenResult opened = host_->Open(path);
    ASSERT_TRUE(opened.port);
    const Bytes request = {0x00, 0x00, 0x01, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_EQ(opened.port->WriteReport(request, 1000ms), IoStatus::Ok);
    ASSERT_EQ(opened.port->WriteReport(request, 1000ms), IoStatus::Ok);
    std::this_thread::sleep_for(500ms);  // both replies queued before the first read
    const Bytes reply = {0x00, 0x00, 0x06, 0x30, 0x59, 0x56, 0x31, 0x2E, 0x30};
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        std::array<std::uint8_t, 64> buffer{};
        const ReadResult read = opened.port->ReadReport(buffer, 2000ms);
        ASSERT_EQ(read.status, IoStatus::Ok);
        ASSERT_EQ(read.length, 9u);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 9), reply);
    }
}

TEST_F(WindowsHidBus, IdentifiesTheReaderOverTheLink) {
    UseHidHost(host_);
    const std::string path = CommandInterface();
    ASSERT_FALSE(path.empty());
    OpenError why = OpenError::None;
    DeviceHandle handle = HidOpenPath(path, &why);
    ASSERT_TRUE(handle) << static_cast<int>(why);
    std::array<std::uint8_t, kIdentificationTextSize> version{};
    EXPECT_EQ(CMD_GET_VERSION(handle, version), RESULT_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(version.data()), "V1.0");
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    EXPECT_EQ(CMD_GET_DEVICE_ID(handle, &high, &low, 1000), RESULT_OK);
    EXPECT_EQ(high, 0x0B);
    EXPECT_EQ(low, 0x0B);
    handle.Close();
    UseHidHost(nullptr);
}

TEST_F(WindowsHidBus, ReadsTimeOutAndEndAtACancelOrAClose) {
    const OpenResult opened = host_->Open(CommandInterface());
    ASSERT_TRUE(opened.port);
    std::array<std::uint8_t, 9> buffer{};
    EXPECT_EQ(opened.port->ReadReport(buffer, 300ms).status, IoStatus::TimedOut);

    CancelToken cancel;
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(200ms);
        cancel.Cancel();
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(opened.port->ReadReport(buffer, 20000ms, &cancel).status, IoStatus::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    canceller.join();

    std::thread closer([&opened] {
        std::this_thread::sleep_for(200ms);
        opened.port->Close();
    });
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(opened.port->ReadReport(buffer, 20000ms).status, IoStatus::Failed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    closer.join();
    EXPECT_EQ(opened.port->WriteReport(Bytes(9, 0), 100ms), IoStatus::Failed);
}

// Unplugging reaches the program as a removal naming the reader, and its open port fails. (A
// reader plugged in again by the testbed is not announced by wine 8's HID bus, so arrival is
// tested with the other hosts only.)
TEST_F(WindowsHidBus, UnplugArrivesAsADeviceEventAndFailsTheOpenPort) {
    const OpenResult opened = host_->Open(CommandInterface());
    ASSERT_TRUE(opened.port);
    host_->TakeDeviceEvents();
    AskTheBench("TARSEL-HIDBUS-UNPLUG");
    EXPECT_TRUE(WaitForEvent(DeviceEventKind::Removal, 30s));
    std::array<std::uint8_t, 9> buffer{};
    EXPECT_EQ(opened.port->ReadReport(buffer, 2000ms).status, IoStatus::Failed);
}

}  // namespace
}  // namespace tarsel
