// Connecting and disconnecting the reader: the connect and disconnect buttons, device
// notifications from the HID host, and the boxes and status texts of each outcome.
#include "app/connection.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/delayed_action_queue.h"
#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Call = RecordingDialogs::Call;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Expected texts contain Chinese characters and a long dash, so the literals are decoded
// explicitly as UTF-8 before they are compared with a QString.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// The whole box text is compared, so spelling, line breaks and the lower-case hex digits all
// count. Each reader type has its own line followed by an empty one, then comes the advice. There
// is no line break at the end: the access tests append their extra line, which brings its own.
constexpr char kNothingFoundEnglish[] =
    "deviceName: hid1, productId=0x2007 venderId=0x5131 connected failed\r\n\r\n"
    "deviceName: hid2, productId=0x572b venderId=0x0483 connected failed\r\n\r\n"
    "No hid device found\r\n[1] make sure hid device connected ok and powered on\r\n"
    "[2] make sure productId and vendorId are corrected";
constexpr char kNothingFoundChinese[] =
    "设备名称: hid1, productId=0x2007 venderId=0x5131 连接失败\r\n\r\n"
    "设备名称: hid2, productId=0x572b venderId=0x0483 连接失败\r\n\r\n"
    "没有检测到设备\r\n[1] 请确认对应的设备，已经接好，并上电\r\n[2] 请确认对应的PID和VID是否正确";

// Plug gives this text to each simulated reader; a successful connect must show it unchanged in
// the status line.
constexpr char kInfoText[] = "TSR-3 HID reader V1.06 test";

// Pairs the radio button that selects a language with the flag the tests use to pick the expected
// wording.
struct Language {
    const char* radio;
    bool english;
};
constexpr Language kEnglish{"1028", true};
constexpr Language kChinese{"1027", false};

// A main window with no device at all; each test plugs in what it needs.
class ConnectionTest : public MainWindowTest {
  protected:
    ConnectionTest() : MainWindowTest(false) {}

    void Choose(const Language& language) {
        QTest::mouseClick(Control(language.radio), Qt::LeftButton);
    }
    void Click(const char* button) { QTest::mouseClick(Control(button), Qt::LeftButton); }

    // Without announce the reader is present but the window hears nothing of it, so the test has
    // to click connect. The answers are set only after the interface is added; for an announced
    // reader this is still in time, because the window lets the settle time pass before it
    // connects.
    std::shared_ptr<sim::VirtualReader> Plug(const char* path, std::uint16_t vendorId,
                                             std::uint16_t productId, bool announce = false) {
        auto reader = sim_->AddInterface(path, vendorId, productId, announce);
        reader->SetReaderInfoText(kInfoText);
        reader->SetDeviceId(0x1A2B);
        return reader;
    }

    // Waits until the device notifications have been acted on and cond holds.
    bool Settled(const std::function<bool()>& cond) {
        // Both conditions must hold in the same poll. Waiting only for the queue could succeed
        // before a notification has even arrived, so callers pass the outcome they expect as cond.
        // qWaitFor keeps the event loop running, which the queued actions need.
        return QTest::qWaitFor([&] { return !window_->DeviceChangePending() && cond(); }, kWaitMs);
    }

    // The state after a connect in which both identification requests were answered. The status
    // line still shows the information text, so a successful device ID request must not write a
    // message of its own. The ID 0x1A2B set in Plug appears as the hexadecimal text "1A2B".
    void ExpectOpenAndIdentified() {
        EXPECT_TRUE(window_->IsReaderOpen());
        EXPECT_EQ(window_->StatusLine()->text(), U(kInfoText));
        EXPECT_EQ(window_->StatusLine()->TextColour(), 0xC80000u);
        EXPECT_EQ(window_->HardwareIdLabel()->text(), "1A2B");
        EXPECT_TRUE(window_->IsListenWorkerRunning());
    }
};

// --- ConnectReader -------------------------------------------------------------------------------

class NothingAttachedTest : public ConnectionTest,
                            public ::testing::WithParamInterface<Language> {};

TEST_P(NothingAttachedTest, OneErrorBoxNamesBothTypesAndGivesTheAdvice) {
    Choose(GetParam());
    // Taken before the click: a failed connect must leave the title as it was.
    const QString title = window_->Title();
    Click("1002");

    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    const Call& box = dialogs_->Calls()[0];
    EXPECT_EQ(box.text, U(GetParam().english ? kNothingFoundEnglish : kNothingFoundChinese));
    // This caption is "Error" in Chinese too, unlike the box for a reader in use, whose caption
    // changes with the language.
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_FALSE(window_->IsReaderOpen());
    EXPECT_FALSE(window_->IsListenWorkerRunning());
    EXPECT_EQ(window_->Title(), title);
}

INSTANTIATE_TEST_SUITE_P(Languages, NothingAttachedTest, ::testing::Values(kEnglish, kChinese),
                         [](const auto& testInfo) {
                             return std::string(testInfo.param.english ? "English" : "Chinese");
                         });

// One row of the connect cases that need no selection by the user: which readers are present,
// which of them must be opened, and the title expected in the chosen language.
struct OnePathCase {
    const char* name;
    bool hid1Present;
    bool hid2Present;
    const char* expectedPath;  // the reader that must be opened
    Language language;
    const char* title;
};

// Without a PrintTo, googletest describes a parameter by its raw bytes, which here include pointer
// values that can differ from run to run. The same holds for the other case types below.
void PrintTo(const OnePathCase& c, std::ostream* out) {
    *out << c.name;
}

class OnePathTest : public ConnectionTest, public ::testing::WithParamInterface<OnePathCase> {};

TEST_P(OnePathTest, OpensIdentifiesAndStartsTheWorkerWithoutABox) {
    const OnePathCase& c = GetParam();
    std::shared_ptr<sim::VirtualReader> hid1;
    std::shared_ptr<sim::VirtualReader> hid2;
    if (c.hid1Present) hid1 = Plug("sim:hid1", 0x5131, 0x2007);
    if (c.hid2Present) hid2 = Plug("sim:hid2", 0x0483, 0x572B);
    Choose(c.language);

    Click("1002");

    EXPECT_THAT(dialogs_->Calls(), IsEmpty());
    EXPECT_EQ(window_->Title(), U(c.title));
    ExpectOpenAndIdentified();
    // Identification asks for the information text, then for the device ID.
    const auto opened = sim_->Reader(c.expectedPath);
    // ElementsAre is exact in order and number: any third frame recorded by now would fail the
    // test as well.
    EXPECT_THAT(opened->ReceivedFrames(),
                ElementsAre(Bytes{0x00, 0x01, 0x50}, Bytes{0x00, 0x01, 0x44}));
    // With both types present, the reader that was not chosen must not have been sent a single
    // frame. Pointers of readers that were not plugged in are null and skipped.
    for (const auto& other : {hid1, hid2}) {
        if (other && other != opened) {
            EXPECT_THAT(other->ReceivedFrames(), IsEmpty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, OnePathTest,
    ::testing::Values(
        OnePathCase{"Hid1Only", true, false, "sim:hid1", kEnglish, "CardReader connect"},
        // A missing first type is dropped silently.
        OnePathCase{"Hid2Only", false, true, "sim:hid2", kEnglish, "CardReader connect"},
        // List order: hid1 first.
        OnePathCase{"BothTypes", true, true, "sim:hid1", kEnglish, "CardReader connect"},
        OnePathCase{"Chinese", true, false, "sim:hid1", kChinese, "读卡器连接成功"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// misbehave is run on the simulated reader before the connect; status and hardwareId are what the
// window must show afterwards.
struct IdentifyCase {
    const char* name;
    std::function<void(sim::VirtualReader&)> misbehave;
    const char* status;
    const char* hardwareId;
};

void PrintTo(const IdentifyCase& c, std::ostream* out) {
    *out << c.name;
}

class IdentifyFailureTest : public ConnectionTest,
                            public ::testing::WithParamInterface<IdentifyCase> {};

TEST_P(IdentifyFailureTest, ShowsRedAndStillStartsTheWorker) {
    const IdentifyCase& c = GetParam();
    // The returned pointer is dropped after this statement; the simulator keeps the reader, so the
    // connect below still finds it.
    c.misbehave(*Plug("sim:hid1", 0x5131, 0x2007));
    // A marker that shows whether the ID label was written. If only the information request fails,
    // it is replaced by "1A2B"; if the ID request fails, "OLD1" stays.
    window_->SetHardwareIdText(QStringLiteral("OLD1"));

    Click("1002");

    EXPECT_THAT(dialogs_->Calls(), IsEmpty());
    EXPECT_TRUE(window_->IsReaderOpen());
    EXPECT_EQ(window_->Title(), "CardReader connect");
    // The line holds the latest message. When both requests fail, the device ID failure has
    // replaced the one about the version, so a failed first request does not stop the second.
    EXPECT_EQ(window_->StatusLine()->text(), U(c.status));
    EXPECT_EQ(window_->StatusLine()->TextColour(), 200u);
    EXPECT_EQ(window_->HardwareIdLabel()->text(), U(c.hardwareId));
    EXPECT_TRUE(window_->IsListenWorkerRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Readers, IdentifyFailureTest,
    ::testing::Values(IdentifyCase{"InfoRefused",
                                   [](sim::VirtualReader& r) {
                                       // One queued reply serves one request: the information
                                       // request gets this refusal and the ID request is answered
                                       // normally. 0x50 repeats the byte of the request, and 0x4E
                                       // is ASCII 'N', the status the next case sets for both
                                       // requests.
                                       r.QueueRawReply({0x00, 0x02, 0x50, 0x4E});
                                   },
                                   "Detect Card Reader version failed!!", "1A2B"},
                      IdentifyCase{"BothRefused",
                                   [](sim::VirtualReader& r) { r.SetReplyStatus('N'); },
                                   "get device id failed!!", "OLD1"},
                      // Both requests wait out their time-outs (5000 and 2000 ms).
                      IdentifyCase{"NoAnswer", [](sim::VirtualReader& r) { r.SetSilent(true); },
                                   "get device id failed!!", "OLD1"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ConnectionTest, ConnectWhileOpenOnlyShowsTheInfoBox) {
    Plug("sim:hid1", 0x5131, 0x2007);
    Click("1002");
    ASSERT_TRUE(window_->IsReaderOpen());
    // Compared again at the end, together with the number of open ports, to show that the reader
    // was neither reopened nor joined by a second open one.
    const DeviceHandle handle = window_->GetDeviceHandle();

    for (const Language& language : {kEnglish, kChinese}) {
        Choose(language);
        // A marker text, set anew for each language: the refused connect must show its box and
        // leave the status line alone.
        window_->ShowFailure(QStringLiteral("before"));
        Click("1002");
        ASSERT_FALSE(dialogs_->Calls().empty());
        // The recorded calls add up over both languages, so the newest one is examined here and
        // the total of two is checked after the loop.
        const Call& box = dialogs_->Calls().back();
        EXPECT_EQ(box.text,
                  language.english
                      ? U("device has been open, please close it at first\r\nthen you can "
                          "reopen other device")
                      : U("Hid设备已经打开，请先关闭设备，然后才能打开对应的新设备"));
        EXPECT_EQ(box.caption, "info");
        EXPECT_EQ(box.icon, MessageIcon::Information);
        EXPECT_EQ(window_->StatusLine()->text(), "before");
    }
    EXPECT_EQ(dialogs_->Calls().size(), 2u);
    EXPECT_TRUE(window_->GetDeviceHandle() == handle);
    EXPECT_EQ(sim_->OpenPortCount(), 1);
}

// --- Readers this user may not open
// ---------------------------------------------------------------

struct DeniedDevice {
    const char* path;
    std::uint16_t vendorId;
    std::uint16_t productId;
    OpenError error;
};

struct AccessCase {
    const char* name;
    std::vector<DeniedDevice> devices;
    Language language;
    const char* extraLine;  // after the advice
};

void PrintTo(const AccessCase& c, std::ostream* out) {
    *out << c.name;
}

class AccessDeniedTest : public ConnectionTest, public ::testing::WithParamInterface<AccessCase> {};

// The usual text stays whole and the permission line follows it. With sim:3 and sim:4 both denied,
// a single line starts "sim:3, sim:4: permission denied". It needs both a known pair of IDs and
// the error AccessDenied: 0x046D/0xC52B is denied as well, but is no known reader, so nothing is
// added.
TEST_P(AccessDeniedTest, TheAdviceNamesTheNodeInsteadOfTheCable) {
    const AccessCase& c = GetParam();
    for (const DeniedDevice& device : c.devices) {
        Plug(device.path, device.vendorId, device.productId);
        // The device stays present and fails only when it is opened, with the error given in the
        // case.
        sim_->SetOpenable(device.path, false, device.error);
    }
    Choose(c.language);
    Click("1002");

    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    EXPECT_EQ(dialogs_->Calls()[0].text,
              U(c.language.english ? kNothingFoundEnglish : kNothingFoundChinese) + U(c.extraLine));
    EXPECT_EQ(dialogs_->Calls()[0].caption, "Error");
    EXPECT_FALSE(window_->IsReaderOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Devices, AccessDeniedTest,
    ::testing::Values(
        AccessCase{"Hid1Denied",
                   {{"sim:3", 0x5131, 0x2007, OpenError::AccessDenied}},
                   kEnglish,
                   "\r\nsim:3: permission denied — the udev rule "
                   "/usr/lib/udev/rules.d/70-tarsel-demo.rules gives the user at this machine "
                   "access (the package installs it; without the package see README). Apply it "
                   "with: sudo udevadm control --reload && sudo udevadm trigger "
                   "--subsystem-match=hidraw"},
        AccessCase{"BothDenied",
                   {{"sim:3", 0x5131, 0x2007, OpenError::AccessDenied},
                    {"sim:4", 0x0483, 0x572B, OpenError::AccessDenied}},
                   kEnglish,
                   "\r\nsim:3, sim:4: permission denied — the udev rule "
                   "/usr/lib/udev/rules.d/70-tarsel-demo.rules gives the user at this machine "
                   "access (the package installs it; without the package see README). Apply it "
                   "with: sudo udevadm control --reload && sudo udevadm trigger "
                   "--subsystem-match=hidraw"},
        AccessCase{
            "Chinese",
            {{"sim:4", 0x0483, 0x572B, OpenError::AccessDenied}},
            kChinese,
            "\r\nsim:4: 没有访问权限 — udev 规则 "
            "/usr/lib/udev/rules.d/70-tarsel-demo.rules 为本机用户授予访问权限（由软件包安装；"
            "无软件包时见 README）。使其生效：sudo udevadm control --reload && sudo udevadm "
            "trigger --subsystem-match=hidraw"},
        // Not a permission problem, or not a reader: the advice stays as it is.
        AccessCase{"OtherFailure", {{"sim:3", 0x5131, 0x2007, OpenError::Other}}, kEnglish, ""},
        // A reader whose only interface is a keyboard: no udev rule would help.
        AccessCase{"KeyboardInterfaceOfAReader",
                   {{"sim:3", 0x5131, 0x2007, OpenError::HeldBySystem}},
                   kEnglish,
                   ""},
        AccessCase{
            "KeyboardDenied", {{"sim:5", 0x046D, 0xC52B, OpenError::AccessDenied}}, kEnglish, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- A reader another program has ----------------------------------------------------------------

struct InUseCase {
    Language language;
    const char* text;
    const char* caption;
};

class ReaderInUseTest : public ConnectionTest, public ::testing::WithParamInterface<InUseCase> {};

// tarselctl (or a second tarsel-demo) holds the reader: the box says so, in the words tarselctl
// uses, instead of leaving the user to check cables.
TEST_P(ReaderInUseTest, TheOpenFailureSaysWhoHasTheReader) {
    const InUseCase& c = GetParam();
    Plug("sim:3", 0x5131, 0x2007);
    sim_->SetOpenable("sim:3", false, OpenError::InUse);
    Choose(c.language);
    Click("1002");

    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    // This text takes the place of the usual one: it has neither the lines per reader type nor the
    // advice about cables and IDs.
    EXPECT_EQ(dialogs_->Calls()[0].text, U(c.text));
    EXPECT_EQ(dialogs_->Calls()[0].caption, U(c.caption));
    EXPECT_FALSE(window_->IsReaderOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ReaderInUseTest,
    ::testing::Values(
        InUseCase{kEnglish,
                  "Connect CardReader failed!!\r\nin use by another program: disconnect it in "
                  "tarsel-demo first",
                  "Error"},
        InUseCase{kChinese,
                  "查找对应的读卡器失败!!\r\n读卡器正被另一个程序使用：请先在 tarsel-demo 中断开它",
                  "错误"}),
    [](const auto& testInfo) {
        return std::string(testInfo.param.language.english ? "English" : "Chinese");
    });

// --- DisconnectReader ----------------------------------------------------------------------------

TEST_F(ConnectionTest, DisconnectClosesTheReaderAndKeepsTitleAndHardwareId) {
    // The reader is plugged in once and connected in each pass, so the second pass also proves
    // that it can be opened again after a disconnect.
    Plug("sim:hid1", 0x5131, 0x2007);
    for (const Language& language : {kEnglish, kChinese}) {
        Choose(language);
        Click("1002");
        ASSERT_TRUE(window_->IsListenWorkerRunning());
        // Taken after the connect, which sets the title; the disconnect must not change it back.
        const QString title = window_->Title();

        Click("1003");

        EXPECT_FALSE(window_->IsReaderOpen());
        EXPECT_FALSE(window_->IsListenWorkerRunning());
        // Asks the simulator and not the window, so a handle that was forgotten without being
        // closed would show up here.
        EXPECT_EQ(sim_->OpenPortCount(), 0);
        EXPECT_EQ(window_->StatusLine()->text(),
                  language.english ? U("Disconnect CardReader Ok") : U("断开读卡器成功"));
        EXPECT_EQ(window_->StatusLine()->TextColour(), 0xC80000u);
        EXPECT_EQ(window_->Title(), title);
        EXPECT_EQ(window_->HardwareIdLabel()->text(), "1A2B");
    }
    EXPECT_THAT(dialogs_->Calls(), IsEmpty());
}

TEST_F(ConnectionTest, DisconnectWithoutReaderDoesNothing) {
    // Sets a text in the failure colour. Both must survive, so a disconnect without a reader may
    // not even report success.
    window_->ShowFailure(QStringLiteral("before"));
    Click("1003");
    EXPECT_EQ(window_->StatusLine()->text(), "before");
    EXPECT_EQ(window_->StatusLine()->TextColour(), 200u);
    EXPECT_THAT(dialogs_->Calls(), IsEmpty());
}

// --- Device notifications ------------------------------------------------------------------------

TEST_F(ConnectionTest, ArrivalConnectsAndRemovalDisconnects) {
    // No button is clicked in this test: the announcement alone has to lead to the same state as a
    // connect by hand.
    Plug("sim:hid2", 0x0483, 0x572B, /*announce=*/true);
    ASSERT_TRUE(Settled([&] { return window_->IsReaderOpen(); }));
    EXPECT_EQ(window_->Title(), "CardReader connect");
    ExpectOpenAndIdentified();

    sim_->Unplug("sim:hid2");
    ASSERT_TRUE(Settled([&] { return !window_->IsReaderOpen(); }));
    EXPECT_FALSE(window_->IsListenWorkerRunning());
    EXPECT_EQ(sim_->OpenPortCount(), 0);
    EXPECT_EQ(window_->StatusLine()->text(), "Disconnect CardReader Ok");
    EXPECT_EQ(window_->StatusLine()->TextColour(), 0xC80000u);
    EXPECT_EQ(window_->Title(), "CardReader connect");
    EXPECT_THAT(dialogs_->Calls(), IsEmpty());
}

TEST_F(ConnectionTest, RemovalOfAnyKnownReaderClosesTheOpenOne) {
    Plug("sim:hid1", 0x5131, 0x2007);
    Click("1002");
    ASSERT_TRUE(window_->IsReaderOpen());
    // Plugged in without an announcement, so no arrival is queued and no info box appears; the
    // removal below is the only notification. A removal is matched by the IDs in its name, not by
    // the open reader, so hid1 is closed although it is still attached.
    Plug("sim:other", 0x0483, 0x572B);

    sim_->Unplug("sim:other");
    ASSERT_TRUE(Settled([&] { return !window_->IsReaderOpen(); }));
    EXPECT_EQ(window_->StatusLine()->text(), "Disconnect CardReader Ok");
}

TEST_F(ConnectionTest, PlugInOfAKnownReaderWhileOneIsOpenShowsTheInfoBox) {
    Plug("sim:hid1", 0x5131, 0x2007);
    Click("1002");
    const DeviceHandle handle = window_->GetDeviceHandle();
    ASSERT_TRUE(handle);

    Plug("sim:hid2", 0x0483, 0x572B, /*announce=*/true);
    ASSERT_TRUE(Settled([&] { return !dialogs_->Calls().empty(); }));
    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    EXPECT_EQ(dialogs_->Calls()[0].caption, "info");
    EXPECT_TRUE(window_->GetDeviceHandle() == handle);
    // The newcomer must not even be probed while another reader is open.
    EXPECT_THAT(sim_->Reader("sim:hid2")->ReceivedFrames(), IsEmpty());
}

TEST_F(ConnectionTest, RemovalDuringTheSelectionDialogLeavesTheReaderOpenedInItOpen) {
    // Three readers with the same IDs make the connect ask the user which one to open.
    Plug("sim:a", 0x0483, 0x572B);
    Plug("sim:b", 0x0483, 0x572B);
    Plug("sim:c", 0x0483, 0x572B);
    bool dialogSeen = false;
    // The click on connect below does not return until the dialog is closed, so the test's part in
    // it is queued beforehand and runs in the dialog's own event loop.
    QTimer::singleShot(0, window_.get(), [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        dialogSeen = dialog != nullptr;
        if (dialog == nullptr) return;
        // A reader leaves while the dialog is open; its removal waits for the dialog.
        sim_->Unplug("sim:c");
        // Waits until the removal has really been queued. Only then is a reader opened, so the
        // removal is older than the connection it must not close.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window_->DeviceChangePending(); }, kWaitMs));
        // The user opens the first line.
        QTest::mouseClick(FindControl(dialog, QStringLiteral("1201")), Qt::LeftButton);
        // If the click did not close the dialog, it is rejected here; otherwise the click on
        // connect would never return and the test would hang.
        if (dialog->isVisible()) dialog->reject();
    });
    Click("1002");
    ASSERT_TRUE(dialogSeen);
    ASSERT_TRUE(window_->IsReaderOpen());
    const DeviceHandle opened = window_->GetDeviceHandle();

    // The condition is true from the start, so this only waits for the held removal to be worked
    // off now that the dialog is gone. The checks below show that it left the new connection
    // alone.
    ASSERT_TRUE(Settled([] { return true; }));
    EXPECT_TRUE(window_->GetDeviceHandle() == opened);
    EXPECT_TRUE(window_->IsListenWorkerRunning());
    EXPECT_EQ(sim_->OpenPortCount(), 1);
    EXPECT_EQ(window_->StatusLine()->text(), U(kInfoText));
    EXPECT_THAT(dialogs_->Calls(), IsEmpty());
}

TEST_F(ConnectionTest, NotificationsAreActedOnAfterTheSettleTimeAndOnlyForKnownNames) {
    Plug("sim:hid2", 0x0483, 0x572B);
    // The result is true for a name that matches no reader too; only DeviceChangePending tells
    // whether something was queued. The lower-case "vid" and "pid" do not match.
    EXPECT_TRUE(window_->OnDeviceChange(DeviceEventKind::Arrival, "\\\\?\\USB#vid_0483&pid_572b#"));
    EXPECT_FALSE(window_->DeviceChangePending());

    EXPECT_TRUE(window_->OnDeviceChange(DeviceEventKind::Arrival, "\\\\?\\USB#VID_0483&PID_572B#"));
    // Nothing happens at once: the device gets its settle time first.
    EXPECT_TRUE(window_->DeviceChangePending());
    EXPECT_FALSE(window_->IsReaderOpen());
    ASSERT_TRUE(Settled([&] { return window_->IsReaderOpen(); }));
}

// A notification and the actions it must lead to; an empty list means that it is ignored.
struct ActionCase {
    const char* name;
    DeviceEventKind kind;
    const char* deviceName;
    std::vector<DeviceAction> actions;
};

void PrintTo(const ActionCase& c, std::ostream* out) {
    *out << c.name;
}

class DeviceChangeActionsTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(DeviceChangeActionsTest, MatchesTheKnownIdsCaseSensitively) {
    EXPECT_EQ(DeviceChangeActions(GetParam().kind, GetParam().deviceName), GetParam().actions);
}

constexpr auto kArrival = DeviceEventKind::Arrival;
constexpr auto kRemoval = DeviceEventKind::Removal;
constexpr auto kConnect = DeviceAction::Connect;
constexpr auto kDisconnect = DeviceAction::Disconnect;

// The vendor and product parts must belong to the same reader type, so VID_0483 with PID_2007
// gives nothing. Their position and order in the name do not matter. Each type that matches adds
// an action of its own, so a name holding both pairs gives two disconnects.
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceChangeActionsTest,
    ::testing::Values(
        ActionCase{"Hid2Arrives", kArrival, "\\\\?\\USB#VID_0483&PID_572B#x", {kConnect}},
        ActionCase{"Hid1Leaves", kRemoval, "HID#VID_5131&PID_2007#/dev/hidraw3", {kDisconnect}},
        ActionCase{"IdsAnywhereInAnyOrder", kArrival, "PID_2007 ... VID_5131", {kConnect}},
        ActionCase{"LowerCase", kArrival, "\\\\?\\USB#vid_0483&pid_572b#x", {}},
        ActionCase{"MixedPairs", kArrival, "VID_0483&PID_2007", {}},
        ActionCase{"OtherDevice", kRemoval, "HID#VID_046D&PID_C52B#/dev/hidraw0", {}},
        ActionCase{"BothTypesInOneName",
                   kRemoval,
                   "VID_0483&PID_572B VID_5131&PID_2007",
                   {kDisconnect, kDisconnect}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- The settle queue ----------------------------------------------------------------------------

TEST(DelayedActionQueueTest, RunsInOrderOneAtATimeAndNotUnderAModalWindow) {
    // Declared before the queue, so the queue is destroyed first, while the owner it was given
    // still exists.
    QObject owner;
    DelayedActionQueue queue(std::chrono::milliseconds{20}, &owner);
    std::vector<std::string> log;
    queue.Post([&] {
        log.push_back("first");
        // Posted while an action runs: after it, never inside it.
        queue.Post([&] { log.push_back("third"); });
        log.push_back("first done");
    });
    // Posted before the event loop has run, so it stands ahead of "third", which is added only
    // when the first action executes. That gives the order first, first done, second, third.
    queue.Post([&] { log.push_back("second"); });
    // Nothing has run yet: posting only queues an action, whatever its delay.
    EXPECT_FALSE(queue.IsIdle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.IsIdle(); }, kWaitMs));
    EXPECT_THAT(log, ElementsAre("first", "first done", "second", "third"));

    QDialog modal;
    modal.setModal(true);
    // Shown without exec, which would block; the test itself has to go on while the modal window
    // is up.
    modal.show();
    log.clear();
    queue.Post([&] { log.push_back("after the modal"); });
    // Ten times the delay of 20 ms, so a queue that ignored the modal window would have run the
    // action by now.
    QTest::qWait(200);
    EXPECT_THAT(log, IsEmpty());
    // The action was held back, not dropped: it runs once the window is hidden, without being
    // posted again.
    modal.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.IsIdle(); }, kWaitMs));
    EXPECT_THAT(log, ElementsAre("after the modal"));
}

}  // namespace
}  // namespace tarsel::test
