#include "sim/panel/virtual_reader_window.h"

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <memory>
#include <string>

#include "app/window_cascade.h"
#include "link/activity_log.h"
#include "pages/main_window_pages.h"

#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

std::string Describe(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QSize least = window.minimumSizeHint();
    return QStringLiteral("frame %1,%2 %3x%4, least %5x%6")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(least.width())
        .arg(least.height())
        .toStdString();
}

class VirtualReaderWindowTest : public MainWindowTest {
  protected:
    QString PanelSwipeText() const {
        return panel_->findChild<QPushButton*>(sim::SimPanel::kSwipe)->text();
    }
    QPushButton* ShowButton() const {
        return window_->findChild<QPushButton*>(QString::fromLatin1(sim::kShowVirtualReaderButton));
    }
    static std::string ActiveWindowName() {
        const QWidget* active = QApplication::activeWindow();
        return "active window: " + (active ? active->windowTitle().toStdString() : "none");
    }
    // Placed: the two windows apart (1280x800 leaves room for both side by side).
    bool Placed() const { return !window_->frameGeometry().intersects(panel_->frameGeometry()); }

    std::unique_ptr<sim::SimPanel> panel_ =
        sim::OpenVirtualReaderWindow(*window_, sim_, kReaderPath);
};

TEST_F(VirtualReaderWindowTest, StandsBesideTheMainWindowOnALaptopScreen) {
    const QRect screen = window_->screen()->availableGeometry();
    ASSERT_EQ(screen, QRect(0, 0, 1280, 800));
    // Placed once it is on the screen: apart from the main window, both whole on the screen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !window_->frameGeometry().intersects(panel_->frameGeometry()); }, kWaitMs))
        << "main window: " << Describe(*window_) << "; Virtual reader: " << Describe(*panel_);
    EXPECT_NE(panel_->frameGeometry(), panel_->geometry()) << "the screen gives windows frames";
    EXPECT_TRUE(screen.contains(window_->frameGeometry()));
    EXPECT_TRUE(screen.contains(panel_->frameGeometry()));
    EXPECT_GT(panel_->frameGeometry().left(), window_->frameGeometry().right());
    EXPECT_GE(window_->width(), window_->minimumSizeHint().width());
    EXPECT_GE(panel_->width(), panel_->minimumSizeHint().width());
}

// A second instance with --simulate whose main window fills the laptop screen's height (a
// window manager with a tall title bar): the pair still stands a step lower than the first
// instance's, made a step smaller for it, with both frames on the screen.
TEST_F(VirtualReaderWindowTest, ASecondInstanceFillingTheScreenStandsAStepApart) {
    const QRect screen = window_->screen()->availableGeometry();
    CTarselDemoDlg second(CreateMainWindowPages, std::make_unique<RecordingDialogs>());
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    second.resize(second.width(), screen.height() - FrameExtra(second).height());
    second.move(screen.topLeft());
    ASSERT_EQ(second.frameGeometry().height(), screen.height());
    const auto secondPanel = sim::OpenVirtualReaderWindow(second, sim_, kReaderPath, 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return second.frameGeometry().top() == screen.top() + kCascadeStep; }, kWaitMs))
        << "main window: " << Describe(second) << "; Virtual reader: " << Describe(*secondPanel);
    EXPECT_TRUE(screen.contains(second.frameGeometry()));
    EXPECT_TRUE(screen.contains(secondPanel->frameGeometry()));
    EXPECT_FALSE(second.frameGeometry().intersects(secondPanel->frameGeometry()));
    EXPECT_GE(second.height(), second.minimumSizeHint().height());
}

// Started without --simulate, a main window alone: its frame goes on the screen whatever position
// it opened at, and a further instance stands apart even where it fills the screen.
TEST(MainWindowAloneTest, ItsFrameIsOnTheScreenAndAFurtherInstanceStandsApart) {
    const struct {
        const char* name;
        QPoint openedAt;  // the frame's corner
        bool fillsTheScreen;
        int instance;
        QPoint expected;
    } cases[] = {
        {"opened with its title bar above the screen", {139, -30}, false, 0, {139, 0}},
        {"opened past the left edge", {-40, 20}, false, 0, {0, 20}},
        {"a second instance filling the screen", {0, 0}, true, 1, {0, kCascadeStep}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setMinimumSize(753, 260);
        window.resize(1008, 715);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect screen = window.screen()->availableGeometry();
        if (c.fillsTheScreen) window.resize(screen.size() - FrameExtra(window));
        window.move(c.openedAt);
        ASSERT_EQ(window.frameGeometry().topLeft(), c.openedAt);
        CascadeWhenShown(window, c.instance);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().topLeft() == c.expected; },
                                    kWaitMs))
            << Describe(window);
        EXPECT_TRUE(screen.contains(window.frameGeometry())) << Describe(window);
    }
}

// Activates every top-level window as it is shown, as many window managers do with new windows.
class FocusingWindowManager : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow()) {
            widget->activateWindow();
        }
        return false;
    }
};

// The first thing the tour asks: Enter, at once, presses Connect. The key goes where a keyboard's
// would, to the focus widget of the active window.
TEST_F(VirtualReaderWindowTest, AppearsWithoutTakingTheFocusSoThatEnterConnects) {
    for (const bool focusesNewWindows : {false, true}) {
        SCOPED_TRACE(focusesNewWindows ? "a window manager that focuses new windows"
                                       : "one that leaves them alone");
        window_->DisconnectReader();
        window_->activateWindow();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QApplication::activeWindow() == window_.get(); }, kWaitMs))
            << ActiveWindowName();
        FocusingWindowManager windowManager;
        if (focusesNewWindows) qApp->installEventFilter(&windowManager);
        const auto panel = sim::OpenVirtualReaderWindow(*window_, sim_, kReaderPath);
        EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        QTest::qWait(200);  // for a placement and activations still queued
        qApp->removeEventFilter(&windowManager);

        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QApplication::activeWindow() == window_.get(); }, kWaitMs))
            << ActiveWindowName();
        EXPECT_TRUE(panel->isVisible());
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
        QTest::keyClick(focus, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->IsListenWorkerRunning(); }, kWaitMs));
        EXPECT_EQ(window_->Title().toStdString(), "CardReader connect");
    }
}

// Closed, the window is only hidden: the program is still connected to its reader, and the main
// window's button (Alt+V, or Tab to it) shows it again, swipes and all.
TEST_F(VirtualReaderWindowTest, ClosedItIsOnlyHiddenAndTheMainWindowBringsItBack) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return Placed(); }, kWaitMs));
    QPushButton* show = ShowButton();
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->text().toStdString(), "&Virtual reader");
    EXPECT_EQ(show->accessibleName().toStdString(), "Show the Virtual reader window");
    EXPECT_TRUE(show->isVisible());
    EXPECT_TRUE(show->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(show->isDefault());
    const QRect placed = panel_->frameGeometry();

    sim::MsrSettings msr = reader_->Msr();
    msr.interfaceByte = 0x01;  // HID custom: swipes go to the swipe test page
    reader_->SetMsr(msr);
    QTest::mouseClick(Control("1002"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->IsListenWorkerRunning(); }, kWaitMs));

    for (const char* how : {"Alt+V", "click", "minimized, Alt+V"}) {
        SCOPED_TRACE(how);
        const QPointer<sim::SimPanel> panel(panel_.get());
        if (std::string(how).starts_with("minimized")) {
            panel_->showMinimized();
        } else {
            EXPECT_TRUE(panel_->close());
            QApplication::processEvents();
            ASSERT_FALSE(panel.isNull());
            EXPECT_FALSE(panel_->isVisible());
        }
        EXPECT_TRUE(window_->isVisible());
        EXPECT_TRUE(window_->IsListenWorkerRunning());

        window_->activateWindow();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QApplication::activeWindow() == window_.get(); }, kWaitMs))
            << ActiveWindowName();
        if (std::string(how) == "click") {
            QTest::mouseClick(show, Qt::LeftButton);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel_->isVisible() && !panel_->isMinimized(); },
                                    kWaitMs));
        EXPECT_EQ(panel_->frameGeometry().topLeft(), placed.topLeft()) << "where it was";
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QApplication::activeWindow() == panel_.get(); }, kWaitMs))
            << ActiveWindowName();

        window_->SetStatusText(QString());
        Tabs()->setCurrentIndex(kTabMsrSettings);
        QTest::mouseClick(panel_->findChild<QPushButton*>(sim::SimPanel::kSwipe), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return Text("1050") == QStringLiteral("read magcard successfully!!!"); },
            kWaitMs));
        EXPECT_EQ(Tabs()->currentIndex(), static_cast<int>(kTabSwipeTest));
    }
}

// A new user's first keyboard-mode tries: the keyboard-mode test tab in front with the caret in
// "Origin data", then at the Virtual reader window a track status picked from its list, a swipe,
// and two iButton touches. Each goes into "Origin data", where the main window's focus is.
TEST_F(VirtualReaderWindowTest, AKeyboardModeReaderTypesWhereTheMainWindowsFocusIs) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return Placed(); }, kWaitMs));
    Tabs()->setCurrentIndex(kTabKeyboardTest);
    const QWidget* capture = FindControl(window_->KeyboardTestPage(), QStringLiteral("1206"));
    ASSERT_EQ(window_->focusWidget(), capture);
    const auto captured = [capture] { return ControlText(capture).toStdString(); };

    panel_->activateWindow();
    auto* status = panel_->findChild<QComboBox*>(sim::SimPanel::TrackStatusName(2));
    status->showPopup();
    QApplication::processEvents();
    QTest::keyClick(status->view(), Qt::Key_Down);
    QTest::keyClick(status->view(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(status->currentText().toStdString(), "B");
    QTest::mouseClick(panel_->findChild<QPushButton*>(sim::SimPanel::kSwipe), Qt::LeftButton);
    EXPECT_EQ(captured().front(), '%') << captured();
    EXPECT_EQ(captured().find('+'), std::string::npos) << "track 3 read blank: " << captured();
    const QWidget* swipes = FindControl(window_->KeyboardTestPage(), QStringLiteral("1253"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ControlText(swipes) == "1"; }, kWaitMs));

    auto* romId = panel_->findChild<QLineEdit*>(sim::SimPanel::kRomId);
    romId->setText(QStringLiteral("01 B2 C3 D4 E5 F6 00 5A"));
    // The closed swipe is selected whole, so the first touch replaces it; the second follows it.
    std::string expected;
    for (int touch = 0; touch < 2; ++touch) {
        SCOPED_TRACE(touch);
        expected += "5A00F6E5D4C3B201\n";
        panel_->activateWindow();
        QTest::mouseClick(romId, Qt::LeftButton);
        QTest::mouseClick(panel_->findChild<QPushButton*>(sim::SimPanel::kTouch), Qt::LeftButton);
        EXPECT_EQ(captured(), expected);
        EXPECT_THAT(ControlText(panel_->findChild<QLabel*>(sim::SimPanel::kOutcome)).toStdString(),
                    ::testing::HasSubstr("typed 17 characters"));
    }
}

TEST_F(VirtualReaderWindowTest, FollowsTheMainWindowsLanguage) {
    EXPECT_EQ(panel_->windowTitle().toStdString(), "Virtual reader");
    QTest::mouseClick(Control("1027"), Qt::LeftButton);
    EXPECT_EQ(panel_->windowTitle().toStdString(), "虚拟读卡器");
    EXPECT_EQ(PanelSwipeText().toStdString(), "刷卡");
    EXPECT_EQ(ShowButton()->text().toStdString(), "虚拟读卡器(&V)");
    EXPECT_EQ(ShowButton()->accessibleName().toStdString(), "显示虚拟读卡器窗口");

    // A window opened while the main window is in Chinese starts in Chinese.
    const auto second = sim::OpenVirtualReaderWindow(*window_, sim_, kReaderPath);
    EXPECT_EQ(second->windowTitle().toStdString(), "虚拟读卡器");

    QTest::mouseClick(Control("1028"), Qt::LeftButton);
    EXPECT_EQ(panel_->windowTitle().toStdString(), "Virtual reader");
    EXPECT_EQ(PanelSwipeText().toStdString(), "Swipe card");
    EXPECT_EQ(second->windowTitle().toStdString(), "Virtual reader");
    EXPECT_EQ(ShowButton()->text().toStdString(), "&Virtual reader");
}

// The sequence a new user tries: the MSR side in HID custom, a swipe at the Virtual reader
// window while the console is in front, the keyboard-mode test tab (whose read-back meets the
// waiting swipe), then "Plugged in" off and on, which connects anew. The swipe belongs to the
// connection that ended: "T1 Read" stays as it was and the log names the dropped frame.
TEST_F(VirtualReaderWindowTest, ASwipeHeldForAConnectionThatEndedIsNeverShownForTheNextOne) {
    std::string log;
    LogSetEcho([&](const std::string& line) { log += line + "\n"; });
    window_->ConnectReader();
    ASSERT_TRUE(window_->IsReaderOpen());
    sim::MsrSettings hidCustom = reader_->Msr();
    hidCustom.interfaceByte = 0x01;
    reader_->SetMsr(hidCustom);
    const QWidget* t1Read = FindControl(window_->SwipeTestPage(), QStringLiteral("1104"));
    ASSERT_NE(t1Read, nullptr);
    const QString readsBefore = ControlText(t1Read);

    Tabs()->setCurrentIndex(kTabConsole);
    QTest::mouseClick(panel_->findChild<QPushButton*>(sim::SimPanel::kSwipe), Qt::LeftButton);
    Tabs()->setCurrentIndex(kTabKeyboardTest);
    EXPECT_EQ(reader_->PendingInputReports(), 0u) << "the read-back met the swipe";

    auto* plugged = panel_->findChild<QAbstractButton*>(sim::SimPanel::kPlugged);
    plugged->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !window_->DeviceChangePending() && !window_->IsReaderOpen(); }, kWaitMs));
    plugged->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !window_->DeviceChangePending() && window_->IsListenWorkerRunning(); },
        kWaitMs));
    // Let the new connection's worker run a pass.
    QTest::qWait(300);
    LogSetEcho({});

    EXPECT_EQ(ControlText(t1Read), readsBefore);
    EXPECT_NE(window_->StatusLine()->text().toStdString(), "read magcard successfully!!!");
    EXPECT_NE(log.find("RX skipped: 00 "), std::string::npos) << log;
}

}  // namespace
}  // namespace tarsel::test
