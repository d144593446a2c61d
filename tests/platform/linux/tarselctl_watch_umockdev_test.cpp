// tarselctl watch and status on the Linux backend, against emulated hidraw readers plugged in and
// out while the watch runs (hot-plug through the udev monitor). Each emulated reader answers with
// the virtual reader's firmware model, so settings it is sent are what it holds afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/reader_watch.h"
#include "cli/tarselctl.h"
#include "link/activity_log.h"
#include "link/hid_device.h"
#include "link/hid_host_registry.h"
#include "platform/linux/linux_hid_host.h"
#include "sim/virtual_reader.h"
#include "support/shared_text.h"
#include "umockdev_support.h"

namespace tarsel {
namespace {

using mockdev::Bytes;
using ::testing::HasSubstr;

constexpr std::uint16_t kReaderVendor = 0x5131;
constexpr std::uint16_t kReaderProduct = 0x2007;
constexpr std::uint8_t kPayload = 8;
constexpr std::uint8_t kIButtonApplyAll = 0x5D;

// The factory settings with another speed (7) and beep frequency (200).
const Bytes kSiteMsr = {0x00, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x58, 0x03, 0x07,
                        0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0xC8};

// Hands each written report to the firmware model and gives back the reports it answers with,
// without their report-ID byte, as hidraw hands them out. A report `swallow` picks never reaches
// the model and goes unanswered: the reader has just been pulled out.
mockdev::FakeHidraw::Responder Firmware(std::shared_ptr<sim::VirtualReader> model,
                                        std::function<bool(const Bytes&)> swallow = nullptr) {
    return [model, swallow](const Bytes& written) -> std::vector<Bytes> {
        if (swallow && swallow(written)) return {};
        model->ReceiveOutputReport(written);
        std::vector<Bytes> answers;
        Bytes report;
        while (model->PendingInputReports() > 0 &&
               model->WaitInputReport(report, std::chrono::milliseconds(0), nullptr, [] {
                   return false;
               }) == sim::VirtualReader::WaitOutcome::Report) {
            answers.emplace_back(report.begin() + 1, report.end());
        }
        return answers;
    };
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class WatchOnLinux : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(umockdev_in_mock_environment())
            << "run with LD_PRELOAD=libumockdev-preload.so.0";
        char logDir[] = "/tmp/tarsel-watch-linux-test-XXXXXX";
        ASSERT_NE(::mkdtemp(logDir), nullptr);
        dir_ = logDir;
        LogOverrideExecutableDirectory(dir_);
        profile_ = dir_ + "/site.json";
        // The profile: the factory settings as a virtual reader holds them, with the site's MSR
        // block.
        auto site = std::make_shared<sim::VirtualReader>();
        site->SetMsr(sim::MsrSettings::FromBlock(kSiteMsr));
        ProfileError error;
        ASSERT_TRUE(
            WriteProfileFile(profile_,
                             Profile{MsrParamBlock::FromBytes(site->Msr().ToBlock()),
                                     IButtonParamBlock::FromBytes(site->IButton().ToBlock())},
                             &error))
            << error.Text();
        host_ = std::make_shared<LinuxHidHost>();
        UseHidHost(host_);
    }

    void TearDown() override {
        StopWatch();
        UseHidHost(nullptr);
        host_.reset();
        LogOverrideExecutableDirectory(std::nullopt);
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // A reader on USB port `port` with its command interface at /dev/hidraw<minor>.
    mockdev::PluggedReader Plug(const std::string& port, int minor,
                                const std::shared_ptr<sim::VirtualReader>& model,
                                std::function<bool(const Bytes&)> swallow = nullptr) {
        mockdev::PluggedReader plugged = testbed_.AddUsbReader(
            {port, kReaderVendor, kReaderProduct, 0x0106, {minor}, "SN" + std::to_string(minor)},
            mockdev::VendorReaderDescriptor(kPayload));
        testbed_.Device("/dev/hidraw" + std::to_string(minor))
            .SetResponder(Firmware(model, std::move(swallow)));
        return plugged;
    }

    void StartWatch() {
        watch_ = std::thread([this] {
            std::ostream out(&watchOut_);
            std::ostream err(&watchErr_);
            cli::Session session{out, err, nullptr, host_, "", &stop_, [] { return 143; }, nullptr};
            watchStatus_ = cli::WatchProfile(
                session, profile_,
                cli::WatchTimings{std::chrono::milliseconds(300), std::chrono::seconds(30)});
        });
    }
    int StopWatch() {
        stop_.Cancel();
        if (watch_.joinable()) watch_.join();
        return watchStatus_;
    }
    static bool Await(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    bool AwaitLines(std::size_t count) {
        return Await([&] { return Lines(watchOut_.Text()).size() >= count; });
    }

    int RunStatus(std::string& out) {
        std::ostringstream outStream;
        std::ostringstream errStream;
        cli::Environment environment;
        environment.out = &outStream;
        environment.err = &errStream;
        environment.makeHost = [this](const cli::SimulateOptions*) -> std::shared_ptr<HidHost> {
            return host_;
        };
        const char* argv[] = {"tarselctl", "status", profile_.c_str()};
        const int status = cli::RunTarselctl(3, argv, environment);
        out = outStream.str() + errStream.str();
        return status;
    }

    mockdev::Testbed testbed_;  // first, so the emulation is on before anything else starts
    std::shared_ptr<LinuxHidHost> host_;
    std::string dir_;
    std::string profile_;
    CancelToken stop_;
    std::thread watch_;
    int watchStatus_ = -1;
    test::SharedText watchOut_;
    test::SharedText watchErr_;
};

TEST_F(WatchOnLinux, ReadersPluggedInAndOutAreEachServedOnce) {
    auto present = std::make_shared<sim::VirtualReader>();
    auto holding = std::make_shared<sim::VirtualReader>();
    holding->SetMsr(sim::MsrSettings::FromBlock(kSiteMsr));
    Plug("1-1", 3, present);
    Plug("1-2", 4, holding);
    StartWatch();
    ASSERT_TRUE(AwaitLines(2)) << watchOut_.Text() << watchErr_.Text();
    EXPECT_EQ(Lines(watchOut_.Text()),
              (std::vector<std::string>{"/dev/hidraw3  port usb:1-1  serial SN3  device ID 1A2B: "
                                        "applied and verified (changed: msr.speed, "
                                        "msr.beep.frequency)",
                                        "/dev/hidraw4  port usb:1-2  serial SN4  device ID 1A2B: "
                                        "already holds the profile; nothing sent"}));
    EXPECT_EQ(present->Msr().ToBlock(), kSiteMsr);
    EXPECT_EQ(holding->ReceivedFrames().size(), 2U);

    // Plugged in while the watch runs: served through the hot-plug event.
    auto later = std::make_shared<sim::VirtualReader>();
    const mockdev::PluggedReader laterPlug = Plug("1-3", 5, later);
    ASSERT_TRUE(AwaitLines(3)) << watchOut_.Text();
    EXPECT_EQ(Lines(watchOut_.Text())[2],
              "/dev/hidraw5  port usb:1-3  serial SN5  device ID 1A2B: applied and verified "
              "(changed: msr.speed, "
              "msr.beep.frequency)");
    EXPECT_EQ(later->Msr().ToBlock(), kSiteMsr);

    // Unplugged, and plugged in again (at a new node, as the kernel does): served again, and it
    // holds the profile now.
    testbed_.Unplug(laterPlug);
    Plug("1-3", 6, later);
    ASSERT_TRUE(AwaitLines(4)) << watchOut_.Text();
    EXPECT_EQ(Lines(watchOut_.Text())[3],
              "/dev/hidraw6  port usb:1-3  serial SN6  device ID 1A2B: already holds the profile; "
              "nothing sent");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(StopWatch(), 0);
    EXPECT_EQ(Lines(watchOut_.Text()).size(), 4U);
    EXPECT_EQ(present->ReceivedFrames().size(), 6U) << "served once: read, send, read back";
    EXPECT_EQ(watchErr_.Text(), "");
}

TEST_F(WatchOnLinux, ReaderUnpluggedDuringTheApplyIsReportedAndTheWatchGoesOn) {
    auto leaving = std::make_shared<sim::VirtualReader>();
    std::atomic<bool> iButtonApplyWritten{false};
    const mockdev::PluggedReader plugged = Plug("1-1", 3, leaving, [&](const Bytes& written) {
        // Pulled out as the iButton block goes out: that report never arrives.
        if (written.size() > 3 && written[3] == kIButtonApplyAll) iButtonApplyWritten = true;
        return iButtonApplyWritten.load();
    });
    StartWatch();
    ASSERT_TRUE(Await([&] { return iButtonApplyWritten.load(); }));
    // The next reader comes in while the first one is being served. (Plugged in before the hang-up,
    // since the emulation would give a new node the pty the hung-up one freed, and fail.)
    auto next = std::make_shared<sim::VirtualReader>();
    Plug("1-2", 4, next);
    testbed_.Device("/dev/hidraw3").HangUp();
    testbed_.Unplug(plugged);
    ASSERT_TRUE(AwaitLines(1)) << watchErr_.Text();
    EXPECT_EQ(Lines(watchOut_.Text())[0],
              "/dev/hidraw3  port usb:1-1  serial SN3  device ID 1A2B: unplugged during the apply: "
              "MSR settings "
              "taken, not verified (the read-back failed: reading the MSR settings failed (no "
              "answer, or refused)); "
              "iButton settings in an unknown state: not confirmed (refused, or no answer), and "
              "the read-back "
              "failed: reading the iButton settings failed (no answer, or refused)");

    // The watch goes on: the next reader is served.
    ASSERT_TRUE(AwaitLines(2)) << watchOut_.Text();
    EXPECT_THAT(Lines(watchOut_.Text())[1],
                HasSubstr("/dev/hidraw4  port usb:1-2  serial SN4  device ID 1A2B: "
                          "applied and verified"));
    EXPECT_EQ(StopWatch(), 0);
}

TEST_F(WatchOnLinux, StatusOverSeveralReadersWithDifferentSettings) {
    auto holding = std::make_shared<sim::VirtualReader>();
    holding->SetMsr(sim::MsrSettings::FromBlock(kSiteMsr));
    holding->SetDeviceId(0x0101);
    auto factory = std::make_shared<sim::VirtualReader>();
    auto other = std::make_shared<sim::VirtualReader>();
    sim::IButtonSettings ibutton = other->IButton();
    ibutton.endChar = 0x09;
    other->SetIButton(ibutton);
    other->SetMsr(sim::MsrSettings::FromBlock(kSiteMsr));
    Plug("1-1", 3, holding);
    Plug("1-2", 4, factory);
    Plug("1-3", 5, other);

    std::string out;
    EXPECT_EQ(RunStatus(out), 1);
    EXPECT_EQ(out,
              "/dev/hidraw3  port usb:1-1  serial SN3  device ID 0101  version \"TSR-3 HID reader "
              "V1.06\": holds "
              "the profile\n"
              "/dev/hidraw4  port usb:1-2  serial SN4  device ID 1A2B  version \"TSR-3 HID reader "
              "V1.06\": differs "
              "in 2 fields (msr.speed, msr.beep.frequency)\n"
              "/dev/hidraw5  port usb:1-3  serial SN5  device ID 1A2B  version \"TSR-3 HID reader "
              "V1.06\": differs "
              "in 1 field (ibutton.endChar)\n");

    // A reader another program holds is "in use"; the others are asked all the same.
    OpenError why = OpenError::None;
    DeviceHandle held = HidOpenPath(*host_, "/dev/hidraw4", &why);
    ASSERT_TRUE(held);
    EXPECT_EQ(RunStatus(out), 1);
    EXPECT_THAT(
        out, HasSubstr("/dev/hidraw4  port usb:1-2  serial SN4: in use (in use by another program: "
                       "disconnect it in tarsel-demo first)\n"));
    EXPECT_THAT(out, HasSubstr("/dev/hidraw3  port usb:1-1  serial SN3  device ID 0101"));
    held.Close();
}

}  // namespace
}  // namespace tarsel
