// tarselctl on the Linux backend against emulated hidraw readers: a reader in keyboard mode is
// one reader, a reader another program holds is left alone, and a reader is found by its port.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "cli/tarselctl.h"
#include "link/activity_log.h"
#include "link/hid_device.h"
#include "link/hid_enum.h"
#include "link/hid_host_registry.h"
#include "platform/linux/linux_hid_host.h"
#include "profile/profile.h"
#include "umockdev_support.h"

namespace tarsel {
namespace {

using mockdev::Bytes;

constexpr std::uint16_t kReaderVendor = 0x5131;
constexpr std::uint16_t kReaderProduct = 0x2007;
constexpr std::size_t kPayload = 8;

// The settings blocks a factory-fresh reader answers with.
const Bytes kMsrFactory = {0x00, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x58, 0x03, 0x00,
                           0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64};
const Bytes kIButtonFactoryHead = {0x00, 0x07, 0x58, 0x00, 0x00, 0xFF, 0x00};

std::vector<Bytes> Reports(const Bytes& frame) {
    std::vector<Bytes> reports;
    for (std::size_t at = 0; at < frame.size(); at += kPayload) {
        Bytes report(kPayload, 0);
        for (std::size_t i = at; i < std::min(frame.size(), at + kPayload); ++i)
            report[i - at] = frame[i];
        reports.push_back(std::move(report));
    }
    return reports;
}

// A reader that says who it is and hands out its factory settings blocks.
mockdev::FakeHidraw::Responder FactoryReader() {
    const auto identify = mockdev::IdentifyingResponder(kPayload, "TSR-3 HID reader V1.06", 0x1A2B);
    return [identify](const Bytes& written) -> std::vector<Bytes> {
        if (written.size() >= 4 && written[1] == 0x00 && written[2] == 0x01 && written[3] == 0x40) {
            Bytes frame = {0x00, 0x18, 0x40, 0x59};
            frame.insert(frame.end(), kMsrFactory.begin(), kMsrFactory.end());
            return Reports(frame);
        }
        if (written.size() >= 4 && written[1] == 0x00 && written[2] == 0x01 && written[3] == 0x60) {
            Bytes frame = {0x00, 0x38, 0x60, 0x59};
            frame.insert(frame.end(), kIButtonFactoryHead.begin(), kIButtonFactoryHead.end());
            frame.resize(4 + 54, 0x00);
            return Reports(frame);
        }
        return identify(written);
    };
}

class TarselctlOnLinux : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(umockdev_in_mock_environment())
            << "run with LD_PRELOAD=libumockdev-preload.so.0";
        char logDir[] = "/tmp/tarsel-cli-linux-test-XXXXXX";
        ASSERT_NE(::mkdtemp(logDir), nullptr);
        logDir_ = logDir;
        LogOverrideExecutableDirectory(logDir_);
        host_ = std::make_shared<LinuxHidHost>();
        UseHidHost(host_);
        // A reader in keyboard mode: its keyboard interface, then its command interface, under
        // one USB device.
        testbed_.AddUsbReader({"1-2", kReaderVendor, kReaderProduct, 0x0106, {3, 4}},
                              std::vector<Bytes>{mockdev::KeyboardDescriptor(),
                                                 mockdev::VendorReaderDescriptor(kPayload)});
        testbed_.Device("/dev/hidraw4").SetResponder(FactoryReader());
    }

    void TearDown() override {
        UseHidHost(nullptr);
        host_.reset();
        LogOverrideExecutableDirectory(std::nullopt);
        if (!logDir_.empty()) std::filesystem::remove_all(logDir_);
    }

    int Run(std::vector<const char*> args) {
        out_.str("");
        err_.str("");
        args.insert(args.begin(), "tarselctl");
        cli::Environment environment;
        environment.out = &out_;
        environment.err = &err_;
        environment.makeHost = [this](const cli::SimulateOptions*) -> std::shared_ptr<HidHost> {
            return host_;
        };
        return cli::RunTarselctl(static_cast<int>(args.size()), args.data(), environment);
    }

    mockdev::Testbed testbed_;  // first, so the emulation is on before anything else starts
    std::shared_ptr<LinuxHidHost> host_;
    std::string logDir_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(TarselctlOnLinux, KeyboardModeReaderIsOneReader) {
    EXPECT_EQ(Run({"list"}), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "/dev/hidraw4  USB 5131:2007  port usb:1-2  reports in 9 out 9  version \"TSR-3 HID "
              "reader V1.06\"  "
              "device ID 1A2B\n");
    EXPECT_EQ(err_.str(), "");

    EXPECT_EQ(Run({"read"}), 0) << err_.str();
    const ProfileLoad load = ParseProfile(out_.str());
    ASSERT_TRUE(load.profile) << load.error.Text();
    const auto msr = load.profile->msr.ToBytes();
    EXPECT_EQ(Bytes(msr.begin(), msr.end()), kMsrFactory);
    EXPECT_TRUE(testbed_.Device("/dev/hidraw3").Written().empty());
    EXPECT_EQ(testbed_.Device("/dev/hidraw3").OpenDescriptorCount(), 0);
}

TEST_F(TarselctlOnLinux, ReaderIsFoundByItsPortOrSerial) {
    // A second reader, behind a hub, with a serial.
    testbed_.AddUsbReader({"1-3.1", kReaderVendor, kReaderProduct, 0x0106, {6}, "TSR0042"},
                          mockdev::VendorReaderDescriptor(kPayload));
    testbed_.Device("/dev/hidraw6").SetResponder(FactoryReader());
    EXPECT_EQ(Run({"list"}), 0) << err_.str();
    EXPECT_EQ(
        out_.str(),
        "/dev/hidraw4  USB 5131:2007  port usb:1-2  reports in 9 out 9  version \"TSR-3 HID reader "
        "V1.06\"  "
        "device ID 1A2B\n"
        "/dev/hidraw6  USB 5131:2007  port usb:1-3.1  serial TSR0042  reports in 9 out 9  version "
        "\"TSR-3 HID reader V1.06\"  device ID 1A2B\n");

    const std::size_t before = testbed_.Device("/dev/hidraw6").Written().size();
    EXPECT_EQ(Run({"--device", "usb:1-2", "read"}), 0) << err_.str();
    EXPECT_EQ(testbed_.Device("/dev/hidraw6").Written().size(), before);
    EXPECT_EQ(Run({"-d", "TSR0042", "read"}), 0) << err_.str();
    EXPECT_GT(testbed_.Device("/dev/hidraw6").Written().size(), before);
    EXPECT_EQ(Run({"--device", "usb:1-9", "read"}), 1);
}

// A node named by its path: the reader's own is used, its keyboard interface's is refused, and
// neither is resolved through the file system (which the emulation cannot do).
TEST_F(TarselctlOnLinux, ReaderIsFoundByItsNode) {
    testbed_.AddUsbReader({"1-3.1", kReaderVendor, kReaderProduct, 0x0106, {6}, "TSR0042"},
                          mockdev::VendorReaderDescriptor(kPayload));
    testbed_.Device("/dev/hidraw6").SetResponder(FactoryReader());
    const std::size_t before = testbed_.Device("/dev/hidraw4").Written().size();
    EXPECT_EQ(Run({"-d", "/dev/hidraw6", "read"}), 0) << err_.str();
    EXPECT_TRUE(ParseProfile(out_.str()).profile);
    EXPECT_EQ(testbed_.Device("/dev/hidraw4").Written().size(), before);
    EXPECT_EQ(Run({"--device", "/dev/hidraw4", "read"}), 0) << err_.str();
    EXPECT_GT(testbed_.Device("/dev/hidraw4").Written().size(), before);

    EXPECT_EQ(Run({"-d", "/dev/hidraw3", "read"}), 1);
    EXPECT_EQ(err_.str(),
              "tarselctl: /dev/hidraw3: a keyboard or mouse interface, kept by the system for its "
              "own input\n");
    EXPECT_TRUE(testbed_.Device("/dev/hidraw3").Written().empty());
    EXPECT_EQ(Run({"-d", "/dev/hidraw9", "read"}), 1);
    EXPECT_THAT(err_.str(), ::testing::HasSubstr("no such reader present"));
}

// While one program has the reader, a second one is told so and sends nothing; the first one's
// own enumeration (after a hot-plug, say) still lists the reader it holds.
TEST_F(TarselctlOnLinux, SecondOpenerGetsTheLockMessage) {
    OpenError why = OpenError::Other;
    DeviceHandle held = HidOpenPath("/dev/hidraw4", &why);
    ASSERT_TRUE(held);
    const std::size_t writtenBefore = testbed_.Device("/dev/hidraw4").Written().size();

    for (const char* command : {"read", "defaults"}) {
        EXPECT_EQ(Run({command}), 1) << command;
        EXPECT_EQ(err_.str(),
                  "tarselctl: /dev/hidraw4: in use by another program: disconnect it in "
                  "tarsel-demo first\n")
            << command;
    }
    EXPECT_EQ(testbed_.Device("/dev/hidraw4").Written().size(), writtenBefore);
    EXPECT_EQ(HidEnumDevices(kReaderProduct, kReaderVendor),
              std::vector<std::string>{"/dev/hidraw4"});
    DeviceHandle second = HidOpenPath("/dev/hidraw4", &why);
    EXPECT_FALSE(second);
    EXPECT_EQ(why, OpenError::InUse);

    // Released with the port: the next one gets it.
    held.Close();
    EXPECT_EQ(Run({"read"}), 0) << err_.str();
}

}  // namespace
}  // namespace tarsel
