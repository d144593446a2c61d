// The Linux backend against emulated hidraw devices: enumeration, the report exchange through the
// device link, failure and cancellation of reads, and hot-plug events.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "link/activity_log.h"
#include "link/hid_device.h"
#include "link/hid_enum.h"
#include "link/hid_host_registry.h"
#include "platform/linux/linux_hid_host.h"
#include "umockdev_support.h"

namespace tarsel {
namespace {

using mockdev::Bytes;
using mockdev::UsbReaderIdentity;
using mockdev::VendorReaderDescriptor;
using mockdev::VersionResponder;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Paths = std::vector<std::string>;

constexpr std::uint16_t kReaderVendor = 0x5131;
constexpr std::uint16_t kReaderProduct = 0x2007;
constexpr std::uint16_t kOtherReaderVendor = 0x0483;
constexpr std::uint16_t kOtherReaderProduct = 0x572B;

// Waits longer than any step here should take; a step that needs it has failed.
constexpr milliseconds kLongWait{5000};

milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// Takes its own copy, so the caller's bytes stay as they are. A size below the current length
// would cut instead of pad.
Bytes ZeroPadded(Bytes bytes, std::size_t size) {
    bytes.resize(size, 0x00);
    return bytes;
}

using Events = std::vector<std::pair<DeviceEventKind, std::string>>;

// Events of the host, waiting on its descriptor as an event loop would.
Events WaitForEvents(HidHost& host, milliseconds timeout = milliseconds{2000}) {
    // Fixed once, so wake-ups that bring no event do not extend the total wait.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        Events events;
        // Events are taken before the time is checked, so a zero timeout still collects what is
        // ready. The first batch that is not empty is returned at once: a test that expects
        // several events needs them in one batch.
        for (DeviceEvent& event : host.TakeDeviceEvents()) {
            events.emplace_back(event.kind, std::move(event.name));
        }
        // Rounds down to whole milliseconds, so a remainder of 0.6 ms counts as expired. Below
        // this check poll gets at least 1, and never a negative value, which would make it wait
        // without limit.
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (!events.empty() || left <= milliseconds::zero()) return events;
        // The result of poll is not needed: after readiness, a timeout or an interruption the loop
        // asks the host again and works out the remaining time anew.
        pollfd ready{host.EventDescriptor(), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(left.count()));
    }
}

class LinuxBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(umockdev_in_mock_environment())
            << "run with LD_PRELOAD=libumockdev-preload.so.0";
        // An array and not a literal, because mkdtemp puts the generated name into it.
        char logDir[] = "/tmp/tarsel-linux-test-XXXXXX";
        ASSERT_NE(::mkdtemp(logDir), nullptr);
        logDir_ = logDir;
        LogOverrideExecutableDirectory(logDir_);
        // Created before a test plugs anything in, so the host can see the arrivals. The fixture
        // keeps its own reference because tests also call the host directly, past the device link.
        host_ = std::make_shared<LinuxHidHost>();
        UseHidHost(host_);
    }

    void TearDown() override {
        // The registry lets go of the host first, then the fixture, both while testbed_ still
        // keeps the emulation on. This also runs after a failed SetUp, when host_ may be null and
        // logDir_ empty.
        UseHidHost(nullptr);
        host_.reset();
        LogOverrideExecutableDirectory(std::nullopt);
        if (!logDir_.empty()) std::filesystem::remove_all(logDir_);
    }

    // One reader with a single interface at /dev/hidraw<minor>, open through the device link.
    DeviceHandle OpenReader(int minor, const Bytes& descriptor) {
        testbed_.AddUsbReader({"1-1", kReaderVendor, kReaderProduct, 0x0100, {minor}}, descriptor);
        // Starts as an error, so the check below passes only if HidOpenPath really wrote None.
        OpenError why = OpenError::Other;
        DeviceHandle handle = HidOpenPath("/dev/hidraw" + std::to_string(minor), &why);
        // ASSERT cannot be used in a function that returns a value. A failed open is recorded here
        // and the empty handle returned, so callers assert on the handle before they use it.
        EXPECT_EQ(why, OpenError::None);
        return handle;
    }

    mockdev::Testbed testbed_;  // first, so the emulation is on before anything else starts
    std::shared_ptr<LinuxHidHost> host_;
    std::string logDir_;
};

struct ExchangeCase {
    const char* name;
    std::uint8_t payload;  // data bytes per report
    // The payload plus the report ID byte: 8 gives 9, 64 gives 65. The ID byte counts even though
    // these readers do not number their reports.
    int reportLength;
    Bytes written;  // the one output report the version command becomes
};

// Keeps the test names readable: gtest would otherwise dump the case's bytes.
void PrintTo(const ExchangeCase& c, std::ostream* os) {
    *os << c.name;
}

// LinuxBackendTest is already a gtest Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class VersionExchangeTest : public LinuxBackendTest,
                            public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(VersionExchangeTest, FindsOpensAndAsksTheReader) {
    const ExchangeCase& c = GetParam();
    testbed_.AddUsbReader({"1-1", kReaderVendor, kReaderProduct, 0x0100, {0}},
                          VendorReaderDescriptor(c.payload));
    mockdev::FakeHidraw& reader = testbed_.Device("/dev/hidraw0");
    // In place before the command is sent, because HidTransact waits for the answer in the same
    // call.
    reader.SetResponder(VersionResponder(c.payload));

    // The product ID comes first here, while the identity given to AddUsbReader starts with the
    // vendor ID. Both are 16-bit numbers, so the compiler does not notice a swap.
    const Paths paths = HidEnumDevices(kReaderProduct, kReaderVendor);
    ASSERT_EQ(paths, Paths{"/dev/hidraw0"});
    DeviceHandle handle = HidOpenPath(paths[0]);
    ASSERT_TRUE(handle);

    const auto caps = handle->Capabilities();
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->inputReportLength, c.reportLength);
    EXPECT_EQ(caps->outputReportLength, c.reportLength);
    EXPECT_TRUE(caps->outputLayoutMatches);
    const auto attributes = handle->Attributes();
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->vendorId, 0x5131);
    EXPECT_EQ(attributes->productId, 0x2007);
    EXPECT_EQ(attributes->version, 0x0100);

    // The command without a report ID or padding. The link turns these three bytes into a full
    // report, as the expected write further down shows.
    const Bytes getVersion = {0x00, 0x01, 0x30};
    std::uint8_t reply[30] = {};
    int replyLength = 0;
    ASSERT_EQ(HidTransact(handle, getVersion, reply, replyLength, 5000), RESULT_OK);
    // The reply comes back without the report ID and without padding: its second byte, 6, equals
    // the number of bytes that follow it, which makes 8 in total.
    EXPECT_EQ(Bytes(reply, reply + replyLength),
              (Bytes{0x00, 0x06, 0x30, 0x59, 0x56, 0x31, 0x2E, 0x30}));
    // Compares the whole list, so a repeated or additional write fails the test just as a wrong
    // byte does.
    EXPECT_EQ(reader.Written(), std::vector<Bytes>{c.written});
    handle.Close();
    EXPECT_EQ(reader.OpenDescriptorCount(), 0);
}

// The last argument names each test after its case. gtest needs these names to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Readers, VersionExchangeTest,
    ::testing::Values(
        ExchangeCase{
            "NineByteReports", 8, 9, {0x00, 0x00, 0x01, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00}},
        ExchangeCase{"SixtyFiveByteReports", 64, 65, ZeroPadded({0x00, 0x00, 0x01, 0x30}, 65)}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(LinuxBackendTest, InputReportsGetTheirIdByteAndAreCutToTheBuffer) {
    DeviceHandle handle = OpenReader(0, VendorReaderDescriptor(8));
    ASSERT_TRUE(handle);
    mockdev::FakeHidraw& reader = testbed_.Device("/dev/hidraw0");
    // Eight data bytes as the device sends them. The leading 0x00 expected from ReadReport is
    // added by the backend.
    reader.QueueInput({0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18});
    reader.QueueInput({0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28});

    std::uint8_t whole[128] = {};
    const ReadResult first = handle->ReadReport(whole, kLongWait);
    ASSERT_EQ(first.status, IoStatus::Ok);
    EXPECT_EQ(Bytes(whole, whole + first.length),
              (Bytes{0x00, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}));

    // Four bytes hold the ID byte and the first three data bytes, 0x21 to 0x23.
    std::uint8_t small[4] = {};
    const ReadResult second = handle->ReadReport(small, kLongWait);
    ASSERT_EQ(second.status, IoStatus::Ok);
    EXPECT_EQ(Bytes(small, small + second.length), (Bytes{0x00, 0x21, 0x22, 0x23}));

    // Also shows that the cut tail, 0x24 to 0x28, was dropped: if it had been kept, this read
    // would return it instead of timing out.
    EXPECT_EQ(handle->ReadReport(whole, milliseconds{30}).status, IoStatus::TimedOut);
}

TEST_F(LinuxBackendTest, EnumerationKeepsUdevOrderAndSkipsWhatDoesNotMatchOrOpen) {
    const Bytes descriptor = VendorReaderDescriptor(8);
    // Interface 0 has the higher node number: the order must be udev's, not the names'.
    testbed_.AddUsbReader({"1-2", kReaderVendor, kReaderProduct, 0x0100, {5, 2}}, descriptor);
    // Neither ID belongs to a reader looked for below, so this node shows up in the plain list of
    // paths but not in a search.
    testbed_.AddUsbReader({"1-3", 0x046D, 0xC52B, 0x1201, {3}}, descriptor);
    testbed_.AddUsbReader({"1-4", kReaderVendor, kReaderProduct, 0x0100, {4}}, descriptor);
    testbed_.AddUsbReader({"1-5", kOtherReaderVendor, kOtherReaderProduct, 0x0200, {6}},
                          descriptor);
    // This node has the IDs that are searched for, so the failing open is what keeps it out of the
    // result.
    testbed_.BreakNode("/dev/hidraw4");

    // The host lists every node without filtering, the foreign and the broken one included.
    // HidEnumDevices does the selecting.
    EXPECT_EQ(host_->EnumeratePaths(), (Paths{"/dev/hidraw5", "/dev/hidraw2", "/dev/hidraw3",
                                              "/dev/hidraw4", "/dev/hidraw6"}));
    EXPECT_EQ(HidEnumDevices(kReaderProduct, kReaderVendor),
              (Paths{"/dev/hidraw5", "/dev/hidraw2"}));
    EXPECT_EQ(HidEnumDevices(kOtherReaderProduct, kOtherReaderVendor), Paths{"/dev/hidraw6"});
    EXPECT_EQ(HidEnumDevices(kReaderVendor, kReaderProduct), Paths{});  // arguments swapped

    const OpenResult broken = host_->Open("/dev/hidraw4");
    EXPECT_EQ(broken.port, nullptr);
    EXPECT_EQ(broken.error, OpenError::NotFound);
    // A search may open nodes to examine them, but it must not leave a descriptor behind.
    for (const char* node : {"/dev/hidraw5", "/dev/hidraw2", "/dev/hidraw3", "/dev/hidraw6"}) {
        EXPECT_EQ(testbed_.Device(node).OpenDescriptorCount(), 0) << node;
    }
}

TEST_F(LinuxBackendTest, KeyboardAndMouseInterfacesAreNeitherOpenedNorFound) {
    const Bytes vendor = VendorReaderDescriptor(8);
    const Bytes keyboard = mockdev::KeyboardDescriptor();
    // A reader in keyboard mode with a custom interface beside it, and one with only a keyboard.
    testbed_.AddUsbReader({"1-2", kReaderVendor, kReaderProduct, 0x0100, {3, 4}},
                          std::vector<Bytes>{keyboard, vendor});
    testbed_.AddUsbReader({"1-3", kOtherReaderVendor, kOtherReaderProduct, 0x0200, {5}},
                          std::vector<Bytes>{keyboard});

    EXPECT_EQ(HidEnumDevices(kReaderProduct, kReaderVendor), Paths{"/dev/hidraw4"});
    EXPECT_EQ(HidEnumDevices(kOtherReaderProduct, kOtherReaderVendor), Paths{});
    // Starts as None, so HeldBySystem can only come from the call. It sets an interface that is
    // refused as a keyboard apart from a node that is missing.
    OpenError why = OpenError::None;
    EXPECT_FALSE(HidOpenPath("/dev/hidraw3", &why));
    EXPECT_EQ(why, OpenError::HeldBySystem);
    for (const char* node : {"/dev/hidraw3", "/dev/hidraw4", "/dev/hidraw5"}) {
        EXPECT_EQ(testbed_.Device(node).OpenDescriptorCount(), 0) << node;
    }
}

TEST_F(LinuxBackendTest, AttributesAreReadWithoutOpeningTheNode) {
    const Bytes descriptor = VendorReaderDescriptor(8);
    // The version 0x0106 differs from the 0x0100 used in most tests here, so a fixed value would
    // not pass.
    testbed_.AddUsbReader({"1-2", kReaderVendor, kReaderProduct, 0x0106, {5}}, descriptor);
    testbed_.AddOddlyNamedDevice("odd-hid", kOtherReaderVendor, kOtherReaderProduct, 9, descriptor);
    // A node nobody can open still tells who it is.
    testbed_.BreakNode("/dev/hidraw5");

    const auto reader = host_->PeekAttributes("/dev/hidraw5");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->vendorId, kReaderVendor);
    EXPECT_EQ(reader->productId, kReaderProduct);
    EXPECT_EQ(reader->version, 0x0106);
    const auto odd = host_->PeekAttributes("/dev/hidraw9");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->vendorId, kOtherReaderVendor);
    EXPECT_EQ(odd->productId, kOtherReaderProduct);
    EXPECT_FALSE(host_->PeekAttributes("/dev/hidraw7"));
    // The file name matches an existing device and only the directory is wrong, so looking up the
    // last path component alone would not be enough.
    EXPECT_FALSE(host_->PeekAttributes("/tmp/hidraw9"));
    EXPECT_EQ(testbed_.Device("/dev/hidraw9").OpenDescriptorCount(), 0);
}

TEST_F(LinuxBackendTest, InterfacesAreDescribedWithoutOpeningTheNode) {
    const Bytes vendor = VendorReaderDescriptor(8);
    // A reader in keyboard mode: its keyboard interface first, the custom one beside it.
    testbed_.AddUsbReader({"1-2", kReaderVendor, kReaderProduct, 0x0100, {3, 4}},
                          std::vector<Bytes>{mockdev::KeyboardDescriptor(), vendor});
    testbed_.AddOddlyNamedDevice("odd-hid", kOtherReaderVendor, kOtherReaderProduct, 9, vendor);
    // A node nobody can open is still described.
    testbed_.BreakNode("/dev/hidraw4");

    const HidInterfaceInfo keyboard = host_->DescribeInterface("/dev/hidraw3");
    EXPECT_EQ(keyboard.vendorId, std::optional<std::uint16_t>(kReaderVendor));
    EXPECT_EQ(keyboard.productId, std::optional<std::uint16_t>(kReaderProduct));
    // Numbers follow the position in the node list: hidraw3 is interface 0 and hidraw4 is
    // interface 1. The product name belongs to the whole USB device, so both interfaces report the
    // same one.
    EXPECT_EQ(keyboard.interfaceNumber, std::optional<int>(0));
    EXPECT_EQ(keyboard.productName, "Card reader at 1-2");
    EXPECT_EQ(keyboard.keyboardOrMouse, std::optional<bool>(true));

    const HidInterfaceInfo custom = host_->DescribeInterface("/dev/hidraw4");
    EXPECT_EQ(custom.vendorId, std::optional<std::uint16_t>(kReaderVendor));
    EXPECT_EQ(custom.interfaceNumber, std::optional<int>(1));
    EXPECT_EQ(custom.productName, "Card reader at 1-2");
    // Compared as an optional, so that an unknown kind, which is empty, does not pass for a
    // definite false.
    EXPECT_EQ(custom.keyboardOrMouse, std::optional<bool>(false));

    // Not on USB: no interface number, and the HID device's own name.
    const HidInterfaceInfo odd = host_->DescribeInterface("/dev/hidraw9");
    EXPECT_EQ(odd.vendorId, std::optional<std::uint16_t>(kOtherReaderVendor));
    EXPECT_EQ(odd.productId, std::optional<std::uint16_t>(kOtherReaderProduct));
    EXPECT_EQ(odd.interfaceNumber, std::nullopt);
    EXPECT_EQ(odd.productName, "odd-hid");
    EXPECT_EQ(odd.keyboardOrMouse, std::optional<bool>(false));

    for (const char* absent : {"/dev/hidraw7", "/tmp/hidraw9"}) {
        const HidInterfaceInfo none = host_->DescribeInterface(absent);
        EXPECT_FALSE(none.vendorId) << absent;
        EXPECT_FALSE(none.interfaceNumber) << absent;
        EXPECT_TRUE(none.productName.empty()) << absent;
        // Tests that the optional is empty. One that holds false would fail here, because nothing
        // may be claimed about an absent device.
        EXPECT_FALSE(none.keyboardOrMouse) << absent;
    }
    for (const char* node : {"/dev/hidraw3", "/dev/hidraw9"}) {
        EXPECT_EQ(testbed_.Device(node).OpenDescriptorCount(), 0) << node;
    }
}

TEST_F(LinuxBackendTest, NumberedReportsAreRefusedBeforeAnythingIsWritten) {
    // The pair 0x85, 0x01 gives the reports the ID 1, while the link builds its reports with ID 0.
    const Bytes numbered = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01,
                            0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0x91, 0x02, 0xC0};
    DeviceHandle handle = OpenReader(0, numbered);
    // Opening such a device still works. The mismatch shows in its capabilities, and it is the
    // exchange that refuses.
    ASSERT_TRUE(handle);
    const auto caps = handle->Capabilities();
    ASSERT_TRUE(caps);
    EXPECT_FALSE(caps->outputLayoutMatches);

    const Bytes getVersion = {0x00, 0x01, 0x30};
    std::uint8_t reply[30] = {};
    int replyLength = 0;
    EXPECT_EQ(HidTransact(handle, getVersion, reply, replyLength, 5000), RESULT_FAILED);
    EXPECT_TRUE(testbed_.Device("/dev/hidraw0").Written().empty());
}

TEST_F(LinuxBackendTest, UnplugDuringReadFailsWellBeforeTheTimeOut) {
    const Bytes descriptor = VendorReaderDescriptor(8);
    const auto plugged =
        testbed_.AddUsbReader({"1-1", kReaderVendor, kReaderProduct, 0x0100, {0}}, descriptor);
    DeviceHandle handle = HidOpenPath("/dev/hidraw0");
    ASSERT_TRUE(handle);

    // ReadReport blocks this thread, so the unplug has to come from another one. The delay gives
    // the read time to start waiting.
    std::thread unplug([&] {
        std::this_thread::sleep_for(milliseconds{100});
        testbed_.Device("/dev/hidraw0").HangUp();
        testbed_.Unplug(plugged);
    });
    std::uint8_t buffer[128] = {};
    const auto start = Clock::now();
    const ReadResult result = handle->ReadReport(buffer, kLongWait);
    const milliseconds took = Since(start);
    // Joined before any assertion: the thread uses locals of this test by reference, and
    // destroying a thread that is still joinable ends the process.
    unplug.join();

    EXPECT_EQ(result.status, IoStatus::Failed);
    // The hang-up comes after about 100 ms and the limit is 2500 ms, which leaves room for a slow
    // machine yet is far from the 5000 ms timeout.
    EXPECT_LT(took, kLongWait / 2);
    const Bytes report = ZeroPadded({0x00, 0x00, 0x01, 0x30}, 9);
    // The report has the full, correct length, so the failure comes from the lost device. The
    // handle stays failed after the read that noticed it.
    EXPECT_EQ(handle->WriteReport(report, kLongWait), IoStatus::Failed);
}

TEST_F(LinuxBackendTest, CancelEndsABlockedReadAtOnceAndConsumesNothing) {
    DeviceHandle handle = OpenReader(0, VendorReaderDescriptor(8));
    ASSERT_TRUE(handle);
    std::uint8_t buffer[128] = {};

    CancelToken token;
    Clock::time_point cancelledAt;
    std::thread canceller([&] {
        std::this_thread::sleep_for(milliseconds{100});
        // Taken before Cancel, so the measured span covers the whole wake-up. The main thread
        // reads the value only after the join, which makes sharing it without a lock correct.
        cancelledAt = Clock::now();
        token.Cancel();
    });
    const ReadResult blocked = handle->ReadReport(buffer, kLongWait, &token);
    // Taken before the join, so the time the other thread needs to finish is not counted.
    const auto returnedAt = Clock::now();
    canceller.join();
    EXPECT_EQ(blocked.status, IoStatus::Cancelled);
    EXPECT_LT(returnedAt - cancelledAt, milliseconds{50});

    // A token raised before the call leaves a waiting report where it is.
    testbed_.Device("/dev/hidraw0").QueueInput({0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38});
    // The token stays raised after its first use. Both a report and a cancellation are ready here,
    // and the cancellation must win.
    EXPECT_EQ(handle->ReadReport(buffer, kLongWait, &token).status, IoStatus::Cancelled);
    // A new token is needed to read again. Getting exactly the queued bytes proves that the
    // cancelled call took nothing from the device.
    CancelToken fresh;
    const ReadResult next = handle->ReadReport(buffer, kLongWait, &fresh);
    ASSERT_EQ(next.status, IoStatus::Ok);
    EXPECT_EQ(Bytes(buffer, buffer + next.length),
              (Bytes{0x00, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38}));
}

TEST_F(LinuxBackendTest, CloseFromAnotherThreadEndsTheReadAndReleasesTheNode) {
    DeviceHandle owner = OpenReader(0, VendorReaderDescriptor(8));
    ASSERT_TRUE(owner);
    // Copies share one open device: closing through owner also ends what worker does.
    const DeviceHandle worker = owner;  // a listening worker's copy
    mockdev::FakeHidraw& reader = testbed_.Device("/dev/hidraw0");
    EXPECT_EQ(reader.OpenDescriptorCount(), 1);

    std::thread closer([&] {
        std::this_thread::sleep_for(milliseconds{100});
        owner.Close();
    });
    std::uint8_t buffer[128] = {};
    const auto start = Clock::now();
    const ReadResult result = worker->ReadReport(buffer, kLongWait);
    const milliseconds took = Since(start);
    closer.join();

    // A close ends the read as Failed, not as Cancelled, which is kept for a raised token.
    EXPECT_EQ(result.status, IoStatus::Failed);
    EXPECT_LT(took, kLongWait / 2);
    // The node was let go once the read ended, and the late copy fails without touching it.
    EXPECT_EQ(reader.OpenDescriptorCount(), 0);
    EXPECT_EQ(worker->ReadReport(buffer, kLongWait).status, IoStatus::Failed);
    // Padded to a valid report length, so that the closed handle is the reason for the failure and
    // not the size.
    EXPECT_EQ(worker->WriteReport(ZeroPadded({0x00}, 9), kLongWait), IoStatus::Failed);
    EXPECT_FALSE(worker->Capabilities());
    EXPECT_FALSE(worker->Attributes());
}

TEST_F(LinuxBackendTest, ArrivalIsReportedOnceTheNodeOpens) {
    // Checked first because poll ignores a negative descriptor, and the waits below would then
    // just run out.
    ASSERT_GE(host_->EventDescriptor(), 0);
    testbed_.AddUsbReader({"1-1", kReaderVendor, kReaderProduct, 0x0100, {6}},
                          VendorReaderDescriptor(8));
    // The arrival is on its way, but udev has not made the node usable yet.
    testbed_.HideNode("/dev/hidraw6");
    // The first time the host looks at this arrival, its node is hidden. It must keep the event
    // for later and neither report it now nor drop it.
    EXPECT_EQ(host_->TakeDeviceEvents().size(), 0u);

    // Nothing new comes from udev: the host's own descriptor must bring the caller back.
    testbed_.RestoreNode("/dev/hidraw6");
    pollfd ready{host_->EventDescriptor(), POLLIN, 0};
    // Polled directly and not through WaitForEvents, which would find the event by asking the host
    // even if the descriptor had never become ready.
    ASSERT_EQ(::poll(&ready, 1, 1000), 1);
    EXPECT_EQ(WaitForEvents(*host_, milliseconds{0}),
              (Events{{DeviceEventKind::Arrival, "HID#VID_5131&PID_2007#/dev/hidraw6"}}));
    EXPECT_EQ(testbed_.Device("/dev/hidraw6").OpenDescriptorCount(), 0);
}

TEST_F(LinuxBackendTest, EventsNameTheDeviceAlsoAfterItLeftSysfs) {
    const Bytes descriptor = VendorReaderDescriptor(8);
    const auto reader =
        testbed_.AddUsbReader({"1-1", kReaderVendor, kReaderProduct, 0x0100, {6}}, descriptor);
    testbed_.AddUsbReader({"1-2", kOtherReaderVendor, kOtherReaderProduct, 0x0200, {7}},
                          descriptor);
    const auto odd = testbed_.AddOddlyNamedDevice("odd-hid", kOtherReaderVendor,
                                                  kOtherReaderProduct, 9, descriptor);
    // One call collects all three arrivals, so they must come in one batch and in the order of
    // plugging.
    EXPECT_EQ(WaitForEvents(*host_),
              (Events{{DeviceEventKind::Arrival, "HID#VID_5131&PID_2007#/dev/hidraw6"},
                      {DeviceEventKind::Arrival, "HID#VID_0483&PID_572B#/dev/hidraw7"},
                      {DeviceEventKind::Arrival, "HID#VID_0483&PID_572B#/dev/hidraw9"}}));

    // A host that never saw the devices still names a removal from the event alone.
    LinuxHidHost unaware;
    // The removals are taken only after the devices left sysfs.
    testbed_.Unplug(reader);
    testbed_.Unplug(odd);
    // This host saw both devices arrive and can still name both, although their sysfs entries are
    // gone.
    EXPECT_EQ(WaitForEvents(*host_),
              (Events{{DeviceEventKind::Removal, "HID#VID_5131&PID_2007#/dev/hidraw6"},
                      {DeviceEventKind::Removal, "HID#VID_0483&PID_572B#/dev/hidraw9"}}));
    // The oddly named device is not in this list: a host that did not see it arrive reports no
    // removal for it, while the USB reader is still named.
    EXPECT_EQ(WaitForEvents(unaware),
              (Events{{DeviceEventKind::Removal, "HID#VID_5131&PID_2007#/dev/hidraw6"}}));

    // Plugged in again, the reader comes back under a new node.
    testbed_.AddUsbReader({"1-1", kReaderVendor, kReaderProduct, 0x0100, {8}}, descriptor);
    EXPECT_EQ(WaitForEvents(*host_),
              (Events{{DeviceEventKind::Arrival, "HID#VID_5131&PID_2007#/dev/hidraw8"}}));
}

TEST_F(LinuxBackendTest, AReaderWithTwoInterfacesIsOneArrivalAndOneRemoval) {
    const auto reader = testbed_.AddUsbReader(
        {"1-1", kReaderVendor, kReaderProduct, 0x0100, {6, 7}}, VendorReaderDescriptor(8));
    // The two nodes form one event, which carries the path of the first interface, hidraw6.
    EXPECT_EQ(WaitForEvents(*host_),
              (Events{{DeviceEventKind::Arrival, "HID#VID_5131&PID_2007#/dev/hidraw6"}}));

    // Also a host that never saw it arrive reports its leaving once.
    LinuxHidHost unaware;
    testbed_.Unplug(reader);
    EXPECT_EQ(WaitForEvents(*host_),
              (Events{{DeviceEventKind::Removal, "HID#VID_5131&PID_2007#/dev/hidraw6"}}));
    EXPECT_EQ(WaitForEvents(unaware),
              (Events{{DeviceEventKind::Removal, "HID#VID_5131&PID_2007#/dev/hidraw6"}}));
    // Nothing more is on its way from either.
    EXPECT_EQ(WaitForEvents(*host_, milliseconds{200}), Events{});
    // No wait of its own is needed, because the line above has already given late events their
    // time.
    EXPECT_EQ(WaitForEvents(unaware, milliseconds{0}), Events{});
}

}  // namespace
}  // namespace tarsel
