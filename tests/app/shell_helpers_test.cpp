// The helpers every page builds on: the outcome report, list refills, blocking exchanges, and
// how the main window takes keys, toggles and tab counts.
#include <gmock/gmock.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalSpy>
#include <string>

#include "app/command_interlock.h"
#include "support/main_window_fixture.h"
#include "support/recording_pages.h"

namespace tarsel::test {
namespace {

QString U(const char* text) {
    return QString::fromUtf8(text);
}

// --- Outcome report
// -------------------------------------------------------------------------------

struct OutcomeCase {
    // Both language radios are named by control id, so a case picks its language by the radio it
    // clicks: "1027" is followed by Chinese texts, "1028" by English ones. The one statusText is
    // expected in the status line and, where there is a box, in the box as well.
    Result result;
    FailureReport how;
    const char* radio;
    const char* statusText;
    ColourValue colour;
    const char* boxCaption;  // null: no box
};

class OutcomeTest : public MainWindowTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, ReportsAsTheCallerAsks) {
    const OutcomeCase& c = GetParam();
    // The language is chosen before the report, as ReportOutcome is handed both wordings and shows
    // the one of the current language.
    QTest::mouseClick(Control(c.radio), Qt::LeftButton);
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());

    // The worker has to be running first, so that there is something to stop: the last two checks
    // then show that a box came up only while the worker was stopped, and that it runs again
    // afterwards.
    RunWithWorkerStopped(*window_, [&] {
        window_->ReportOutcome(c.result, {"设置成功", "Set ok"}, {"设置失败", "Set failed"}, c.how);
    });

    EXPECT_EQ(window_->StatusLine()->text(), U(c.statusText));
    EXPECT_EQ(window_->StatusLine()->TextColour(), c.colour);
    if (c.boxCaption == nullptr) {
        EXPECT_TRUE(dialogs_->Calls().empty());
    } else {
        // This has to be an ASSERT, since the lines after it index the first call and an empty
        // list would be read out of bounds.
        ASSERT_EQ(dialogs_->Calls().size(), 1u);
        EXPECT_EQ(dialogs_->Calls()[0].text, U(c.statusText));
        EXPECT_EQ(dialogs_->Calls()[0].caption, U(c.boxCaption));
        EXPECT_EQ(dialogs_->Calls()[0].icon, MessageIcon::Error);
    }
    EXPECT_FALSE(dialogs_->AnyShownWhileWorkerRunning());
    EXPECT_TRUE(window_->IsListenWorkerRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeTest,
    ::testing::Values(OutcomeCase{RESULT_OK, FailureReport::BoxThenStatusLine, "1028", "Set ok",
                                  0xC80000, nullptr},
                      OutcomeCase{RESULT_FAILED, FailureReport::BoxThenStatusLine, "1028",
                                  "Set failed", 200, "Error"},
                      OutcomeCase{RESULT_INVALID, FailureReport::BoxThenStatusLine, "1027",
                                  "设置失败", 200, "错误"},
                      OutcomeCase{RESULT_FAILED, FailureReport::StatusLineOnly, "1028",
                                  "Set failed", 200, nullptr},
                      OutcomeCase{RESULT_OK, FailureReport::StatusLineOnly, "1027", "设置成功",
                                  0xC80000, nullptr}),
    [](const auto& testInfo) {
        // The fourth character of the id tells the language, so the second case becomes
        // FailedWithBoxEnglish1. RESULT_INVALID is named Failed too. The index at the end keeps
        // names unique when two cases agree in result, report and language, which gtest requires.
        const OutcomeCase& c = testInfo.param;
        return std::string(c.result == RESULT_OK ? "Ok" : "Failed") +
               (c.how == FailureReport::BoxThenStatusLine ? "WithBox" : "StatusOnly") +
               (c.radio[3] == '8' ? "English" : "Chinese") + std::to_string(testInfo.index);
    });

// --- Refilling a list
// -----------------------------------------------------------------------------

TEST(RefillComboBoxTest, KeepsTheSelectionAndRunsNoHandler) {
    const LocalizedText items[] = {{"无筛选", "No filter"}, {"字符范围", "char range"}};
    struct Case {
        int selectedBefore;  // -1: an empty list
        int selectedAfter;
    };
    // An empty QComboBox has index -1, and the refill must leave its first entry selected. With
    // two entries the index is kept: 1 stays 1, although the text at 1 changes from "b" to "char
    // range".
    for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{1, 1}}) {
        SCOPED_TRACE(c.selectedBefore);
        QComboBox box;
        if (c.selectedBefore >= 0) {
            box.addItems({QStringLiteral("a"), QStringLiteral("b")});
            box.setCurrentIndex(c.selectedBefore);
        }
        // The spies are made after the box is prepared, so the signals of addItems and
        // setCurrentIndex above are not counted. What remains is the refill alone, which must be
        // silent even when the index goes from -1 to 0.
        QSignalSpy indexChanges(&box, &QComboBox::currentIndexChanged);
        QSignalSpy textChanges(&box, &QComboBox::currentTextChanged);

        RefillComboBox(&box, items, UiLanguage::English);

        EXPECT_EQ(box.currentIndex(), c.selectedAfter);
        EXPECT_EQ(box.itemText(1), QStringLiteral("char range"));
        EXPECT_EQ(indexChanges.count(), 0);
        EXPECT_EQ(textChanges.count(), 0);
    }
}

// --- The main window's keys, toggles and tabs
// -----------------------------------------------------

TEST_F(MainWindowTest, EscapeLeavesTheWindowOpen) {
    // A plain QDialog rejects itself on Escape and is hidden. The reader is open and the worker
    // running, so the test also shows that the key does not end the listening.
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());
    window_->activateWindow();
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QCoreApplication::processEvents();

    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->result(), 0);
    EXPECT_TRUE(window_->IsListenWorkerRunning());
}

TEST_F(MainWindowTest, EnterInAPageFieldPressesNoButtonOfTheWindow) {
    // The page owns the field and deletes it. A child added to a parent that is already shown
    // stays hidden until show(), and a hidden field could not take the focus.
    auto* field = new QLineEdit(window_->MsrSettingsPage());
    field->show();
    field->setFocus();
    // QLineEdit passes Return on to its parents, where a QDialog would press its default button.
    // Here that is Connect, which would show as an open reader or as a message box.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(window_->IsReaderOpen());
    EXPECT_TRUE(dialogs_->Calls().empty());

    // From the window's own controls Enter still connects (Connect is the default button).
    Control("1028")->setFocus();
    QTest::keyClick(Control("1028"), Qt::Key_Return);
    EXPECT_TRUE(window_->IsReaderOpen());
}

// A toggle made through the accessibility interface changes the checked state without a click, so
// a handler tied to the clicked signal alone would miss it. Both directions are tried, ending in
// English again.
TEST_F(MainWindowTest, AssistiveToggleOfARadioSwitchesTheLanguage) {
    QAccessibleInterface* chinese = QAccessible::queryAccessibleInterface(Control("1027"));
    ASSERT_NE(chinese, nullptr);
    ASSERT_NE(chinese->actionInterface(), nullptr);
    chinese->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());

    EXPECT_EQ(window_->GetUiLanguage(), UiLanguage::Chinese);
    EXPECT_EQ(Text("1002"), U("连接设备"));

    QAccessible::queryAccessibleInterface(Control("1028"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(window_->GetUiLanguage(), UiLanguage::English);
}

TEST_F(MainWindowTest, EditsAndLabelsHaveAccessibleNames) {
    // Only the presence of a name is checked, not its wording. The id in the message tells which
    // control has none.
    for (const char* id : {"1000", "1001", "1050", "1204"}) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(Control(id));
        ASSERT_NE(control, nullptr) << id;
        EXPECT_FALSE(control->text(QAccessible::Name).isEmpty()) << id;
    }
}

// Data brings its page forward whenever the tab control has that tab, however few tabs follow it.
class FewTabsTest : public MainWindowTest {
  protected:
    // Takes the virtual reader as the base fixture does, but puts the recording pages in place of
    // the real ones.
    FewTabsTest() : MainWindowTest(true, CreatePagesWithRecorders) {}
};

// Tabs are taken away from the end, so the index constants of the three that stay remain right. A
// tab other than the expected one is selected first, so that the change can be seen.
TEST_F(FewTabsTest, DataSelectsItsTabWhenItIsTheLast) {
    while (Tabs()->count() > 3) Tabs()->removeTab(Tabs()->count() - 1);
    OpenReader();
    Tabs()->setCurrentIndex(kTabMsrSettings);
    ASSERT_TRUE(window_->StartListenWorker());

    // A removal notice, sent once the worker waits (from read 2 on, some way into its waits).
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_->ReadsStarted() >= 2; }, kWaitMs));
    // The second byte equals the number of bytes after it: 3 here, and 0x0F, or 15, in the swipe
    // below. A frame made longer or shorter needs that byte changed with it.
    const std::vector<std::uint8_t> removal = {0x00, 0x03, 0x61, 0x59, 0x31};
    reader_->SendFrame(removal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tabs()->currentIndex() == kTabIButton; }, kWaitMs));

    // A swipe, sent while a later pass waits (read 3).
    Tabs()->removeTab(kTabIButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_->ReadsStarted() >= 3; }, kWaitMs));
    const std::vector<std::uint8_t> swipe = {0x00, 0x0F, 0x41, 0x59, 0x81, 0x00, 0x00, 0x00, 0x59,
                                             0x03, 0x25, 0x41, 0x42, 0x42, 0x00, 0x4E, 0x00};
    reader_->SendFrame(swipe);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tabs()->currentIndex() == kTabSwipeTest; }, kWaitMs));
}

// --- A blocking exchange
// --------------------------------------------------------------------------

void PostClick(QWidget* target) {
    // The events are posted, not delivered at once as QTest::mouseClick does, so they wait in the
    // queue like input made while the window is busy. The queue takes ownership of each event. The
    // button counts as held in the press and no longer in the release.
    const QPointF centre = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(centre);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(
            target,
            new QMouseEvent(type, centre, global, Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::NoModifier));
    }
}

TEST_F(MainWindowTest, InputMadeDuringAnExchangeIsDroppedAndTheCursorWaits) {
    std::vector<Qt::CursorShape> cursors;
    bool clicked = false;
    // The hook runs before each report of the exchange. It notes the cursor every time but posts
    // the clicks once. With no override cursor it notes an arrow, which fails the check below.
    host_->OnWrite([&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursors.push_back(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
        if (clicked) return;
        clicked = true;
        // The user clicks "Simple Chinese" and Connect again while the reader is identified.
        PostClick(Control("1027"));
        PostClick(Control("1002"));
    });

    QTest::mouseClick(Control("1002"), Qt::LeftButton);
    // Gives clicks that were merely put off their chance to act, so that the checks below tell
    // dropped input from delayed input.
    QCoreApplication::processEvents();
    // The hook refers to local variables of this test, while the window outlives the test body. It
    // must be gone before they are.
    host_->OnWrite(nullptr);

    ASSERT_TRUE(window_->IsReaderOpen());
    // Without a single write the loop below would pass having checked nothing.
    ASSERT_FALSE(cursors.empty());
    for (const Qt::CursorShape shape : cursors) EXPECT_EQ(shape, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window_->GetUiLanguage(), UiLanguage::English);
    EXPECT_TRUE(dialogs_->Calls().empty());  // no "device has been open" box
    EXPECT_EQ(window_->Title(), QStringLiteral("CardReader connect"));

    // Input after the exchange works as always.
    QTest::mouseClick(Control("1027"), Qt::LeftButton);
    EXPECT_EQ(window_->GetUiLanguage(), UiLanguage::Chinese);
}

}  // namespace
}  // namespace tarsel::test
