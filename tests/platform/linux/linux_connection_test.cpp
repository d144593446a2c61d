// Connection management on the Linux backend, end to end: a reader plugged into an emulated
// machine reaches the main window through the udev monitor and its QSocketNotifier, is opened and
// identified over hidraw, and is closed again when it is unplugged.
#include <gmock/gmock.h>
#include <stdlib.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/tarsel_demo_dlg.h"
#include "link/activity_log.h"
#include "link/hid_host_registry.h"
#include "pages/hid_list_dlg.h"
#include "pages/main_window_pages.h"
#include "platform/linux/linux_hid_host.h"
#include "support/recording_dialogs.h"
#include "umockdev_support.h"

namespace tarsel {
namespace {

using mockdev::Bytes;
using ::testing::IsEmpty;

// The limit for a step that fails. Settled returns as soon as its condition holds, so a passing
// test does not spend these eight seconds.
constexpr int kWaitMs = 8000;
constexpr char kInfoText[] = "TSR-3 HID reader V1.06";

// Fills a command up to the nine bytes of a report with eight data bytes: Report({0x00, 0x00,
// 0x01, 0x50}) is the zero ID byte, the command 00 01 50 and five zeros. A list longer than nine
// bytes would be cut.
Bytes Report(std::initializer_list<std::uint8_t> bytes) {
    Bytes report(bytes);
    report.resize(9, 0x00);
    return report;
}

class LinuxConnectionTest : public ::testing::Test {
  protected:
    // A failed ASSERT here skips the test body, but gtest still runs TearDown, which therefore has
    // to cope with a half-built fixture.
    void SetUp() override {
        ASSERT_TRUE(umockdev_in_mock_environment())
            << "run with LD_PRELOAD=libumockdev-preload.so.0";
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char logDir[] = "/tmp/tarsel-connection-test-XXXXXX";
        ASSERT_NE(::mkdtemp(logDir), nullptr);
        logDir_ = logDir;
        LogOverrideExecutableDirectory(logDir_);
        UseHidHost(std::make_shared<LinuxHidHost>());
        auto dialogs = std::make_unique<test::RecordingDialogs>();
        // Taken before the move empties the local pointer. The window's constructor receives the
        // ownership, so dialogs_ must not be used once window_ has been reset.
        dialogs_ = dialogs.get();
        window_ = std::make_unique<CTarselDemoDlg>(CreateMainWindowPages, std::move(dialogs));
        window_->show();
    }

    void TearDown() override {
        // The reverse of SetUp: the window goes while its host is still registered, and the log is
        // directed elsewhere before its directory is deleted.
        window_.reset();
        UseHidHost(nullptr);
        LogOverrideExecutableDirectory(std::nullopt);
        if (!logDir_.empty()) std::filesystem::remove_all(logDir_);
    }

    // Counts every device selection dialog that comes up and answers it: opens its first line,
    // or cancels it.
    void AnswerSelectionDialogs(bool open) {
        // A modal dialog runs its own event loop inside the call that opened it, so the test body
        // cannot answer it. The timer keeps firing in that inner loop and can.
        QObject::connect(&dialogWatch_, &QTimer::timeout, [this, open] {
            auto* dialog = qobject_cast<CHidListDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) return;
            ++selectionDialogs_;
            if (open) {
                QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("1201")),
                                  Qt::LeftButton);
            }
            // Reached with the dialog still up when it is to be cancelled, or when the click did
            // not close it. Closing it here keeps the next tick from counting the same dialog
            // again.
            if (dialog->isVisible()) dialog->reject();
        });
        dialogWatch_.start(10);
    }

    bool Settled(bool readerOpen) {
        // qWaitFor processes events while it waits, which lets the udev notifier and the timers
        // run. An open or closed state reached while a device change is still pending does not
        // count as settled.
        return QTest::qWaitFor(
            [&] {
                return !window_->DeviceChangePending() && window_->IsReaderOpen() == readerOpen;
            },
            kWaitMs);
    }

    mockdev::Testbed testbed_;  // first, so the emulation is on before anything else starts
    std::string logDir_;
    test::RecordingDialogs* dialogs_ = nullptr;
    std::unique_ptr<CTarselDemoDlg> window_;
    QTimer dialogWatch_;
    int selectionDialogs_ = 0;
};

TEST_F(LinuxConnectionTest, PlugConnectsAndIdentifiesUnplugDisconnects) {
    const auto plugged = testbed_.AddUsbReader({"1-1", 0x0483, 0x572B, 0x0100, {3}},
                                               mockdev::VendorReaderDescriptor(8));
    mockdev::FakeHidraw& reader = testbed_.Device("/dev/hidraw3");
    // Set after the plug but still in time: the window learns of the arrival through its event
    // loop, which does not run until Settled is called.
    reader.SetResponder(mockdev::IdentifyingResponder(8, kInfoText, 0x1A2B));

    ASSERT_TRUE(Settled(true));
    EXPECT_EQ(window_->Title(), "CardReader connect");
    EXPECT_EQ(window_->StatusLine()->text(), kInfoText);
    EXPECT_EQ(window_->StatusLine()->TextColour(), 0xC80000u);
    EXPECT_EQ(window_->HardwareIdLabel()->text(), "1A2B");
    EXPECT_TRUE(window_->IsListenWorkerRunning());
    const auto written = reader.Written();
    // The first two writes are fixed, later ones are left open. ASSERT is needed because the next
    // lines index into the list.
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[0], Report({0x00, 0x00, 0x01, 0x50}));
    EXPECT_EQ(written[1], Report({0x00, 0x00, 0x01, 0x44}));
    EXPECT_EQ(reader.OpenDescriptorCount(), 1);

    // Two separate steps in the emulation: the hang-up fails the descriptor that is already open,
    // the unplug takes the device away and announces its removal.
    reader.HangUp();
    testbed_.Unplug(plugged);
    ASSERT_TRUE(Settled(false));
    EXPECT_FALSE(window_->IsListenWorkerRunning());
    EXPECT_EQ(reader.OpenDescriptorCount(), 0);
    EXPECT_EQ(window_->StatusLine()->text(), "Disconnect CardReader Ok");
    EXPECT_EQ(window_->StatusLine()->TextColour(), 0xC80000u);
    // The title keeps its connected text after the disconnect; the status line is what tells the
    // user.
    EXPECT_EQ(window_->Title(), "CardReader connect");
    EXPECT_THAT(dialogs_->Calls(), IsEmpty());
}

TEST_F(LinuxConnectionTest, AReaderWithTwoInterfacesPluggedOnceIsConnectedOnce) {
    AnswerSelectionDialogs(/*open=*/true);
    // One descriptor serves both interfaces, so both qualify as the reader and the user has to
    // choose.
    testbed_.AddUsbReader({"1-1", 0x0483, 0x572B, 0x0100, {3, 4}},
                          mockdev::VendorReaderDescriptor(8));
    for (const char* node : {"/dev/hidraw3", "/dev/hidraw4"}) {
        testbed_.Device(node).SetResponder(mockdev::IdentifyingResponder(8, kInfoText, 0x1A2B));
    }

    ASSERT_TRUE(Settled(true));
    // One arrival: one selection dialog, whose open the second would have met with the
    // "device has been open" box.
    EXPECT_EQ(selectionDialogs_, 1);
    EXPECT_THAT(dialogs_->Calls(), IsEmpty());
    EXPECT_EQ(window_->StatusLine()->text(), kInfoText);
    EXPECT_EQ(testbed_.Device("/dev/hidraw3").OpenDescriptorCount(), 1);
}

TEST_F(LinuxConnectionTest, AReaderInKeyboardModeIsConnectedThroughItsCustomInterface) {
    // No dialog is expected. Should one appear, it is counted and cancelled instead of blocking
    // the test in its modal loop.
    AnswerSelectionDialogs(/*open=*/false);
    testbed_.AddUsbReader(
        {"1-1", 0x5131, 0x2007, 0x0100, {5, 6}},
        std::vector<Bytes>{mockdev::KeyboardDescriptor(), mockdev::VendorReaderDescriptor(8)});
    mockdev::FakeHidraw& custom = testbed_.Device("/dev/hidraw6");
    custom.SetResponder(mockdev::IdentifyingResponder(8, kInfoText, 0x1A2B));

    ASSERT_TRUE(Settled(true));
    EXPECT_EQ(selectionDialogs_, 0);
    EXPECT_THAT(dialogs_->Calls(), IsEmpty());
    EXPECT_EQ(window_->StatusLine()->text(), kInfoText);
    EXPECT_EQ(custom.OpenDescriptorCount(), 1);
    EXPECT_EQ(testbed_.Device("/dev/hidraw5").OpenDescriptorCount(), 0);
    EXPECT_THAT(testbed_.Device("/dev/hidraw5").Written(), IsEmpty());
}

}  // namespace
}  // namespace tarsel
