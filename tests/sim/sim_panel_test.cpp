/*
 * Operates the virtual reader's panel through its named controls, as a user would, and checks
 * where a swipe or touch ends up: in reports the host can read, as keystrokes in an application's
 * window, or nowhere. The fixture registers the same host that it gives the panel, so a handle
 * from HidOpenPath talks to the reader the panel operates. Tests usually set the reader's mode
 * first, name a typing target with TypeInto if keystrokes matter, then click and compare the
 * outcome label, the settings text or the target field. Focus and activation travel through Qt's
 * event queue, hence the many processEvents calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <utility>

#include "link/hid_device.h"
#include "link/hid_host_registry.h"
#include "protocol/data_reports.h"
#include "protocol/identification.h"
#include "protocol/msr_commands.h"
#include "sim/panel/sim_panel.h"
#include "sim/sim_hid_host.h"

namespace tarsel::sim {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The application's window a keyboard-mode reader types into: a text field and a button, the
// one with the focus above the other, shown and active.
class ApplicationWindow : public QWidget {
  public:
    enum class Focus { Field, Button };
    // The widget that gets the focus is created first and stays at the top left, while the other
    // is moved 40 pixels down so that the two do not start at the same spot. Both are children of
    // this window, which deletes them; the pointers are good only as long as it lives.
    explicit ApplicationWindow(Focus focus) {
        QWidget* focused = nullptr;
        QWidget* other = nullptr;
        if (focus == Focus::Field) {
            field = new QLineEdit(this);
            button = new QPushButton(this);
            focused = field;
            other = button;
        } else {
            button = new QPushButton(this);
            field = new QLineEdit(this);
            focused = button;
            other = field;
        }
        other->move(0, 40);
        show();
        activateWindow();
        focused->setFocus();
        // Showing and activating a window take effect through events. Handling them here means a
        // test can rely on the focus as soon as the constructor returns.
        QApplication::processEvents();
    }

    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
};

// Holds one plugged-in reader with factory settings and the panel that operates it. Members are
// destroyed in reverse order, so the panel goes before the reader and the host it was built on;
// TearDown only takes the host out of the global registry.
class SimPanelTest : public ::testing::Test {
  public:  // for the table rows' lambdas too
    void SetUp() override {
        reader = host->AddInterface("sim:0", 0x5131, 0x2007);
        UseHidHost(host);
        panel = std::make_unique<SimPanel>(host, "sim:0");
        panel->show();
    }
    void TearDown() override { UseHidHost(nullptr); }

    // Finds a child by object name and by type, so a right name with a wrong T also gives null.
    // The check is an EXPECT because GoogleTest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    template <typename T>
    T* Control(const QString& name) {
        T* control = panel->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    void SetHidCustomMode() { SetMsrInterface(0x01); }
    // Reads the whole block, changes one byte and writes it back, so the sentinels, tracks and
    // other settings survive. The change is made at the reader, as if the application had sent it;
    // the panel is not told here.
    void SetMsrInterface(std::uint8_t interfaceByte) {
        MsrSettings msr = reader->Msr();
        msr.interfaceByte = interfaceByte;
        reader->SetMsr(msr);
    }
    // The iButton side has a mode byte of its own: 0x00 is keyboard and 0x01 HID custom,
    // independent of what the MSR side is set to.
    void SetIButtonMode(std::uint8_t modeByte) {
        IButtonSettings ibutton = reader->IButton();
        ibutton.modeByte = modeByte;
        reader->SetIButton(ibutton);
    }
    std::string Outcome() { return Control<QLabel>(SimPanel::kOutcome)->text().toStdString(); }
    void Click(const char* button) {
        QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton);
    }

    std::shared_ptr<SimHidHost> host = std::make_shared<SimHidHost>();
    std::shared_ptr<VirtualReader> reader;
    std::unique_ptr<SimPanel> panel;
};

TEST_F(SimPanelTest, SwipeReachesTheApplicationWithTheEditedTracks) {
    // Needed before the swipe: with factory settings the reader is a keyboard, and the track data
    // would be typed instead of arriving as a report.
    SetHidCustomMode();
    DeviceHandle handle = HidOpenPath("sim:0");
    Control<QLineEdit>(SimPanel::TrackDataName(0))->setText("ABC");
    Control<QComboBox>(SimPanel::TrackStatusName(1))->setCurrentText("B");
    QTest::mouseClick(Control<QPushButton>(SimPanel::kSwipe), Qt::LeftButton);

    SwipeReport swipe;
    ASSERT_EQ(ReadSwipeReport(handle, &swipe), RESULT_OK);
    EXPECT_EQ(swipe.tracks[0].status, 'Y');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(swipe.tracks[0].data.data())), "ABC");
    EXPECT_EQ(swipe.tracks[1].status, 'B');
}

TEST_F(SimPanelTest, KeyboardModeSwipeIsTypedIntoTheFocusedFieldOfAnotherWindow) {
    QLineEdit field;
    field.show();
    field.activateWindow();
    field.setFocus();
    panel->TypeInto(&field);
    QApplication::processEvents();
    // The tracks become 123, 223 and 323, each put between its own two sentinels: %123? then ;223?
    // then +323?. The Enter that follows adds no character to a single-line field, so the expected
    // text ends with the last sentinel.
    for (int t = 0; t < 3; ++t)
        Control<QLineEdit>(SimPanel::TrackDataName(t))->setText(QString::number(t + 1) + "23");
    QTest::mouseClick(Control<QPushButton>(SimPanel::kSwipe), Qt::LeftButton);
    // Factory settings: keyboard mode, sentinels % ? ; ? + ?, Enter after the packet.
    EXPECT_EQ(field.text().toStdString(), "%123?;223?+323?");
}

TEST_F(SimPanelTest, KeyboardModeTypesIntoAMultiLineField) {
    QPlainTextEdit field;
    field.show();
    field.activateWindow();
    field.setFocus();
    panel->TypeInto(&field);
    QApplication::processEvents();
    for (int t = 0; t < 3; ++t)
        Control<QLineEdit>(SimPanel::TrackDataName(t))->setText(QString::number(t + 1));
    QTest::mouseClick(Control<QPushButton>(SimPanel::kSwipe), Qt::LeftButton);
    // Each track gives three characters, sentinel, digit and sentinel, which makes nine; Enter is
    // the tenth. Unlike in a QLineEdit it shows up here, as the line break at the end.
    EXPECT_EQ(field.toPlainText().toStdString(), "%1?;2?+3?\n");
    EXPECT_EQ(Control<QLabel>(SimPanel::kOutcome)->text().toStdString(),
              "The reader is a keyboard: typed 10 characters.");
}

// Whatever the user did in this window before a swipe or touch (a track's status picked from
// its list, whose pop-up is a window of its own; a click into one of its own text fields), a
// keyboard-mode reader types into the application's field that has the focus there, every time.
TEST_F(SimPanelTest, KeyboardModeTypesIntoTheApplicationsFieldWhateverWasUsedHere) {
    ApplicationWindow application(ApplicationWindow::Focus::Field);
    QLineEdit* field = application.field;
    panel->TypeInto(&application);
    // Another window's text field, with the focus there last: not the application's.
    QLineEdit elsewhere;
    Control<QLineEdit>(SimPanel::kRomId)->setText("01 B2 C3 D4 E5 F6 00 5A");
    for (int t = 0; t < 3; ++t) Control<QLineEdit>(SimPanel::TrackDataName(t))->setText("1");

    const struct {
        const char* what;
        std::function<void(SimPanelTest&)> use;
    } uses[] = {
        {"a track status picked from its list",
         [](SimPanelTest& t) {
             auto* status = t.Control<QComboBox>(SimPanel::TrackStatusName(1));
             status->showPopup();
             QApplication::processEvents();
             QTest::keyClick(status->view(), Qt::Key_Down);
             QTest::keyClick(status->view(), Qt::Key_Return);
             QApplication::processEvents();
             EXPECT_FALSE(status->view()->isVisible());
             // Puts the first status back, so that the expected text for track 2 is the same in
             // every row of the table.
             status->setCurrentIndex(0);
         }},
        {"a click into the ROM ID field",
         [](SimPanelTest& t) {
             QTest::mouseClick(t.Control<QLineEdit>(SimPanel::kRomId), Qt::LeftButton);
             QApplication::processEvents();
         }},
        {"a text field of another window",
         [&elsewhere](SimPanelTest&) {
             // Gives the focus to a window that is neither the panel nor the application and then
             // hides it. Code that simply typed into the text field focused last would now pick
             // this one.
             elsewhere.show();
             elsewhere.activateWindow();
             elsewhere.setFocus();
             QApplication::processEvents();
             elsewhere.hide();
         }},
    };
    for (const auto& use : uses) {
        SCOPED_TRACE(use.what);
        // Clicking in the panel makes it the active window in real use, so each row starts with
        // the application's window inactive and its field focused only within that window.
        panel->activateWindow();
        QApplication::processEvents();
        use.use(*this);
        // Two rounds, because the first swipe and touch must leave the focus in a state from which
        // the next ones still reach the same field.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            field->clear();
            Click(SimPanel::kSwipe);
            EXPECT_EQ(field->text().toStdString(), "%1?;1?+1?");
            EXPECT_EQ(Outcome(), "The reader is a keyboard: typed 10 characters.");
            field->clear();
            Click(SimPanel::kTouch);
            // The ROM ID is typed last byte first: 01 B2 C3 D4 E5 F6 00 5A comes out as
            // 5A00F6E5D4C3B201. Those 16 digits and Enter make the 17 characters of the message.
            EXPECT_EQ(field->text().toStdString(), "5A00F6E5D4C3B201");
            EXPECT_THAT(Outcome(), HasSubstr("typed 17 characters"));
        }
        EXPECT_TRUE(elsewhere.text().isEmpty());
        EXPECT_TRUE(Control<QLineEdit>(SimPanel::kRomId)->text() == "01 B2 C3 D4 E5 F6 00 5A");
    }
}

TEST_F(SimPanelTest, KeyboardModeTypesNothingWhereTheFocusIsNotInATextField) {
    // A window like the main one: Enter anywhere but in a multi-line field presses its default
    // button.
    QDialog window;
    auto* defaultButton = new QPushButton(QStringLiteral("Connect"), &window);
    defaultButton->setDefault(true);
    auto* readOnly = new QLineEdit(&window);
    readOnly->setReadOnly(true);
    readOnly->move(0, 40);
    // Counts presses of the default button. The Enter that ends a typed packet would press it if
    // it reached this dialog, so the count has to stay 0 throughout.
    int clicks = 0;
    QObject::connect(defaultButton, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    window.activateWindow();
    panel->TypeInto(&window);

    // A button takes no text at all, and a read-only field has the right class but must not be
    // written to; both have to count as no text field. The casts give the braced list one common
    // element type.
    for (QWidget* focus : {static_cast<QWidget*>(defaultButton), static_cast<QWidget*>(readOnly)}) {
        SCOPED_TRACE(focus->metaObject()->className());
        focus->setFocus();
        QApplication::processEvents();
        for (const char* control : {SimPanel::kSwipe, SimPanel::kTouch, SimPanel::kRemove}) {
            SCOPED_TRACE(control);
            QTest::mouseClick(Control<QPushButton>(control), Qt::LeftButton);
            EXPECT_EQ(clicks, 0);
            EXPECT_TRUE(window.isVisible());
            EXPECT_TRUE(readOnly->text().isEmpty());
            const QString outcome = Control<QLabel>(SimPanel::kOutcome)->text();
            EXPECT_THAT(outcome.toStdString(), HasSubstr("nothing typed"));
            EXPECT_THAT(outcome.toStdString(), HasSubstr("\"Keyboard mode test\" tab"));
        }
    }
}

TEST_F(SimPanelTest, CaptionsAndTheLastOutcomeFollowTheLanguage) {
    // Unplugging leaves a short message in the outcome label, which gives the language switch
    // something to translate. Going back to English afterwards shows that the message is produced
    // anew each time and not just replaced once.
    Control<QCheckBox>(SimPanel::kPlugged)->setChecked(false);
    panel->ApplyLanguage(UiLanguage::Chinese);
    EXPECT_EQ(panel->windowTitle().toStdString(), "虚拟读卡器");
    EXPECT_EQ(Control<QPushButton>(SimPanel::kSwipe)->text().toStdString(), "刷卡");
    EXPECT_EQ(Control<QCheckBox>(SimPanel::kPlugged)->text().toStdString(), "已插入");
    EXPECT_EQ(Control<QLabel>(SimPanel::kOutcome)->text().toStdString(), "已拔出。");
    panel->ApplyLanguage(UiLanguage::English);
    EXPECT_EQ(panel->windowTitle().toStdString(), "Virtual reader");
    EXPECT_EQ(Control<QPushButton>(SimPanel::kSwipe)->text().toStdString(), "Swipe card");
    EXPECT_EQ(Control<QLabel>(SimPanel::kOutcome)->text().toStdString(), "Unplugged.");
}

TEST_F(SimPanelTest, UnplugAndPlugRaiseEventsAndRefuseMakesCommandsFail) {
    auto* plugged = Control<QCheckBox>(SimPanel::kPlugged);
    plugged->setChecked(false);
    EXPECT_TRUE(host->EnumeratePaths().empty());
    plugged->setChecked(true);
    // Both changes are collected in one call, in the order they happened. While the reader was
    // out, its path was missing from the enumeration as well.
    const auto events = host->TakeDeviceEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, DeviceEventKind::Removal);
    EXPECT_EQ(events[1].kind, DeviceEventKind::Arrival);

    Control<QComboBox>(SimPanel::kReportLength)->setCurrentIndex(1);
    EXPECT_EQ(reader->InputReportLength(), 65);
    // Refusing is a state of the reader and not of the connection: the handle opened here fails
    // while the box is ticked and works again, without being reopened, once it is cleared.
    Control<QCheckBox>(SimPanel::kRefuse)->setChecked(true);
    DeviceHandle handle = HidOpenPath("sim:0");
    std::uint8_t high = 0, low = 0;
    EXPECT_EQ(CMD_GET_DEVICE_ID(handle, &high, &low, 500), RESULT_FAILED);
    Control<QCheckBox>(SimPanel::kRefuse)->setChecked(false);
    EXPECT_EQ(CMD_GET_DEVICE_ID(handle, &high, &low, 500), RESULT_OK);
}

// An unplugged reader has no power: what is done at it then is neither sent nor typed, and
// nothing of it comes once the reader is plugged in again.
TEST_F(SimPanelTest, AnUnpluggedReaderSendsAndTypesNothing) {
    QLineEdit field;
    field.show();
    field.activateWindow();
    field.setFocus();
    panel->TypeInto(&field);
    QApplication::processEvents();
    // 0x00 makes both sides keyboards and 0x01 puts both in HID custom mode. The first round would
    // show a leak as text in the field, the second as a pending report.
    for (const std::uint8_t interfaceByte : {std::uint8_t{0x00}, std::uint8_t{0x01}}) {
        SetMsrInterface(interfaceByte);
        SetIButtonMode(interfaceByte);
        for (const char* button : {SimPanel::kSwipe, SimPanel::kTouch, SimPanel::kRemove}) {
            Control<QCheckBox>(SimPanel::kPlugged)->setChecked(false);
            Click(button);
            EXPECT_EQ(Outcome(), "The reader is unplugged: nothing was sent.") << button;
            // The reader is plugged in again before the checks, since input held back while it had
            // no power could surface only now.
            Control<QCheckBox>(SimPanel::kPlugged)->setChecked(true);
            EXPECT_EQ(reader->PendingInputReports(), 0u) << button;
            EXPECT_EQ(field.text().toStdString(), "") << button;
        }
    }
}

// A swipe the host had not read when the reader was unplugged went with the power.
TEST_F(SimPanelTest, UnpluggingForgetsWhatTheHostHadNotRead) {
    SetHidCustomMode();
    Click(SimPanel::kSwipe);
    // Without a report waiting at this point, the check at the end would pass even if unplugging
    // discarded nothing.
    ASSERT_GT(reader->PendingInputReports(), 0u);
    Control<QCheckBox>(SimPanel::kPlugged)->setChecked(false);
    Control<QCheckBox>(SimPanel::kPlugged)->setChecked(true);
    EXPECT_EQ(reader->PendingInputReports(), 0u);
}

TEST_F(SimPanelTest, ShowsWhatTheReaderHolds) {
    MsrSettings msr = reader->Msr();
    msr.speedIndex = 7;
    reader->SetMsr(msr);
    panel->RefreshSettings();
    EXPECT_TRUE(Control<QPlainTextEdit>(SimPanel::kSettings)->toPlainText().contains("speed 7"));
}

TEST_F(SimPanelTest, ATrackLongerThanItsFieldShowsItsStartAndWholeAsTooltip) {
    auto* track1 = Control<QLineEdit>(SimPanel::TrackDataName(0));
    // A precondition for the rest: only if the text is wider than the field does the cursor
    // position decide which part of it is visible.
    ASSERT_GT(track1->fontMetrics().horizontalAdvance(track1->text()), track1->width());
    EXPECT_EQ(track1->cursorPosition(), 0);
    EXPECT_EQ(track1->toolTip().toStdString(), "B4000001234567899^CARDHOLDER/TEST^2512101");

    // Typed at the end, then left: the start again, the tooltip the new text.
    track1->setFocus();
    // Moves the cursor to the end without selecting, so the typed digits are appended and replace
    // nothing.
    track1->end(false);
    QTest::keyClicks(track1, "999999999999");
    EXPECT_EQ(track1->toolTip().toStdString(),
              "B4000001234567899^CARDHOLDER/TEST^2512101999999999999");
    // Return makes a QLineEdit report that editing is finished, as it also does when the focus
    // leaves, so the key can stand for leaving the field.
    QTest::keyClick(track1, Qt::Key_Return);
    EXPECT_EQ(track1->cursorPosition(), 0);
}

// Every value of both blocks in its place, in both languages: codes without a page item, a
// range filter (whose boundaries the window leaves out), a text holding a '%' of its own, a
// length shorter than the text and a character that is not printable.
TEST_F(SimPanelTest, TheWholeDescriptionOfBothBlocks) {
    MsrSettings msr = reader->Msr();
    // 0x1B is 0x10 + 0x08 + 0x03, described as command read, binary data and mode 3. Mode 3 has no
    // name, so its number is shown.
    msr.interfaceByte = 0x1B;
    msr.sentinels = {'A', 'B', 'C', 'D', 'E', 'F'};
    msr.trackMask = 0x05;
    msr.endChar = 0x41;
    msr.beepFlags = 0x02;
    msr.speedIndex = 200;
    msr.decodeMask = 0x15;
    msr.filterMode = 2;
    // The high bit is set on three of the characters, so '1' (0x31) appears as B1 in the dump, '9'
    // as B9 and 'Z' as DA.
    msr.filterBytes = {0x80 | '1', 0, 0x80 | '9', 0, 0, 0x80 | 'Z'};
    msr.deviceId = 0xBEEF;
    msr.beepFrequency = 150;
    reader->SetMsr(msr);
    IButtonSettings ibutton = reader->IButton();
    ibutton.modeByte = 0x03;
    ibutton.enableByte = 0x05;
    ibutton.endChar = 0x2B;
    ibutton.filterStart = 0x10;
    ibutton.filterEnd = 0xE0;
    ibutton.withdrawLength = 3;
    ibutton.withdrawText = {'b', 'y', 'e'};
    ibutton.prefixLength = 3;
    // The prefix begins with %1, which is also how QString::arg marks a place to fill in; it has
    // to come out literally. 0x7F is not printable and is shown as a dot.
    ibutton.prefixText = {'%', '1', 0x7F};
    // The length is one less than the text: the description stops at "ab", while the dump still
    // shows all three bytes, 61 62 63.
    ibutton.suffixLength = 2;
    ibutton.suffixText = {'a', 'b', 'c'};
    reader->SetIButton(ibutton);
    const struct {
        UiLanguage language;
        const char* described;
    } cases[] = {
        {UiLanguage::English,
         "MSR block: 1B 41 42 43 44 45 46 05 41 02 C8 15 02 B1 00 B9 00 00 DA BE EF 96\n"
         "  interface mode 3, binary data, command read\n"
         "  sentinels A B  C D  E F, tracks out 0x05, end char 0x41\n"
         "  beep 0x02 freq 150, speed 200, decode 0x15, filter 2, device ID BEEF\n"
         "iButton block: 03 05 2B 00 10 E0 03 62 79 65 00 00 00 00 00 00 00 00 00 00 00 00 "
         "03 02 25 31 7F 00 00 00 00 00 00 00 00 00 00 00 00 61 62 63 00 00 00 00 00 00 00 "
         "00 00 00 00 00\n"
         "  HID custom, decimal, enable 0x05, end char Tab, filter 10-e0\n"
         "  withdraw \"bye\", prefix \"%1.\", suffix \"ab\"\n"},
        {UiLanguage::Chinese,
         "MSR 设置块：1B 41 42 43 44 45 46 05 41 02 C8 15 02 B1 00 B9 00 00 DA BE EF 96\n"
         "  接口 模式 3，二进制 数据，命令读卡\n"
         "  起止符 A B  C D  E F，输出磁道 0x05，包尾 0x41\n"
         "  蜂鸣 0x02 频率 150，速度 200，解码 0x15，筛选 2，设备 ID BEEF\n"
         "iButton 设置块：03 05 2B 00 10 E0 03 62 79 65 00 00 00 00 00 00 00 00 00 00 00 00 "
         "03 02 25 31 7F 00 00 00 00 00 00 00 00 00 00 00 00 61 62 63 00 00 00 00 00 00 00 "
         "00 00 00 00 00\n"
         "  HID Custom，十进制，Enable 0x05，包尾 Tab，筛选 10-e0\n"
         "  移开文字“bye”，前缀“%1.”，后缀“ab”\n"},
    };
    for (const auto& c : cases) {
        // The new values are expected right after the language is applied, with no RefreshSettings
        // call in between.
        panel->ApplyLanguage(c.language);
        EXPECT_EQ(Control<QPlainTextEdit>(SimPanel::kSettings)->toPlainText().toStdString(),
                  c.described);
    }
}

TEST_F(SimPanelTest, SettingsAreDescribedInTheWindowsLanguageWithTheEndCharacterByName) {
    // Reads the control afresh on each call, so the same lambda serves before and after a change
    // of language or settings.
    const auto settings = [&] {
        return Control<QPlainTextEdit>(SimPanel::kSettings)->toPlainText().toStdString();
    };
    // Factory settings: Enter after a swipe and after an iButton number.
    EXPECT_THAT(settings(), HasSubstr("MSR block: 00 25 3F 3B 3F 2B 3F 07 58"));
    EXPECT_THAT(settings(), HasSubstr("interface HID keyboard, ASCII data, automatic read"));
    EXPECT_THAT(settings(), HasSubstr("tracks out 0x07, end char Enter\n"));
    EXPECT_THAT(settings(), HasSubstr("  keyboard, hex, enable 0x07, end char Enter, filter"));
    panel->ApplyLanguage(UiLanguage::Chinese);
    EXPECT_THAT(settings(), HasSubstr("MSR 设置块：00 25 3F 3B 3F 2B 3F 07 58"));
    EXPECT_THAT(settings(), HasSubstr("接口 HID Keyboard，ASCII 数据，自动读卡"));
    EXPECT_THAT(settings(), HasSubstr("输出磁道 0x07，包尾 Enter\n"));
    EXPECT_THAT(settings(), HasSubstr("  键盘，十六进制，Enable 0x07，包尾 Enter，筛选"));
    EXPECT_THAT(settings(), Not(HasSubstr("interface")));

    MsrSettings msr = reader->Msr();
    // The three codes cover an end character with a name, the one for none, and a code without a
    // name, which is shown in hex. The first pair spells out its type because the bare braces
    // after it could not supply one.
    for (const auto& [endChar, name] :
         {std::pair<std::uint8_t, const char*>{0x2B, "Tab"}, {0x00, "null"}, {0x41, "0x41"}}) {
        msr.endChar = endChar;
        reader->SetMsr(msr);
        panel->RefreshSettings();
        // The line break in the expected text pins the end of the name, so nothing may follow it
        // on that line.
        EXPECT_THAT(settings(), HasSubstr(std::string("包尾 ") + name + "\n"));
    }
}

TEST_F(SimPanelTest, ATouchTypedByAKeyboardIButtonSideNamesItsOwnInterfaceSetting) {
    // Only the MSR side in HID custom, as after the MSR settings page's interface button.
    SetHidCustomMode();
    ApplicationWindow application(ApplicationWindow::Focus::Field);
    QLineEdit* field = application.field;
    QPushButton* button = application.button;
    panel->TypeInto(&application);
    Control<QLineEdit>(SimPanel::kRomId)->setText("01 B2 C3 D4 E5 F6 00 5A");
    // The MSR side is in HID custom mode but the iButton side still has its factory keyboard mode,
    // so the touch is typed. The message must name the setting that decides this, not the one
    // already changed.
    Click(SimPanel::kTouch);
    EXPECT_EQ(field->text().toStdString(), "5A00F6E5D4C3B201");
    EXPECT_EQ(Outcome(),
              "The iButton side is a keyboard: typed 17 characters. It has its own interface "
              "setting: to send iButton numbers to the application, choose \"hidCustom\" under "
              "\"Interface\" on the \"iButton param Setting\" tab and press \"Applicate Interface "
              "and Data\".");
    // Only the language changes, with no new touch: the message is rebuilt in Chinese and keeps
    // its count of 17.
    panel->ApplyLanguage(UiLanguage::Chinese);
    EXPECT_EQ(
        Outcome(),
        "iButton 为键盘模式：已输入 17 个字符。iButton 有自己的接口设置：要把 iButton 号码发送给"
        "应用程序，请在“iButton参数设置”页的“接口”中选择“hidCustom”，然后按“设置接口和数据模式”。");

    // With the focus on a button nothing is typed; the message says both ways out.
    button->setFocus();
    QApplication::processEvents();
    panel->ApplyLanguage(UiLanguage::English);
    Click(SimPanel::kTouch);
    EXPECT_THAT(Outcome(), HasSubstr("nothing typed"));
    EXPECT_THAT(Outcome(), HasSubstr("\"Origin data\" field of the \"Keyboard mode test\" tab"));
    EXPECT_THAT(Outcome(), HasSubstr("own interface setting"));
    EXPECT_THAT(Outcome(), HasSubstr("\"Interface\" on the \"iButton param Setting\" tab"));
}

// A message about where a swipe or a touch went stays only while that still holds: once the
// reader's settings (sent by the application), a read command or the focus change it, the window
// says what happens now. Other changes leave it.
TEST_F(SimPanelTest, TheMessageIsReplacedWhenTheStateItDescribesChanges) {
    ApplicationWindow application(ApplicationWindow::Focus::Button);  // nothing can be typed
    QLineEdit* field = application.field;
    QPushButton* button = application.button;
    panel->TypeInto(&application);
    // Each row sets both modes, performs one action and then one change. The text in before need
    // only occur in the first message, while after must be the whole message that follows. The two
    // rows where after repeats the first message guard against replacing it for a change on the
    // side it does not concern.
    const struct {
        const char* name;
        std::uint8_t msrInterface;
        std::uint8_t ibuttonMode;
        const char* action;
        const char* before;
        std::function<void(SimPanelTest&)> change;
        const char* after;
    } cases[] = {
        {"keyboard, then HID custom", 0x00, 0x00, SimPanel::kSwipe, "nothing typed",
         [](SimPanelTest& t) { t.SetMsrInterface(0x01); },
         "The reader now sends swipes to the application (HID custom)."},
        {"HID custom, then keyboard", 0x01, 0x00, SimPanel::kSwipe,
         "Swipe sent to the application.", [](SimPanelTest& t) { t.SetMsrInterface(0x00); },
         "The reader now works as a keyboard: a swipe is typed into the text field that has the "
         "focus."},
        {"HID custom, then command read", 0x01, 0x00, SimPanel::kSwipe,
         "Swipe sent to the application.", [](SimPanelTest& t) { t.SetMsrInterface(0x11); },
         "The reader now waits for a read command (command read mode): swipes are ignored until "
         "then."},
        {"command read, then a read command", 0x11, 0x00, SimPanel::kSwipe,
         "The reader waits for a read command: swipe ignored.",
         [](SimPanelTest&) {
             // Opens a handle of its own, since the read command has to come from the
             // application's side, through the registered host, to reach the reader.
             DeviceHandle handle = HidOpenPath("sim:0");
             ASSERT_EQ(CMD_READ_CARD(handle), RESULT_OK);
         },
         "A read command arrived: the next swipe goes to the application."},
        {"iButton keyboard, then HID custom", 0x01, 0x00, SimPanel::kTouch, "nothing typed",
         [](SimPanelTest& t) { t.SetIButtonMode(0x01); },
         "The iButton side now sends iButton numbers to the application (HID custom)."},
        {"iButton HID custom, then keyboard", 0x00, 0x01, SimPanel::kRemove, "iButton removed.",
         [](SimPanelTest& t) { t.SetIButtonMode(0x00); },
         "The iButton side now works as a keyboard: a touch is typed into the text field that has "
         "the focus."},
        {"nothing typed, then the focus in a text field", 0x00, 0x00, SimPanel::kSwipe,
         "nothing typed",
         [field](SimPanelTest&) {
             field->setFocus();
             QApplication::processEvents();
         },
         "The focus is now in a text field: a keyboard-mode reader types there."},
        // The iButton side's setting says nothing about swipes, and the reverse.
        {"swipe sent, then the iButton side changes", 0x01, 0x00, SimPanel::kSwipe,
         "Swipe sent to the application.", [](SimPanelTest& t) { t.SetIButtonMode(0x01); },
         "Swipe sent to the application."},
        {"touch sent, then the MSR side changes", 0x00, 0x01, SimPanel::kTouch,
         "iButton number sent to the application.",
         [](SimPanelTest& t) { t.SetMsrInterface(0x01); },
         "iButton number sent to the application."},
        // The ROM ID error holds until the ROM ID is edited.
        {"ROM ID too short, then edited", 0x00, 0x00, SimPanel::kTouch, "needs 8 bytes",
         [](SimPanelTest& t) { t.Control<QLineEdit>(SimPanel::kRomId)->insert("5A"); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows must not depend on each other: whatever the previous change left in either block is
        // replaced by factory values before the row's own modes are set.
        reader->SetMsr(MsrSettings::Factory());
        reader->SetIButton(IButtonSettings::Factory());
        SetMsrInterface(c.msrInterface);
        SetIButtonMode(c.ibuttonMode);
        // The row that expects the ROM ID error is recognised by its message and gets two bytes;
        // the others get a full ID of eight. In that row the edit still leaves the ID too short,
        // so it is the editing that clears the message, not a valid ID.
        Control<QLineEdit>(SimPanel::kRomId)
            ->setText(std::string(c.before).find("8 bytes") != std::string::npos
                          ? "01 02"
                          : "01 B2 C3 D4 E5 F6 00 5A");
        // Lets the panel take in the row's starting modes before the click. Otherwise the refresh
        // after the change could also see the difference from the previous row and replace the
        // message for that.
        panel->RefreshSettings();
        Click(c.action);
        EXPECT_THAT(Outcome(), HasSubstr(c.before));
        c.change(*this);
        // The window looks again every half second; no need to wait for it here.
        panel->RefreshSettings();
        EXPECT_EQ(Outcome(), c.after);
        // The focus back where nothing can be typed, for the next case.
        application.activateWindow();
        button->setFocus();
        QApplication::processEvents();
    }
}

TEST_F(SimPanelTest, TheWindowLooksAgainByItselfAfterASettingChangedAtAnyMoment) {
    SetHidCustomMode();
    Click(SimPanel::kSwipe);
    EXPECT_EQ(Outcome(), "Swipe sent to the application.");
    SetMsrInterface(0x00);
    // qWaitFor keeps handling events while it waits, which is what lets the panel's own periodic
    // look run; nothing here calls RefreshSettings. It returns as soon as the text matches, and
    // the five seconds only limit how long a failing run takes.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Outcome() ==
                   "The reader now works as a keyboard: a swipe is typed into the text field that "
                   "has the focus.";
        },
        5000))
        << Outcome();
}

}  // namespace
}  // namespace tarsel::sim
