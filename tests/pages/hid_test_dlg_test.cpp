// The keyboard-mode test page (tab 4) driven through its control IDs, with keystrokes sent as a
// keyboard-mode reader types them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/clabel.h"
#include "pages/hid_test_dlg.h"
#include "sim/panel/sim_panel.h"
#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

constexpr int kCloseWaitMs = 3000;

class KeyboardTestPageTest : public MainWindowTest {
  protected:
    void SelectPage() {
        Tabs()->setCurrentIndex(kTabKeyboardTest);
        ASSERT_EQ(window_->focusWidget(), Capture());
    }

    CPage* Page() const { return window_->KeyboardTestPage(); }
    QWidget* PageControl(const char* id) const {
        QWidget* control = FindControl(Page(), QString::fromLatin1(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    QString PageText(const char* id) const { return ControlText(PageControl(id)); }
    QTextEdit* Capture() const { return qobject_cast<QTextEdit*>(PageControl("1206")); }
    void Click(const char* id) const {
        auto* button = qobject_cast<QAbstractButton*>(PageControl(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Types into the field that has the focus, one key press and release per character, as a
    // reader in keyboard mode does. '\r' is the Enter key, '\b' the Backspace key.
    void Type(const std::string& keys) const {
        QWidget* target = window_->focusWidget();
        ASSERT_NE(target, nullptr);
        for (const char c : keys) {
            int key = Qt::Key_unknown;
            QString text(QChar::fromLatin1(c));
            if (c == '\r') {
                key = Qt::Key_Return;
            } else if (c == '\b') {
                key = Qt::Key_Backspace;
                text.clear();
            } else if (c >= 'A' && c <= 'Z') {
                key = Qt::Key_A + (c - 'A');
            } else if (c >= '0' && c <= '9') {
                key = Qt::Key_0 + (c - '0');
            }
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QApplication::sendEvent(target, &release);
        }
    }

    // Waits until the page has counted this many swipes.
    bool WaitForSwipeCount(int count) const {
        const QString expected = QString::number(count);
        return QTest::qWaitFor([&] { return PageText("1253") == expected; }, kCloseWaitMs);
    }

    void ExpectTrackTexts(const std::array<const char*, 3>& texts) const {
        const char* fields[] = {"1207", "1208", "1209"};
        for (std::size_t t = 0; t < 3; ++t) EXPECT_EQ(PageText(fields[t]), texts[t]) << fields[t];
    }

    bool WholeCaptureSelected() const {
        const QTextCursor cursor = Capture()->textCursor();
        return cursor.selectionStart() == 0 &&
               cursor.selectionEnd() == Capture()->toPlainText().size();
    }
};

// --- Keystrokes -> tracks, lengths, counts and rates --------------------------------------------

struct KeystrokeCase {
    const char* name;
    TrackSentinels sentinels;
    std::vector<std::string> swipes;  // each typed back to back and followed by its close
    const char* capture;              // 1206 after the last close
    std::array<const char*, 3> tracks;
    std::array<const char*, 3> lengths;  // 1231, 1249, 1251
    std::array<const char*, 3> blanks;   // 1218, 1223, 1228
    std::array<const char*, 3> rates;    // 1219, 1224, 1229
};

void PrintTo(const KeystrokeCase& c, std::ostream* out) {
    *out << c.name;
}

class KeystrokeTest : public KeyboardTestPageTest,
                      public ::testing::WithParamInterface<KeystrokeCase> {};

TEST_P(KeystrokeTest, SplitsTheTypedSwipesAndCountsThem) {
    const KeystrokeCase& c = GetParam();
    SelectPage();
    window_->KeyboardTestPage()->SetTrackSentinels(c.sentinels);

    for (std::size_t s = 0; s < c.swipes.size(); ++s) {
        Type(c.swipes[s]);
        ASSERT_TRUE(WaitForSwipeCount(static_cast<int>(s + 1))) << "swipe " << s + 1;
    }

    EXPECT_EQ(Capture()->toPlainText(), c.capture);
    ExpectTrackTexts(c.tracks);
    const char* lengths[] = {"1231", "1249", "1251"};
    const char* blanks[] = {"1218", "1223", "1228"};
    const char* rates[] = {"1219", "1224", "1229"};
    for (std::size_t t = 0; t < 3; ++t) {
        EXPECT_EQ(PageText(lengths[t]), c.lengths[t]) << lengths[t];
        EXPECT_EQ(PageText(blanks[t]), c.blanks[t]) << blanks[t];
        EXPECT_EQ(PageText(rates[t]), c.rates[t]) << rates[t];
    }
    // After the close the whole swipe is selected, so the next one replaces it.
    EXPECT_TRUE(WholeCaptureSelected());
}

constexpr TrackSentinels kDefaults = {'%', '?', ';', '?', '+', '?'};

INSTANTIATE_TEST_SUITE_P(
    Cases, KeystrokeTest,
    ::testing::Values(KeystrokeCase{"TwoTracksThenSilence",
                                    kDefaults,
                                    {"%AB?;12?"},
                                    "%AB?;12?",
                                    {"AB", "12", ""},
                                    {"2", "2", "0"},
                                    {"0", "0", "1"},
                                    {"0.00", "0.00", "100.00"}},
                      KeystrokeCase{"SecondSwipeReplacesTheFirst",
                                    kDefaults,
                                    {"%AB?;12?", "%CDE?;3?+45?"},
                                    "%CDE?;3?+45?",
                                    {"CDE", "3", "45"},
                                    {"3", "1", "2"},
                                    {"0", "0", "1"},
                                    {"0.00", "0.00", "50.00"}},
                      KeystrokeCase{"TrailingEnterIsNotCollected",
                                    kDefaults,
                                    {"%AB?;12?\r\r"},
                                    "%AB?;12?\n\n",
                                    {"AB", "12", ""},
                                    {"2", "2", "0"},
                                    {"0", "0", "1"},
                                    {"0.00", "0.00", "100.00"}},
                      KeystrokeCase{"OwnStartSentinelRestartsTheTrack",
                                    kDefaults,
                                    {"%AB%CD?"},
                                    "%AB%CD?",
                                    {"CD", "", ""},
                                    {"2", "0", "0"},
                                    {"0", "1", "1"},
                                    {"0.00", "100.00", "100.00"}},
                      KeystrokeCase{"OtherStartSentinelsInsideATrackAreData",
                                    kDefaults,
                                    {";12%3+4?"},
                                    ";12%3+4?",
                                    {"", "12%3+4", ""},
                                    {"0", "6", "0"},
                                    {"1", "0", "1"},
                                    {"100.00", "0.00", "100.00"}},
                      KeystrokeCase{"BackspaceTreatsTheNewLastCharacterAsTyped",
                                    kDefaults,
                                    {"%ABC\b?"},
                                    "%AB?",
                                    {"ABCB", "", ""},
                                    {"4", "0", "0"},
                                    {"0", "1", "1"},
                                    {"0.00", "100.00", "100.00"}},
                      KeystrokeCase{"AnyEndSentinelClosesTheOpenTrack",
                                    {'%', '?', ';', '=', '+', '!'},
                                    {"%AB!;12?+34="},
                                    "%AB!;12?+34=",
                                    {"AB", "12", "34"},
                                    {"2", "2", "2"},
                                    {"0", "0", "0"},
                                    {"0.00", "0.00", "0.00"}},
                      KeystrokeCase{"SharedStartSentinelOpensTheLowerTrack",
                                    {';', '?', ';', '?', '+', '?'},
                                    {";AB?;12?"},
                                    ";AB?;12?",
                                    {"12", "", ""},
                                    {"2", "0", "0"},
                                    {"0", "1", "1"},
                                    {"0.00", "100.00", "100.00"}}),
    [](const ::testing::TestParamInfo<KeystrokeCase>& row) { return row.param.name; });

// --- The pause after an end sentinel
// --------------------------------------------------------------

// The close timing is checked by the order of events, never against the clock: timers that are
// due fire in the order of their deadlines.
TEST_F(KeyboardTestPageTest, AKeystrokeDuringThePauseMovesTheCloseBehindIt) {
    SelectPage();
    Type("%AB?");
    QString countWhenTyped;
    QString countAtProbe;
    bool probed = false;
    // Halfway through the pause an Enter arrives; a probe 80 % of a pause later must still find
    // the swipe open, as the pause now runs from the Enter.
    QTimer::singleShot(kSwipeEndPause / 2, Qt::PreciseTimer, [&] {
        countWhenTyped = PageText("1253");
        Type("\r");
        QTimer::singleShot(kSwipeEndPause * 8 / 10, Qt::PreciseTimer, [&] {
            countAtProbe = PageText("1253");
            probed = true;
        });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return probed; }, kCloseWaitMs));
    ASSERT_TRUE(WaitForSwipeCount(1));
    EXPECT_EQ(countWhenTyped, "0");
    EXPECT_EQ(countAtProbe, "0");
    EXPECT_EQ(Capture()->toPlainText(), "%AB?\n");
    ExpectTrackTexts({"AB", "", ""});
}

TEST_F(KeyboardTestPageTest, AStartSentinelDuringThePauseKeepsTheSwipeOpen) {
    SelectPage();
    Type("%AB?;12");
    // With the pause ended by the start sentinel nothing closes the swipe, however long the
    // reader takes for the rest of it.
    bool probed = false;
    QString countAtProbe;
    QTimer::singleShot(kSwipeEndPause * 2, Qt::PreciseTimer, [&] {
        countAtProbe = PageText("1253");
        probed = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return probed; }, kCloseWaitMs));
    EXPECT_EQ(countAtProbe, "0");
    EXPECT_EQ(PageText("1249"), "2");

    Type("?");
    ASSERT_TRUE(WaitForSwipeCount(1));
    ExpectTrackTexts({"AB", "12", ""});
    EXPECT_EQ(PageText("1218"), "0");
    EXPECT_EQ(PageText("1223"), "0");
}

// --- Focus, reset, clipboard
// ------------------------------------------------------------------------

TEST_F(KeyboardTestPageTest, ClickingATrackFieldReturnsTheFocusWithTheSwipeSelected) {
    SelectPage();
    Type("%AB?;12?");
    ASSERT_TRUE(WaitForSwipeCount(1));
    QWidget* other = window_->TabControl()->tabBar();
    other->setFocus();
    ASSERT_NE(window_->focusWidget(), Capture());

    auto* track2 = qobject_cast<QTextEdit*>(PageControl("1208"));
    ASSERT_NE(track2, nullptr);
    QTest::mouseClick(track2->viewport(), Qt::LeftButton);

    EXPECT_EQ(window_->focusWidget(), Capture());
    EXPECT_TRUE(WholeCaptureSelected());
    // The next swipe replaces the whole text.
    Type("%C?");
    EXPECT_EQ(Capture()->toPlainText(), "%C?");
}

TEST_F(KeyboardTestPageTest, ClearCountZeroesTheFiguresAndKeepsTheTexts) {
    SelectPage();
    Type("%AB?;12?");
    ASSERT_TRUE(WaitForSwipeCount(1));
    Capture()->moveCursor(QTextCursor::End);
    window_->TabControl()->tabBar()->setFocus();

    Click("1073");

    for (const char* id : {"1218", "1223", "1228", "1231", "1249", "1251", "1253"}) {
        EXPECT_EQ(PageText(id), "0") << id;
    }
    for (const char* id : {"1219", "1224", "1229"}) EXPECT_EQ(PageText(id), "0.00") << id;
    ExpectTrackTexts({"AB", "12", ""});
    EXPECT_EQ(Capture()->toPlainText(), "%AB?;12?");
    EXPECT_EQ(window_->focusWidget(), Capture());
    EXPECT_TRUE(WholeCaptureSelected());

    // Counting starts again from the reset.
    Type("+9?");
    ASSERT_TRUE(WaitForSwipeCount(1));
    EXPECT_EQ(PageText("1219"), "100.00");
    EXPECT_EQ(PageText("1229"), "0.00");
}

TEST_F(KeyboardTestPageTest, CopyButtonsPutTheTextsOnTheClipboard) {
    SelectPage();
    Type("%AB?;12?\r");
    ASSERT_TRUE(WaitForSwipeCount(1));

    struct Copy {
        const char* button;
        const char* text;
    };
    for (const Copy& copy :
         {Copy{"1245", "AB"}, Copy{"1246", "12"}, Copy{"1247", ""}, Copy{"1232", "%AB?;12?\n"}}) {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        window_->TabControl()->tabBar()->setFocus();
        Click(copy.button);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), copy.text) << copy.button;
        EXPECT_EQ(window_->focusWidget(), Capture()) << copy.button;
    }
    EXPECT_TRUE(dialogs_->Calls().empty());
}

// --- Labels, language, tabs
// -----------------------------------------------------------------------

TEST_F(KeyboardTestPageTest, TheSixteenFiguresAreBoldAndRed) {
    for (const char* id : {"1218", "1219", "1223", "1224", "1228", "1229", "1231", "1235", "1236",
                           "1239", "1240", "1243", "1244", "1249", "1251", "1253"}) {
        auto* label = qobject_cast<CLabel*>(PageControl(id));
        ASSERT_NE(label, nullptr) << id;
        EXPECT_EQ(label->TextColour(), 200u) << id;
        EXPECT_EQ(label->font().pixelSize(), 12) << id;
        EXPECT_EQ(label->font().weight(), QFont::Bold) << id;
    }
}

TEST_F(KeyboardTestPageTest, CountsAndTextsSurviveLanguageSwitchesAndTabChanges) {
    SelectPage();
    EXPECT_EQ(PageText("1232"), "copy all data");
    EXPECT_EQ(PageText("1215"), "Trk1 blank rate");
    Type("%AB?;12?");
    ASSERT_TRUE(WaitForSwipeCount(1));

    auto* chinese = qobject_cast<QAbstractButton*>(Control("1027"));
    ASSERT_NE(chinese, nullptr);
    QTest::mouseClick(chinese, Qt::LeftButton);
    EXPECT_EQ(PageText("1210"), "原始数据");
    EXPECT_EQ(PageText("1252"), "刷卡次数");
    EXPECT_EQ(PageText("1226"), "次");
    EXPECT_EQ(PageText("1247"), "拷贝三轨数据");
    EXPECT_EQ(PageText("1217"), "%");

    Tabs()->setCurrentIndex(kTabMsrSettings);
    Tabs()->setCurrentIndex(kTabKeyboardTest);
    EXPECT_EQ(window_->focusWidget(), Capture());

    EXPECT_EQ(PageText("1253"), "1");
    EXPECT_EQ(PageText("1228"), "1");
    EXPECT_EQ(PageText("1229"), "100.00");
    ExpectTrackTexts({"AB", "12", ""});
    EXPECT_EQ(Capture()->toPlainText(), "%AB?;12?");

    // The next swipe is counted on top.
    Type("%A?;1?+2?");
    ASSERT_TRUE(WaitForSwipeCount(2));
    EXPECT_EQ(PageText("1229"), "50.00");
}

// --- Where the keys land
// ---------------------------------------------------------------------------

struct LanguageSwitchCase {
    const char* name;
    const char* radio;  // the language button used
    bool byKeyboard;    // Space on the focused button (else a mouse click)
    const char* captureCaption;
};

void PrintTo(const LanguageSwitchCase& c, std::ostream* out) {
    *out << c.name;
}

class LanguageSwitchTest : public KeyboardTestPageTest,
                           public ::testing::WithParamInterface<LanguageSwitchCase> {};

// The page stays in front through a language switch; the next swipe still belongs in the
// capture field, and its Enter must not press Connect.
TEST_P(LanguageSwitchTest, TheNextSwipeAfterASwitchIsCounted) {
    const LanguageSwitchCase& c = GetParam();
    SelectPage();
    if (std::string(c.radio) == "1028") {
        window_->ApplyChineseTexts();
        qobject_cast<QAbstractButton*>(Control("1027"))->setChecked(true);
    }
    auto* radio = qobject_cast<QAbstractButton*>(Control(c.radio));
    ASSERT_NE(radio, nullptr);
    if (c.byKeyboard) {
        radio->setFocus();
        QTest::keyClick(radio, Qt::Key_Space);
    } else {
        QTest::mouseClick(radio, Qt::LeftButton);
    }
    ASSERT_TRUE(radio->isChecked());
    EXPECT_EQ(PageText("1210"), QString::fromUtf8(c.captureCaption));

    EXPECT_EQ(window_->focusWidget(), Capture());
    EXPECT_TRUE(WholeCaptureSelected());
    Type("%AB?;12?\r");
    ASSERT_TRUE(WaitForSwipeCount(1));
    ExpectTrackTexts({"AB", "12", ""});
    EXPECT_TRUE(dialogs_->Calls().empty()) << "the Enter pressed a button";
    EXPECT_FALSE(window_->IsReaderOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LanguageSwitchTest,
    ::testing::Values(LanguageSwitchCase{"ClickChinese", "1027", false, "原始数据"},
                      LanguageSwitchCase{"SpaceOnChinese", "1027", true, "原始数据"},
                      LanguageSwitchCase{"ClickEnglishFromChinese", "1028", false, "Origin data"}),
    [](const ::testing::TestParamInfo<LanguageSwitchCase>& row) { return row.param.name; });

// Puts the caret at a character position of the capture field with a mouse click there.
void ClickIntoCapture(QTextEdit* capture, int position) {
    QTextCursor at(capture->document());
    at.setPosition(position);
    const QRect place = capture->cursorRect(at);
    QTest::mouseClick(capture->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(place.left() + 1, place.center().y()));
}

struct ClickCase {
    const char* name;
    const char* before;   // typed before the click
    int clickAt;          // character position clicked
    bool focusElsewhere;  // the focus was outside the field (the click brings it in)
    const char* after;    // typed after the click
    int swipes;           // counted in the end
    std::array<const char*, 3> tracks;
};

void PrintTo(const ClickCase& c, std::ostream* out) {
    *out << c.name;
}

class ClickIntoCaptureTest : public KeyboardTestPageTest,
                             public ::testing::WithParamInterface<ClickCase> {};

// The reader's keys always land at the end of the text, wherever a click left the caret.
TEST_P(ClickIntoCaptureTest, TheKeysAfterAClickStillLandAtTheEnd) {
    const ClickCase& c = GetParam();
    SelectPage();
    Type(c.before);
    if (c.swipes > 1) {
        ASSERT_TRUE(WaitForSwipeCount(1));
    }
    if (c.focusElsewhere) window_->TabControl()->tabBar()->setFocus();

    ClickIntoCapture(Capture(), c.clickAt);
    ASSERT_EQ(window_->focusWidget(), Capture());
    // The click really left the caret inside the text, with nothing selected.
    ASSERT_FALSE(Capture()->textCursor().hasSelection());
    ASSERT_EQ(Capture()->textCursor().position(), c.clickAt);

    Type(c.after);
    ASSERT_TRUE(WaitForSwipeCount(c.swipes));
    ExpectTrackTexts(c.tracks);
    EXPECT_TRUE(
        Capture()->toPlainText().endsWith(QString::fromLatin1(c.after).replace('\r', '\n')));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClickIntoCaptureTest,
    ::testing::Values(
        ClickCase{
            "AtPositionOneOfAFinishedSwipe", "%AB?;12?", 1, false, "%CD?;34?", 2, {"CD", "34", ""}},
        ClickCase{"IntoTheMiddleFromAnotherControl",
                  "%AB?;12?",
                  4,
                  true,
                  "%CD?;34?+5?",
                  2,
                  {"CD", "34", "5"}},
        // A click while the reader is still typing a swipe.
        ClickCase{"InTheMiddleOfASwipe", "%AB", 1, false, "C?;12?", 1, {"ABC", "12", ""}}),
    [](const ::testing::TestParamInfo<ClickCase>& row) { return row.param.name; });

TEST_F(KeyboardTestPageTest, TheCaptureFieldTakesKeysWithoutAnInputMethod) {
    EXPECT_FALSE(Capture()->testAttribute(Qt::WA_InputMethodEnabled));
    // Showing the page again (a tab switch, a language switch) does not turn it back on.
    SelectPage();
    window_->ApplyChineseTexts();
    EXPECT_FALSE(Capture()->testAttribute(Qt::WA_InputMethodEnabled));
}

// Each way of putting text into the capture field other than key by key is refused with the
// same words on the status line, and nothing is counted.
TEST_F(KeyboardTestPageTest, APasteOrDropIntoTheCaptureFieldIsRefusedAndNothingIsCounted) {
    SelectPage();
    QGuiApplication::clipboard()->setText(QStringLiteral("%AB?;12?"));
    const auto mime = std::make_unique<QMimeData>();
    mime->setText(QStringLiteral("%CD?;34?"));
    QWidget* viewport = Capture()->viewport();
    const QPoint inside = viewport->rect().center();
    const struct {
        const char* way;
        std::function<void()> act;
    } ways[] = {
        {"paste from the menu", [this] { Capture()->paste(); }},
        {"Ctrl+V", [this] { QTest::keyClick(Capture(), Qt::Key_V, Qt::ControlModifier); }},
        {"dragged over the field to be dropped",
         [&] {
             QDragEnterEvent enter(inside, Qt::CopyAction, mime.get(), Qt::LeftButton,
                                   Qt::NoModifier);
             QApplication::sendEvent(viewport, &enter);
             EXPECT_FALSE(enter.isAccepted()) << "the pointer shows it cannot be dropped";
         }},
    };
    // The system hands a drag only to a field that takes drops; this one takes them in order to
    // say why it refuses them.
    EXPECT_TRUE(viewport->acceptDrops());
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        window_->SetStatusText(QStringLiteral("before"));
        way.act();
        EXPECT_TRUE(Capture()->toPlainText().isEmpty());
        EXPECT_EQ(Text("1050"),
                  "The Origin data field takes no paste or drop: only swipes the reader types key "
                  "by key are counted.");
    }
    // No swipe is waiting to be closed, so none is counted.
    const auto* timer = Page()->findChild<QTimer*>(QStringLiteral("swipeEndTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(PageText("1253"), "0");

    // Typed keys still go in.
    Type("%AB?");
    ASSERT_TRUE(WaitForSwipeCount(1));
}

// --- Sentinels from the reader, and the virtual reader typing ------------------------------------

TEST_F(KeyboardTestPageTest, SentinelsReadFromTheReaderSplitTheSwipe) {
    OpenReader();
    sim::MsrSettings settings = reader_->Msr();
    settings.sentinels = {'[', ']', '<', '>', '{', '}'};
    reader_->SetMsr(settings);
    SelectPage();

    Type("[AB]<12>{%?}");
    ASSERT_TRUE(WaitForSwipeCount(1));
    ExpectTrackTexts({"AB", "12", "%?"});
}

TEST_F(KeyboardTestPageTest, WithoutAReaderTheDefaultSentinelsSplitTheSwipe) {
    SelectPage();
    Type("[AB]%CD?;12?+[]?");
    ASSERT_TRUE(WaitForSwipeCount(1));
    ExpectTrackTexts({"CD", "12", "[]"});
}

TEST_F(KeyboardTestPageTest, ASwipeInTheVirtualReaderWindowIsSplitIntoThreeTracks) {
    // Factory settings: keyboard mode, sentinels % ? ; ? + ?, Enter after the swipe.
    OpenReader();
    SelectPage();
    sim::SimPanel panel(sim_, kReaderPath);
    panel.TypeInto(window_.get());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const char* data[] = {"B4000123456789", "4000123456789=2512", "0123456789"};
    for (int t = 0; t < 3; ++t) {
        auto* field = panel.findChild<QLineEdit*>(sim::SimPanel::TrackDataName(t));
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromLatin1(data[t]));
    }
    auto* swipe = panel.findChild<QPushButton*>(QString::fromLatin1(sim::SimPanel::kSwipe));
    ASSERT_NE(swipe, nullptr);
    QTest::mouseClick(swipe, Qt::LeftButton);

    ASSERT_TRUE(WaitForSwipeCount(1));
    ExpectTrackTexts({data[0], data[1], data[2]});
    EXPECT_EQ(PageText("1231"), "14");
    EXPECT_EQ(PageText("1249"), "18");
    EXPECT_EQ(PageText("1251"), "10");
    for (const char* id : {"1218", "1223", "1228"}) EXPECT_EQ(PageText(id), "0") << id;
}

}  // namespace
}  // namespace tarsel::test
