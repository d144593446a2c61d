#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

using ::testing::ElementsAre;

QString U(const char* text) {
    return QString::fromUtf8(text);
}

// The mask drops the alpha byte: qRgb(200, 0, 0) is 0xFFC80000 and is compared as 0xC80000. The
// match is exact, so blended pixels at the edge of a letter do not count; one fully covered pixel
// is enough.
bool HasPixel(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
        }
    }
    return false;
}

TEST_F(MainWindowTest, StartsInEnglishWithoutReaderOnTheSettingsPage) {
    // The fixture has attached a virtual reader by now but has not opened it, so the title still
    // reports a disconnect.
    EXPECT_EQ(window_->Title(), U("CardReader device disconnect    iBtn_Ver1.06(20180831)"));
    EXPECT_EQ(window_->GetUiLanguage(), UiLanguage::English);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(Control("1028"))->isChecked());
    EXPECT_FALSE(qobject_cast<QRadioButton*>(Control("1027"))->isChecked());
    EXPECT_FALSE(window_->IsReaderOpen());
    EXPECT_FALSE(window_->IsListenWorkerRunning());

    EXPECT_EQ(Tabs()->currentIndex(), 0);
    // ElementsAre also fixes the count: a second page left unhidden would fail here.
    EXPECT_THAT(VisiblePages(), ElementsAre(window_->MsrSettingsPage()));
    EXPECT_EQ(window_->IButtonPage()->BackgroundColour(), std::optional<ColourValue>(0xDCDCDC));
    // The start page has no colour yet; case {1, 0} of ShowPageTest finds 0xDCDCDC on it once a
    // tab change has selected it.
    EXPECT_EQ(window_->MsrSettingsPage()->BackgroundColour(), std::nullopt);

    CLabel* status = window_->StatusLine();
    EXPECT_EQ(status->objectName(), "1050");
    EXPECT_EQ(status->text(), "the status of device");
    // A ColourValue keeps red in its lowest byte, so 200 (0x0000C8) is the QColor(200, 0, 0) of
    // the next line.
    EXPECT_EQ(status->TextColour(), 200u);
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(200, 0, 0));
    EXPECT_EQ(status->font().weight(), QFont::Bold);
    EXPECT_EQ(status->font().pixelSize(), 14);
    // The palette only says what should be drawn; the grab proves that the label paints its text
    // in that colour.
    EXPECT_TRUE(HasPixel(status->grab().toImage(), qRgb(200, 0, 0)));

    CLabel* hardwareId = window_->HardwareIdLabel();
    EXPECT_EQ(hardwareId->objectName(), "1204");
    EXPECT_EQ(hardwareId->text(), "");
    EXPECT_EQ(hardwareId->TextColour(), 0u);
    EXPECT_EQ(hardwareId->font().weight(), QFont::Bold);
    EXPECT_EQ(hardwareId->font().pixelSize(), 16);

    ASSERT_EQ(window_->DeviceTypes().size(), 2u);
    EXPECT_EQ(window_->DeviceTypes()[0].name, "hid1");
    EXPECT_EQ(window_->DeviceTypes()[0].productId, 0x2007u);
    EXPECT_EQ(window_->DeviceTypes()[0].vendorId, 0x5131u);
    EXPECT_EQ(window_->DeviceTypes()[1].name, "hid2");
    EXPECT_EQ(window_->DeviceTypes()[1].productId, 0x572Bu);
    EXPECT_EQ(window_->DeviceTypes()[1].vendorId, 0x0483u);

    for (const char* id : {"1000", "1001"}) {
        auto* edit = qobject_cast<QLineEdit*>(Control(id));
        ASSERT_NE(edit, nullptr) << id;
        EXPECT_TRUE(edit->isHidden()) << id;
        EXPECT_EQ(edit->maxLength(), 4) << id;
    }
    EXPECT_TRUE(qobject_cast<QPushButton*>(Control("1002"))->isDefault());
    // Compares the class name because a qobject_cast would also accept a derived button class.
    EXPECT_EQ(Control("1003")->metaObject()->className(), QStringLiteral("QPushButton"));
    EXPECT_NE(qobject_cast<QTabWidget*>(Control("1053")), nullptr);
}

// --- ShowPage ------------------------------------------------------------------------------------

struct TabCase {
    // Must differ from `to`, since selecting the current tab again signals no change. Case {1, 0}
    // exists for that reason: the window already opens on tab 0.
    int from;
    int to;
    bool workerRunsAfter;
    bool backgroundSet;
};

void PrintTo(const TabCase& c, std::ostream* out) {
    *out << "tab " << c.from << " to " << c.to;
}

class ShowPageTest : public MainWindowTest, public ::testing::WithParamInterface<TabCase> {};

// The worker starts after the move to `from`, so the move to `to` is the one change that can stop
// it.
TEST_P(ShowPageTest, ShowsOnlyThePageAndStopsTheWorkerForConsoleAndKeyboardTest) {
    const TabCase c = GetParam();
    OpenReader();
    Tabs()->setCurrentIndex(c.from);
    ASSERT_TRUE(window_->StartListenWorker());

    Tabs()->setCurrentIndex(c.to);

    EXPECT_EQ(Tabs()->currentIndex(), c.to);
    EXPECT_THAT(VisiblePages(), ElementsAre(window_->PageOfTab(c.to)));
    EXPECT_EQ(window_->IsListenWorkerRunning(), c.workerRunsAfter);
    EXPECT_EQ(window_->PageOfTab(c.to)->BackgroundColour(),
              c.backgroundSet ? std::optional<ColourValue>(0xDCDCDC) : std::nullopt);
}

// For example, {0, 3, false, true} expects tab 3 to stop the worker and carry the grey background,
// while {0, 4, false, false} expects tab 4 to stop it and have no colour set.
INSTANTIATE_TEST_SUITE_P(Tabs, ShowPageTest,
                         ::testing::Values(TabCase{1, 0, true, true}, TabCase{0, 1, true, true},
                                           TabCase{0, 2, true, true}, TabCase{0, 3, false, true},
                                           TabCase{0, 4, false, false}));

// Tab 3 comes first because it stops the worker. The later tabs include 0, 1 and 2, which let a
// running worker go on but must not start a stopped one.
TEST_F(MainWindowTest, NoTabStartsTheWorkerAgain) {
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());
    for (int tab : {3, 1, 0, 2, 4, 0}) {
        Tabs()->setCurrentIndex(tab);
        EXPECT_FALSE(window_->IsListenWorkerRunning()) << "tab " << tab;
    }
}

// --- Sentinels of the keyboard-mode test page ----------------------------------------------------

enum class SentinelSource { NoReader, ReaderSettings, ReaderRefuses };

// The characters in `expected` stand in the same order as the label ids in the test, so entry 0
// belongs to 1235 and entry 5 to 1244.
struct SentinelCase {
    SentinelSource source;
    TrackSentinels expected;
};

// The names are indexed by the enum's value, so they must keep the order of SentinelSource.
void PrintTo(const SentinelCase& c, std::ostream* out) {
    const char* names[] = {"no reader", "reader settings", "reader refuses"};
    *out << names[static_cast<int>(c.source)];
}

class SentinelTest : public MainWindowTest, public ::testing::WithParamInterface<SentinelCase> {};

TEST_P(SentinelTest, SelectingTab4FillsTheSixSentinelLabels) {
    const SentinelCase c = GetParam();
    if (c.source != SentinelSource::NoReader) OpenReader();
    if (c.source == SentinelSource::ReaderSettings) {
        // Starts from the reader's present settings so that only the sentinels change.
        sim::MsrSettings settings = reader_->Msr();
        settings.sentinels = {'[', ']', '<', '>', '{', '}'};
        reader_->SetMsr(settings);
    }
    // Set after OpenReader(), so the refusal meets the page's query and not the opening of the
    // device.
    if (c.source == SentinelSource::ReaderRefuses) reader_->SetReplyStatus('N');

    // This selection fills the labels, so the reader has to be prepared before it.
    Tabs()->setCurrentIndex(kTabKeyboardTest);

    EXPECT_EQ(window_->KeyboardTestPage()->GetTrackSentinels(), c.expected);
    const char* ids[] = {"1235", "1236", "1239", "1240", "1243", "1244"};
    for (std::size_t i = 0; i < 6; ++i) {
        const QWidget* label =
            FindControl(window_->KeyboardTestPage(), QString::fromLatin1(ids[i]));
        ASSERT_NE(label, nullptr) << ids[i];
        EXPECT_EQ(ControlText(label), QString(QChar::fromLatin1(static_cast<char>(c.expected[i]))))
            << ids[i];
    }
    // Holds for the refusing reader too: the page falls back to the default characters and reports
    // no failure.
    EXPECT_EQ(window_->StatusLine()->text(), "the status of device");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SentinelTest,
    ::testing::Values(SentinelCase{SentinelSource::NoReader, {'%', '?', ';', '?', '+', '?'}},
                      SentinelCase{SentinelSource::ReaderSettings, {'[', ']', '<', '>', '{', '}'}},
                      SentinelCase{SentinelSource::ReaderRefuses, {'%', '?', ';', '?', '+', '?'}}));

// --- About ---------------------------------------------------------------------------------------

TEST_F(MainWindowTest, AboutBoxOpensFromF1AndFromItsButton) {
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_F1);
    auto* about = window_->findChild<QPushButton*>(QStringLiteral("about"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->text(), U("关于 Korvan..."));
    QTest::mouseClick(about, Qt::LeftButton);

    // One call comes from F1 and one from the button, so both routes must end in the same dialog.
    ASSERT_EQ(dialogs_->Calls().size(), 2u);
    EXPECT_EQ(dialogs_->Calls()[0].kind, RecordingDialogs::Kind::AboutBox);
    EXPECT_EQ(dialogs_->Calls()[1].kind, RecordingDialogs::Kind::AboutBox);
}

TEST(AboutDlgTest, ShowsTheVersionAndClosesWithOk) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), U("关于 Korvan Demo"));
    auto* version = about.findChild<QLabel*>(QStringLiteral("version"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), "iBtn_Ver1.06(20180831)");
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), U("确定"));
    // show() returns at once, where exec() would block before the click could be sent.
    about.show();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

// --- Pages built when first needed

// The real pages, all built with the window, as if none were left for later.
MainWindowPages AllPagesAtStart(CTarselDemoDlg& window, QWidget* parent) {
    MainWindowPages pages = CreateMainWindowPages(window, parent);
    pages.console = pages.buildConsole(window, parent);
    pages.swipeTest = pages.buildSwipeTest(window, parent);
    pages.iButton = pages.buildIButton(window, parent);
    pages.keyboardTest = pages.buildKeyboardTest(window, parent);
    return pages;
}

// What a page shows of each named control: texts, items, state and accessible names.
QStringList PageSnapshot(const QWidget* page) {
    QStringList lines;
    for (const QWidget* control : page->findChildren<QWidget*>()) {
        if (control->objectName().isEmpty()) continue;
        QString line = control->objectName() + u' ' + ControlText(control) + u' ' +
                       control->accessibleName() + u' ' +
                       QString::number(int(control->isEnabled())) +
                       QString::number(int(control->isHidden()));
        if (const auto* list = qobject_cast<const QComboBox*>(control)) {
            line += u' ' + QString::number(list->currentIndex());
            for (int i = 0; i < list->count(); ++i) line += u'|' + list->itemText(i);
        }
        if (const auto* check = qobject_cast<const QAbstractButton*>(control)) {
            line += u' ' + QString::number(int(check->isChecked()));
        }
        lines << line;
    }
    return lines;
}

// A page built only when its tab is first selected, after language switches, shows what it
// would show had it been built with the window; the window's least size, set by the page shown
// at start, is the same either way.
TEST(PagesBuiltLaterTest, ShowWhatPagesBuiltAtStartShow) {
    const std::vector<std::vector<const char*>> switches = {{}, {"1027"}, {"1027", "1028"}};
    for (const auto& radios : switches) {
        for (int tab = 1; tab < kPageCount; ++tab) {
            SCOPED_TRACE(std::to_string(radios.size()) + " switches, tab " + std::to_string(tab));
            CTarselDemoDlg atStart(AllPagesAtStart, std::make_unique<RecordingDialogs>());
            CTarselDemoDlg later(CreateMainWindowPages, std::make_unique<RecordingDialogs>());
            for (CTarselDemoDlg* window : {&atStart, &later}) {
                window->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
                for (const char* radio : radios) {
                    QTest::mouseClick(FindControl(window, QString::fromLatin1(radio)),
                                      Qt::LeftButton);
                }
                ASSERT_TRUE(ShrinkToLeastSize(*window));
            }
            EXPECT_EQ(later.minimumSize(), atStart.minimumSize());
            for (CTarselDemoDlg* window : {&atStart, &later}) {
                window->TabControl()->setCurrentIndex(tab);
            }
            EXPECT_EQ(PageSnapshot(later.PageOfTab(tab)), PageSnapshot(atStart.PageOfTab(tab)));
            EXPECT_EQ(later.PageOfTab(tab)->BackgroundColour(),
                      atStart.PageOfTab(tab)->BackgroundColour());
            EXPECT_FALSE(later.PageOfTab(tab)->isHidden());
            for (int other = 0; other < kPageCount; ++other) {
                if (other != tab) {
                    EXPECT_TRUE(later.PageOfTab(other)->isHidden()) << other;
                }
            }
        }
    }
}

// Until then the page does not exist: the start builds only the page it shows.
TEST_F(MainWindowTest, BuildsOnlyTheFirstPageUntilAnotherIsNeeded) {
    EXPECT_EQ(window_->findChildren<CPage*>().size(), 1u);
    Tabs()->setCurrentIndex(kTabIButton);
    EXPECT_EQ(window_->findChildren<CPage*>().size(), 2u);
}

// With Tab, a page built late is reached where a page built at start is: before the button of a
// side window (the Virtual reader's), which was added after the window was built.
TEST(PagesBuiltLaterTest, ComeBeforeSideWindowButtonsOnTheWayThroughWithTab) {
    const auto keyboardOrder = [](CTarselDemoDlg& window) {
        std::vector<std::string> order;
        for (QWidget* widget = window.nextInFocusChain(); widget != &window;
             widget = widget->nextInFocusChain()) {
            if ((widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty()) {
                order.push_back(widget->objectName().toStdString());
            }
        }
        return order;
    };
    CTarselDemoDlg atStart(AllPagesAtStart, std::make_unique<RecordingDialogs>());
    CTarselDemoDlg later(CreateMainWindowPages, std::make_unique<RecordingDialogs>());
    for (CTarselDemoDlg* window : {&atStart, &later}) {
        auto* button = new QPushButton(QStringLiteral("Virtual reader"));
        button->setObjectName(QStringLiteral("side"));
        window->AddSideWindowButton(button);
    }
    // Built in the order the window built them at start, so that the two orders can be compared
    // whole (only the page shown is on the way through, whichever order the others are in).
    later.ConsolePage();
    later.SwipeTestPage();
    later.IButtonPage();
    later.KeyboardTestPage();
    EXPECT_EQ(keyboardOrder(later).back(), "side");
    EXPECT_EQ(keyboardOrder(later), keyboardOrder(atStart));
}
}  // namespace
}  // namespace tarsel::test
