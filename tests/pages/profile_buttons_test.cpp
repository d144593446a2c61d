// The main window's profile buttons with the real settings pages: what the pages' controls show
// goes to a file and back into a fresh window, a bad profile changes nothing, and a profile that
// tarselctl wrote loads. The virtual reader's blocks after apply-all are the oracle.
#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "pages/com_dlg.h"
#include "pages/ibtn_dlg.h"
#include "profile/profile.h"
#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Call = RecordingDialogs::Call;
using ::testing::HasSubstr;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Settings far from the factory's, each in a form the pages show: HID custom, binary, read on
// command; sentinels A to F; tracks 1 and 3; end character 0D; beep on bad reads only; speed 7;
// ISO and CadMV; a character range 1 to 9 on track 1; device ID BEEF; frequency 150.
const Bytes kMsrCustom = {0x19, 'A',  'B',  'C',  'D',  'E',  'F',  0x05, 0x0D, 0x02, 0x07,
                          0x05, 0x02, 0xB1, 0xB9, 0x00, 0x00, 0x00, 0x00, 0xBE, 0xEF, 0x96};
// HID custom, decimal; buzzer and CRC; end character 41; filter 10 to E0; withdraw "OUT",
// prefix "前" (UTF-8), suffix "你" in GBK (not UTF-8, kept byte for byte).
const Bytes kIButtonCustom = Cat({{0x03, 0x05, 0x41, 0x00, 0x10, 0xE0},
                                  {0x03, 'O', 'U', 'T', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                  {0x03, 0x02},
                                  {0xE5, 0x89, 0x8D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                  {0xC4, 0xE3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});

// The blocks the virtual reader leaves the factory with.
const Bytes kMsrFactory = {0x00, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x58, 0x03, 0x00,
                           0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64};
const Bytes kIButtonFactory = Cat({{0x00, 0x07, 0x58, 0x00, 0x00, 0xFF, 0x00}, Bytes(47, 0)});

// The factory settings as a profile document, for the bad-profile cases to change one field of.
constexpr char kFactoryDocument[] = R"({
  "version": 1,
  "msr": {
    "interface": "keyboard",
    "dataFormat": "ascii",
    "readMode": "auto",
    "tracks": {
      "track1": { "output": true, "startSentinel": "%", "endSentinel": "?" },
      "track2": { "output": true, "startSentinel": ";", "endSentinel": "?" },
      "track3": { "output": true, "startSentinel": "+", "endSentinel": "?" }
    },
    "endChar": "enter",
    "beep": { "onGoodRead": true, "onBadRead": true, "frequency": 100 },
    "speed": 0,
    "decode": { "iso": true, "aamva": true, "cadmv": true, "raw": true, "jis2": true },
    "filter": { "way": "none" },
    "deviceId": "1A2B"
  },
  "ibutton": {
    "interface": "keyboard",
    "numberFormat": "hex",
    "beep": true,
    "familyCode": true,
    "crc": true,
    "endChar": "enter",
    "filter": { "start": "00", "end": "FF" },
    "withdraw": "",
    "prefix": "",
    "suffix": ""
  }
}
)";

class ProfileButtonsTest : public MainWindowTest {
  protected:
    ProfileButtonsTest() {
        // One report per frame keeps the long iButton frames quick.
        reader_->SetReportLength(65);
    }

    QString InDir(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    CPage* MsrPage() const { return window_->MsrSettingsPage(); }
    CPage* IButtonPage() const { return window_->IButtonPage(); }
    QWidget* In(CPage* page, const char* id) const {
        QWidget* control = FindControl(page, QString::fromLatin1(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    void Click(QWidget* button) const {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(button), Qt::LeftButton);
    }
    void Select(int tab) const { Tabs()->setCurrentIndex(tab); }

    // What a page's controls show: value, and whether disabled or hidden, of every control with
    // an ID that holds a value.
    static QStringList Snapshot(const CPage* page) {
        QStringList state;
        for (const QWidget* control : page->findChildren<QWidget*>()) {
            QString value;
            if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
                value = QStringLiteral("text ") + edit->text();
            } else if (const auto* list = qobject_cast<const QComboBox*>(control)) {
                value = QStringLiteral("item %1").arg(list->currentIndex());
            } else if (const auto* button = qobject_cast<const QAbstractButton*>(control);
                       button != nullptr && button->isCheckable()) {
                value = QStringLiteral("checked %1").arg(button->isChecked());
            } else {
                continue;
            }
            state << control->objectName() + u' ' + value + (control->isEnabled() ? "" : " off") +
                         (control->isHidden() ? " hidden" : "");
        }
        state.sort();
        return state;
    }
    QStringList BothPages() const { return Snapshot(MsrPage()) + Snapshot(IButtonPage()); }

    // Reads both blocks from the reader into the pages, as the user would.
    void ReadBackBoth() {
        Select(kTabMsrSettings);
        Click(In(MsrPage(), "1047"));
        Select(kTabIButton);
        Click(In(IButtonPage(), "1173"));
    }
    // Apply-all on both pages.
    void ApplyBoth() {
        Select(kTabMsrSettings);
        Click(In(MsrPage(), "1143"));
        Select(kTabIButton);
        Click(In(IButtonPage(), "1171"));
    }
    void Save(const QString& path) {
        dialogs_->QueueSavePath(path);
        Click(Control("saveProfile"));
    }
    void Load(const QString& path) {
        dialogs_->QueueOpenPath(path);
        Click(Control("loadProfile"));
    }

    // A new main window on the same reader, with new recording dialogs.
    void FreshWindow() {
        window_.reset();
        auto dialogs = std::make_unique<RecordingDialogs>();
        dialogs_ = dialogs.get();
        window_ = std::make_unique<CTarselDemoDlg>(CreateMainWindowPages, std::move(dialogs));
        dialogs_->Watch(window_.get());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    std::vector<Call> Boxes() const {
        std::vector<Call> boxes;
        for (const Call& call : dialogs_->Calls()) {
            if (call.kind == RecordingDialogs::Kind::MessageBox) boxes.push_back(call);
        }
        return boxes;
    }
    bool AskedForFile(RecordingDialogs::Kind kind) const {
        for (const Call& call : dialogs_->Calls()) {
            if (call.kind == kind) return true;
        }
        return false;
    }

    void WriteFile(const QString& path, const std::string& text) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    QTemporaryDir dir_;
};

TEST_F(ProfileButtonsTest, SavedPagesLoadIntoAFreshWindowAndApplyAllSendsTheSameBlocks) {
    reader_->SetMsr(sim::MsrSettings::FromBlock(kMsrCustom));
    reader_->SetIButton(sim::IButtonSettings::FromBlock(kIButtonCustom));
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());
    ReadBackBoth();
    const QStringList shown = BothPages();

    const QString path = InDir("counter.json");
    Save(path);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(window_->StatusLine()->text(), QStringLiteral("Profile saved to counter.json"));
    EXPECT_EQ(window_->StatusLine()->TextColour(), kSuccessColour);
    // Dialogs belong to a stopped worker, which runs again afterwards.
    EXPECT_FALSE(dialogs_->AnyShownWhileWorkerRunning());
    EXPECT_TRUE(window_->IsListenWorkerRunning());
    ASSERT_EQ(dialogs_->SaveDialogOptions().size(), 1U);
    EXPECT_EQ(dialogs_->SaveDialogOptions()[0].suffix, QStringLiteral("json"));
    EXPECT_THAT(dialogs_->SaveDialogOptions()[0].filter.toStdString(), HasSubstr("*.json"));

    // The file holds exactly the blocks the pages showed.
    const ProfileLoad saved = ReadProfileFile(path.toStdString());
    ASSERT_TRUE(saved.profile) << saved.error.Text();
    const auto msrBytes = saved.profile->msr.ToBytes();
    const auto iButtonBytes = saved.profile->ibutton.ToBytes();
    EXPECT_EQ(Bytes(msrBytes.begin(), msrBytes.end()), kMsrCustom);
    EXPECT_EQ(Bytes(iButtonBytes.begin(), iButtonBytes.end()), kIButtonCustom);

    // A fresh window on a reader back at the factory settings.
    reader_->SetMsr(sim::MsrSettings::Factory());
    reader_->SetIButton(sim::IButtonSettings::Factory());
    FreshWindow();
    OpenReader();
    ASSERT_NE(BothPages(), shown);
    const std::size_t framesBefore = reader_->ReceivedFrames().size();

    Load(path);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(BothPages(), shown);
    // Loading sends nothing; it says what to press.
    EXPECT_EQ(reader_->ReceivedFrames().size(), framesBefore);
    EXPECT_EQ(reader_->Msr().ToBlock(), kMsrFactory);
    EXPECT_THAT(window_->StatusLine()->text().toStdString(),
                HasSubstr("Loaded counter.json, nothing sent yet"));

    ApplyBoth();
    EXPECT_EQ(reader_->Msr().ToBlock(), kMsrCustom);
    EXPECT_EQ(reader_->IButton().ToBlock(), kIButtonCustom);
}

TEST_F(ProfileButtonsTest, ABadProfileNamesTheFieldAndChangesNoControl) {
    const auto withField = [](const char* from, const char* to) {
        std::string text = kFactoryDocument;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, std::strlen(from), to);
        return text;
    };
    struct Case {
        const char* name;
        std::string document;  // empty: no file at all
        const char* said;      // in the box
    };
    const std::vector<Case> cases = {
        {"out of range", withField("\"frequency\": 100", "\"frequency\": 99"),
         "was not loaded because a field is wrong: msr.beep.frequency"},
        {"unknown word", withField("\"numberFormat\": \"hex\"", "\"numberFormat\": \"octal\""),
         "ibutton.numberFormat"},
        // Valid for the reader, but the settings page offers no item for it: apply-all would
        // send nothing, so it is not shown at all.
        {"no item on the page",
         withField("\"interface\": \"keyboard\"", "\"interface\": \"mode-2\""),
         "the settings pages cannot show a field: msr.interface"},
        {"not a profile", "{ \"version\": 1", "could not be read"},
        {"no file", "", "could not be read"},
    };

    // Something other than the defaults in the controls, so a change would show.
    reader_->SetMsr(sim::MsrSettings::FromBlock(kMsrCustom));
    reader_->SetIButton(sim::IButtonSettings::FromBlock(kIButtonCustom));
    OpenReader();
    ReadBackBoth();
    const QStringList shown = BothPages();
    const std::size_t framesBefore = reader_->ReceivedFrames().size();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = InDir(c.name);
        if (!c.document.empty()) WriteFile(path, c.document);
        const std::size_t boxesBefore = Boxes().size();
        Load(path);

        const std::vector<Call> boxes = Boxes();
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        EXPECT_THAT(boxes.back().text.toStdString(), HasSubstr(c.said));
        EXPECT_THAT(boxes.back().text.toStdString(), HasSubstr(path.toStdString()));
        EXPECT_EQ(boxes.back().caption, QStringLiteral("Error"));
        EXPECT_EQ(boxes.back().icon, MessageIcon::Error);
        EXPECT_EQ(window_->StatusLine()->text(), QStringLiteral("Profile not loaded"));
        EXPECT_EQ(window_->StatusLine()->TextColour(), kFailureColour);
        EXPECT_EQ(BothPages(), shown);
    }
    EXPECT_EQ(reader_->ReceivedFrames().size(), framesBefore);
}

TEST_F(ProfileButtonsTest, TheBoxesSayWhatToDoInChineseToo) {
    QTest::mouseClick(Control("1027"), Qt::LeftButton);
    const QString path = InDir("bad.json");
    std::string text = kFactoryDocument;
    text.replace(text.find("\"speed\": 0"), 10, "\"speed\": -1");
    WriteFile(path, text);
    Load(path);
    ASSERT_EQ(Boxes().size(), 1U);
    EXPECT_THAT(Boxes()[0].text.toStdString(), HasSubstr("其中的字段有误：msr.speed"));
    EXPECT_EQ(Boxes()[0].caption, QString::fromUtf8("错误"));
    EXPECT_EQ(window_->StatusLine()->text(), QString::fromUtf8("配置未载入"));
    EXPECT_EQ(ControlText(Control("saveProfile")), QString::fromUtf8("保存配置…"));
    EXPECT_EQ(Control("loadProfile")->accessibleName(), QString::fromUtf8("载入参数配置文件"));
}

TEST_F(ProfileButtonsTest, WhatIsWrongWithAProfileIsSaidInTheWindowsLanguage) {
    const auto withField = [](const char* from, const char* to) {
        std::string text = kFactoryDocument;
        text.replace(text.find(from), std::strlen(from), to);
        return text;
    };
    struct Case {
        const char* name;
        std::string document;  // empty: no file at all
        const char* said;      // in the box, after the file's name
    };
    const std::vector<Case> cases = {
        {"out of range", withField("\"frequency\": 100", "\"frequency\": 99"),
         "其中的字段有误：msr.beep.frequency: 99 超出范围（100 到 255）。"},
        {"unknown word", withField("\"numberFormat\": \"hex\"", "\"numberFormat\": \"octal\""),
         "其中的字段有误：ibutton.numberFormat: 必须是 \"hex\" 或 \"decimal\"，而不是 \"octal\"。"},
        {"no item on the page",
         withField("\"interface\": \"keyboard\"", "\"interface\": \"mode-2\""),
         "参数设置页无法显示其中的字段：msr.interface: MSR 参数设置页没有与此值对应的选项。"},
        {"no file", "", "：无法打开："},
    };
    QTest::mouseClick(Control("1027"), Qt::LeftButton);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = InDir(c.name);
        if (!c.document.empty()) WriteFile(path, c.document);
        const std::size_t boxesBefore = Boxes().size();
        Load(path);
        ASSERT_EQ(Boxes().size(), boxesBefore + 1);
        EXPECT_THAT(Boxes().back().text.toStdString(), HasSubstr(c.said));
        EXPECT_EQ(Boxes().back().caption, QString::fromUtf8("错误"));
    }
}

TEST_F(ProfileButtonsTest, SavingRefusesControlsThatMakeNoBlockWithThePagesOwnCheck) {
    // The MSR page: apply-all's device-ID box, its page in front, no file asked for.
    Select(kTabIButton);
    QLineEdit* deviceId = qobject_cast<QLineEdit*>(In(MsrPage(), "1148"));
    deviceId->setText(QStringLiteral("123"));
    Save(InDir("never.json"));
    ASSERT_EQ(Boxes().size(), 1U);
    EXPECT_EQ(Boxes()[0].text,
              QStringLiteral("You must input hex data, such as: 0A 0D 0ABF 1A2B etc."));
    EXPECT_EQ(Boxes()[0].caption, QStringLiteral("Eorror"));
    EXPECT_EQ(Tabs()->currentIndex(), kTabMsrSettings);
    EXPECT_FALSE(AskedForFile(RecordingDialogs::Kind::SaveFile));

    // A list without an item (a code the page does not offer) ends apply-all silently; a save
    // says why it wrote nothing.
    deviceId->setText(QStringLiteral("1A2B"));
    MsrParamBlock unlisted = MsrParamBlock::FromBytes(kMsrFactory);
    unlisted.interfaceByte = 0x02;
    static_cast<CComDlg*>(MsrPage())->ShowMsrParamBlock(unlisted);
    Save(InDir("never.json"));
    ASSERT_EQ(Boxes().size(), 2U);
    EXPECT_THAT(Boxes()[1].text.toStdString(), HasSubstr("has no item selected"));
    EXPECT_FALSE(AskedForFile(RecordingDialogs::Kind::SaveFile));

    // The iButton page: its filter check on the status line, the focus on the empty field.
    static_cast<CComDlg*>(MsrPage())->ShowMsrParamBlock(MsrParamBlock::FromBytes(kMsrFactory));
    Select(kTabMsrSettings);
    qobject_cast<QLineEdit*>(In(IButtonPage(), "1168"))->clear();
    Save(InDir("never.json"));
    EXPECT_EQ(Boxes().size(), 2U);
    EXPECT_EQ(window_->StatusLine()->text(), QStringLiteral("you must input start filter (HEX)"));
    EXPECT_EQ(window_->StatusLine()->TextColour(), kFailureColour);
    EXPECT_EQ(Tabs()->currentIndex(), kTabIButton);
    EXPECT_EQ(QApplication::focusWidget(), In(IButtonPage(), "1168"));
    EXPECT_FALSE(AskedForFile(RecordingDialogs::Kind::SaveFile));
    EXPECT_FALSE(QFile::exists(InDir("never.json")));
}

TEST_F(ProfileButtonsTest, LoadsAProfileThatTarselctlWrote) {
    // A long name, which the status line shortens so that the window still fits the screen.
    const QString path = InDir("settings-for-every-counter-reader-written-by-tarselctl.json");
    QProcess tarselctl;
    tarselctl.start(
        QStringLiteral(TARSELCTL),
        {QStringLiteral("--simulate"), QStringLiteral("read"), QStringLiteral("-o"), path});
    ASSERT_TRUE(tarselctl.waitForFinished(30000));
    ASSERT_EQ(tarselctl.exitCode(), 0) << tarselctl.readAllStandardError().toStdString();

    // This window's reader holds something else; the profile reaches it by apply-all.
    reader_->SetMsr(sim::MsrSettings::FromBlock(kMsrCustom));
    reader_->SetIButton(sim::IButtonSettings::FromBlock(kIButtonCustom));
    OpenReader();
    ReadBackBoth();
    Load(path);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_THAT(window_->StatusLine()->text().toStdString(),
                HasSubstr("Loaded settings-for-every-…n-by-tarselctl.json, nothing sent yet"));
    EXPECT_LE(window_->minimumSizeHint().width(), 1280);
    ApplyBoth();
    EXPECT_EQ(reader_->Msr().ToBlock(), kMsrFactory);
    EXPECT_EQ(reader_->IButton().ToBlock(), kIButtonFactory);
}

TEST_F(ProfileButtonsTest, ButtonsWorkFromTheKeyboardAndLeaveAStoppedWorkerStopped) {
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());
    // The console stops the worker for as long as it is in front; the profile buttons keep it so.
    Select(kTabConsole);
    ASSERT_FALSE(window_->IsListenWorkerRunning());

    for (const char* id : {"saveProfile", "loadProfile"}) {
        SCOPED_TRACE(id);
        QWidget* button = Control(id);
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
        EXPECT_FALSE(button->accessibleName().isEmpty());
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);  // the dialog is cancelled
    }
    EXPECT_EQ(Control("saveProfile")->accessibleName(), QStringLiteral("Save settings profile"));
    EXPECT_TRUE(AskedForFile(RecordingDialogs::Kind::SaveFile));
    EXPECT_TRUE(AskedForFile(RecordingDialogs::Kind::OpenFile));
    EXPECT_FALSE(window_->IsListenWorkerRunning());
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace tarsel::test
