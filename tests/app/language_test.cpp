/*
 * Clicks the language radio buttons of the main window and checks which texts change and which
 * state stays. Expected captions and tab titles stand in two tables that ExpectTexts compares with
 * the window, while Snapshot records the texts so that two states can be compared with each other.
 * The title has its own cases, since it depends on the connection as well as the language. The
 * last test builds a window from logging pages instead, to see when and in what order they are
 * asked for their texts.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QRadioButton>
#include <QTabWidget>
#include <ostream>
#include <string>
#include <vector>

#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

QString U(const char* text) {
    return QString::fromUtf8(text);
}

struct Expected {
    const char* id;
    const char* chinese;
    const char* english;
};

// The last three rows read the same in both languages: a switch must leave them as they are.
const Expected kCaptions[] = {
    {"1025", "设备操作", "Device Command"},
    {"1002", "连接设备", "Connect Device"},
    {"1003", "断开连接", "Disconnect Device"},
    {"1049", "状态信息", "Status"},
    {"1050", "设备的状态信息", "the status of device"},
    {"1203", "硬件Id", "Hard Id"},
    {"1026", "Language option", "Language option"},
    {"1027", "Simple Chinese", "Simple Chinese"},
    {"1028", "English", "English"},
};

// ExpectTexts takes these by position and does not look at `id`, so the rows must stay in tab
// order.
const Expected kTabTitles[] = {
    {"0", "MSR参数设置", "MSR Param Settting"},
    {"1", "MS HIDCustom模式测试", "MSR HIDCustom test"},
    {"2", "iButton参数设置", "iButton param Setting"},
    {"3", "命令", "Commond"},
    {"4", "键盘模式测试", "Keyboard mode test"},
};

class LanguageTest : public MainWindowTest {
  protected:
    void Click(const char* radio) { QTest::mouseClick(Control(radio), Qt::LeftButton); }

    // Checks the window's language, both radio buttons, the two tables and Qt's own catalogue
    // together, so a switch that reaches some of them and not the others fails here.
    void ExpectTexts(UiLanguage language) {
        const bool english = language == UiLanguage::English;
        EXPECT_EQ(window_->GetUiLanguage(), language);
        EXPECT_EQ(qobject_cast<QRadioButton*>(Control("1028"))->isChecked(), english);
        EXPECT_EQ(qobject_cast<QRadioButton*>(Control("1027"))->isChecked(), !english);
        for (const Expected& caption : kCaptions) {
            EXPECT_EQ(Text(caption.id), U(english ? caption.english : caption.chinese))
                << caption.id;
        }
        for (int tab = 0; tab < 5; ++tab) {
            const Expected& title = kTabTitles[tab];
            EXPECT_EQ(Tabs()->tabText(tab), U(english ? title.english : title.chinese)) << tab;
        }
        // Qt's own texts (message box buttons) follow the language.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"),
                  english ? U("OK") : U("确定"));
    }

    // Holds neither the status colour nor a text from Qt's catalogue, so the test that uses it
    // calls ExpectTexts as well. Turning the language into a string lets one vector hold
    // everything and two snapshots compare with ==.
    std::vector<QString> Snapshot() {
        std::vector<QString> texts = {window_->Title(),
                                      QString::number(static_cast<int>(window_->GetUiLanguage())),
                                      window_->StatusLine()->text()};
        for (const Expected& caption : kCaptions) texts.push_back(Text(caption.id));
        for (int tab = 0; tab < 5; ++tab) texts.push_back(Tabs()->tabText(tab));
        return texts;
    }
};

TEST_F(LanguageTest, SwitchesBothWaysKeepingTheStatusColour) {
    window_->ShowSuccess(QStringLiteral("Set transfer speed  successfully!!!"));

    Click("1027");
    ExpectTexts(UiLanguage::Chinese);
    EXPECT_EQ(window_->StatusLine()->TextColour(), 0xC80000u);

    // The colour is changed before switching back, so a switch that set one fixed colour would be
    // caught.
    window_->ShowFailure(QStringLiteral("failed"));
    Click("1028");
    ExpectTexts(UiLanguage::English);
    EXPECT_EQ(window_->StatusLine()->TextColour(), 200u);
}

struct TitleCase {
    bool readerOpen;
    const char* radio;
    const char* expected;
};

void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << (c.readerOpen ? "reader open, radio " : "no reader, radio ") << c.radio;
}

class TitleTest : public LanguageTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleTest, TitleFollowsLanguageAndConnectionState) {
    const TitleCase c = GetParam();
    // Opening comes before the click, because the switch writes the title for the connection state
    // it finds.
    if (c.readerOpen) OpenReader();
    Click(c.radio);
    EXPECT_EQ(window_->Title(), U(c.expected));
}

// The blanks before the version text count: five in the Chinese title of an open reader, four in
// the other three.
INSTANTIATE_TEST_SUITE_P(
    States, TitleTest,
    ::testing::Values(TitleCase{true, "1027", "读卡器已连接     iBtn_Ver1.06(20180831)"},
                      TitleCase{false, "1027", "读卡器未连接    iBtn_Ver1.06(20180831)"},
                      TitleCase{true, "1028", "CardReader connect    iBtn_Ver1.06(20180831)"},
                      TitleCase{false, "1028",
                                "CardReader not connected    iBtn_Ver1.06(20180831)"}));

TEST_F(LanguageTest, SwitchingTwiceGivesTheSameResultAsOnce) {
    Click("1028");
    const std::vector<QString> once = Snapshot();
    // The button is already checked here; clicking it again still emits clicked, though not
    // toggled.
    Click("1028");
    EXPECT_EQ(Snapshot(), once);
    ExpectTexts(UiLanguage::English);

    Click("1027");
    const std::vector<QString> chineseOnce = Snapshot();
    Click("1027");
    EXPECT_EQ(Snapshot(), chineseOnce);
    ExpectTexts(UiLanguage::Chinese);

    // One switch back undoes both Chinese switches, Qt's catalogue included.
    Click("1028");
    ExpectTexts(UiLanguage::English);
}

TEST_F(LanguageTest, SwitchOnTheConsoleLeavesPageWorkerAndBackgroundsAlone) {
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());
    Tabs()->setCurrentIndex(kTabConsole);
    // Moving to the console tab has stopped the worker, and the language switch must not start it
    // again.
    ASSERT_FALSE(window_->IsListenWorkerRunning());

    Click("1027");

    EXPECT_EQ(Tabs()->currentIndex(), kTabConsole);
    EXPECT_THAT(VisiblePages(), ::testing::ElementsAre(window_->ConsolePage()));
    EXPECT_FALSE(window_->IsListenWorkerRunning());
    EXPECT_EQ(window_->MsrSettingsPage()->BackgroundColour(), std::nullopt);
    EXPECT_EQ(window_->KeyboardTestPage()->BackgroundColour(), std::nullopt);
}

// Pages that log when they are asked for their texts.
std::vector<std::string>* textLog = nullptr;

// The base is a parameter because the pages derive from different classes; one ApplyTexts override
// then logs for each of them, "msr:zh" for example.
template <typename Base>
class LoggingPage : public Base {
  public:
    LoggingPage(const char* name, CTarselDemoDlg* mainWindow, QWidget* parent)
        : Base(mainWindow, parent), name_(name) {}
    void ApplyTexts(UiLanguage language) override {
        textLog->push_back(name_ + (language == UiLanguage::Chinese ? ":zh" : ":en"));
    }

  private:
    std::string name_;
};

class LoggingSwipePage : public LoggingPage<SwipeTestPageBase> {
  public:
    using LoggingPage::LoggingPage;
    void ShowSwipe(const SwipeReport&) override {}
};

class LoggingIButtonPage : public LoggingPage<IButtonPageBase> {
  public:
    using LoggingPage::LoggingPage;
    void ShowIButtonNumber(std::uint8_t, std::span<const std::uint8_t>) override {}
};

TEST(PageTextsTest, EverySwitchAsksEachPageInTurn) {
    std::vector<std::string> log;
    textLog = &log;
    const PageFactory makePages = [](CTarselDemoDlg& window, QWidget* parent) {
        MainWindowPages pages;
        pages.msrSettings = new LoggingPage<CPage>("msr", &window, parent);
        pages.console = new LoggingPage<CPage>("console", &window, parent);
        pages.swipeTest = new LoggingSwipePage("swipe", &window, parent);
        pages.iButton = new LoggingIButtonPage("ibutton", &window, parent);
        pages.keyboardTest = new LoggingPage<KeyboardTestPageBase>("keyboard", &window, parent);
        return pages;
    };
    {
        // The inner block destroys the window and its pages before the log pointer they write
        // through is cleared.
        CTarselDemoDlg window(makePages, std::make_unique<RecordingDialogs>());
        EXPECT_EQ(window.MsrSettingsPage()->MainWindow(), &window);
        EXPECT_EQ(window.KeyboardTestPage()->MainWindow(), &window);
        window.ApplyChineseTexts();
    }
    textLog = nullptr;
    // Five entries in English come from constructing the window, then five in Chinese from
    // ApplyChineseTexts. The match is exact, so a page asked twice or out of turn fails.
    EXPECT_THAT(log, ::testing::ElementsAre("msr:en", "console:en", "swipe:en", "ibutton:en",
                                            "keyboard:en", "msr:zh", "console:zh", "swipe:zh",
                                            "ibutton:zh", "keyboard:zh"));
}

}  // namespace
}  // namespace tarsel::test
