// The command console (tab 3): what an input sends, what the trace shows, the status line and
// boxes, clearing and saving the trace.
#include "pages/debug_dlg.h"

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <string>

#include "pages/split_hex_input.h"
#include "support/instant_silence_port.h"
#include "support/main_window_fixture.h"
#include "support/scripted_port.h"

namespace tarsel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Kind = RecordingDialogs::Kind;

constexpr HidCaps kShortReports{9, 9, true};
constexpr HidCaps kLongReports{65, 65, true};

std::string Repeat(const std::string& piece, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += piece;
    return all;
}

TEST(SplitHexInputTest, PiecesBetweenSpacesBecomeBytes) {
    struct Case {
        const char* text;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"0A 0B AA", {0x0A, 0x0B, 0xAA}},
        {"   0A    0B  AA   ", {0x0A, 0x0B, 0xAA}},
        {"A", {0x0A}},
        {"7 f", {0x07, 0x0F}},
        {"", {}},
        {"     ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const HexInput input = SplitHexInput(c.text);
        EXPECT_FALSE(input.Refused());
        EXPECT_THAT(input.bytes, ElementsAreArray(c.bytes));
    }
}

TEST(SplitHexInputTest, APieceOfThreeOrMoreCharactersIsRefusedNotReadAsZero) {
    const HexInput middle = SplitHexInput("0A 123 0B");
    EXPECT_TRUE(middle.Refused());
    EXPECT_EQ(middle.refusedOffset, 3u);
    EXPECT_EQ(middle.refusedLength, 3u);
    EXPECT_TRUE(middle.bytes.empty());

    const HexInput whole = SplitHexInput("  0A0B0C");
    EXPECT_EQ(whole.refusedOffset, 2u);
    EXPECT_EQ(whole.refusedLength, 6u);
}

class ConsoleTest : public MainWindowTest {
  protected:
    ConsoleTest() {
        Tabs()->setCurrentIndex(kTabConsole);
        console_ = dynamic_cast<CDebugDlg*>(window_->ConsolePage());
    }

    // A reader on a scripted port that falls silent at once, so no exchange waits a second.
    void UseScriptedReader(HidCaps caps) {
        scripted_ = std::make_shared<ScriptedPort>(caps);
        port_ = std::make_shared<InstantSilencePort>(scripted_);
        window_->SetDeviceHandle(DeviceHandle(port_));
        console_->SetPauses([](std::chrono::milliseconds) {});
    }

    QWidget* ConsoleControl(const char* id) const {
        return FindControl(console_, QString::fromLatin1(id));
    }
    QLineEdit* Input() const { return qobject_cast<QLineEdit*>(ConsoleControl("1069")); }
    QTextEdit* Trace() const { return qobject_cast<QTextEdit*>(ConsoleControl("1071")); }
    std::string TraceText() const { return Trace()->toPlainText().toStdString(); }
    void Click(const char* id) const {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(ConsoleControl(id)), Qt::LeftButton);
    }
    void Send(const QString& text) const {
        Input()->setText(text);
        Click("1070");
    }
    std::string Status() const { return Text("1050").toStdString(); }
    ColourValue StatusColour() const { return window_->StatusLine()->TextColour(); }

    CDebugDlg* console_ = nullptr;
    std::shared_ptr<ScriptedPort> scripted_;
    std::shared_ptr<InstantSilencePort> port_;
};

TEST_F(ConsoleTest, TypedBytesGoOutAsTheyAreAndTheTraceGainsATxLine) {
    UseScriptedReader(kShortReports);
    const Bytes expected = {0x00, 0x0A, 0x0B, 0xAA, 0x00, 0x00, 0x00, 0x00, 0x00};
    struct Case {
        const char* name;
        QString text;
        Bytes report;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"single spaces", "0A 0B AA", expected, "TX: 0A 0B AA \n"},
        {"runs of spaces", "   0A    0B  AA   ", expected, "TX: 0A 0B AA \n"},
        {"a single digit", "A", {0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0}, "TX: 0A \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trace()->clear();
        const std::size_t before = scripted_->Written().size();
        Send(c.text);
        const auto written = scripted_->Written();
        ASSERT_EQ(written.size(), before + 1);
        EXPECT_THAT(written.back(), ElementsAreArray(c.report));
        // A reader that answers nothing: success all the same, and no "RX: " line.
        EXPECT_EQ(TraceText(), c.line);
        EXPECT_EQ(Status(), "Receive hid data  successfully!!!");
        EXPECT_EQ(StatusColour(), kSuccessColour);
    }
    EXPECT_TRUE(dialogs_->Calls().empty());
    EXPECT_EQ(Input()->text().toStdString(), "A") << "the field keeps its text";

    // Typed lower case shows as upper case and goes out as typed.
    Input()->clear();
    Input()->setFocus();
    QTest::keyClicks(Input(), "0a 0b aa");
    EXPECT_EQ(Input()->text().toStdString(), "0A 0B AA");
    Trace()->clear();
    Click("1070");
    EXPECT_EQ(TraceText(), "TX: 0A 0B AA \n");
}

TEST_F(ConsoleTest, TheSendTextIsOnScreenWhileTheReceiveWaits) {
    UseScriptedReader(kShortReports);
    window_->StatusLine()->ChangeTextColour(kFailureColour);
    std::string statusDuringReceive;
    ColourValue colourDuringReceive = 0;
    port_->beforeRead = [&] {
        if (!statusDuringReceive.empty()) return;
        statusDuringReceive = Status();
        colourDuringReceive = StatusColour();
    };
    Send("00 01 50");
    EXPECT_EQ(statusDuringReceive, "send hid data  successfully!!!");
    EXPECT_EQ(colourDuringReceive, kSuccessColour);
    EXPECT_THAT(port_->readTimeouts, ElementsAre(std::chrono::milliseconds{1000}));
}

TEST_F(ConsoleTest, InputsThatAreNotBytesAreRefusedAndNothingIsSent) {
    UseScriptedReader(kShortReports);
    Trace()->setPlainText("kept\n");
    window_->ShowFailure("before");
    struct Case {
        const char* name;
        QString text;
        UiLanguage language;
        std::string box;
        std::string caption;
    };
    const std::vector<Case> cases = {
        {"a piece of three digits", "0A 123 0B", kUiEnglish,
         "\"123\" is not a byte: write each byte as one or two hex digits and separate the bytes "
         "with spaces (such as 0A 0B AA). Nothing was sent.",
         "Error"},
        {"spaces only", "    ", kUiEnglish, "Please input data(hex), you want to send", "Error"},
        {"spaces only, in Chinese", "    ", kUiChinese, "请输入对应的数据(hex)", "Error"},
        {"more than 2048 bytes", QString::fromStdString(Repeat("00 ", 2049)), kUiEnglish,
         "2049 bytes were typed, but at most 2048 bytes can be sent at once. Nothing was sent; "
         "send the data in several parts.",
         "Error"},
        {"a piece of three digits, in Chinese", "ABC", kUiChinese,
         "“ABC”不是一个字节：每个字节写一到两位十六进制数字，字节之间用空格分隔（例如 0A 0B "
         "AA）。未发送任何数据。",
         "错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (IsEnglish(c.language)) {
            window_->ApplyEnglishTexts();
        } else {
            window_->ApplyChineseTexts();
        }
        window_->ShowFailure("before");
        const std::size_t boxes = dialogs_->Calls().size();
        Send(c.text);
        ASSERT_EQ(dialogs_->Calls().size(), boxes + 1);
        const RecordingDialogs::Call& box = dialogs_->Calls().back();
        EXPECT_EQ(box.text.toStdString(), c.box);
        EXPECT_EQ(box.caption.toStdString(), c.caption);
        EXPECT_EQ(box.icon, MessageIcon::Error);
        EXPECT_EQ(Status(), "before");
    }
    EXPECT_TRUE(scripted_->Written().empty());
    EXPECT_EQ(TraceText(), "kept\n");
    // 2048 bytes are still taken.
    window_->ApplyEnglishTexts();
    Send(QString::fromStdString(Repeat("01 ", 2048)));
    EXPECT_EQ(scripted_->Written().size(), 256u);
}

TEST_F(ConsoleTest, WithNoReaderTheSendFailsWithABoxThenARedStatusLine) {
    Trace()->setPlainText("kept\n");
    Send("00 01 50");
    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    EXPECT_EQ(dialogs_->Calls()[0].text.toStdString(), "send hid data failed!!!");
    EXPECT_EQ(dialogs_->Calls()[0].caption.toStdString(), "Error");
    EXPECT_EQ(Status(), "send hid data failed!!!");
    EXPECT_EQ(StatusColour(), kFailureColour);
    EXPECT_EQ(TraceText(), "kept\n");

    window_->ApplyChineseTexts();
    Send("00 01 50");
    EXPECT_EQ(dialogs_->Calls().back().caption.toStdString(), "错误");
    EXPECT_EQ(Status(), "发送Hid命令失败！！！");
}

TEST_F(ConsoleTest, LongBlocksTakeSeveralLinesAndAFullReplyIsReportedCut) {
    UseScriptedReader(kLongReports);
    // 2024 bytes of reply: 31 whole 65-byte reports and 40 bytes of the 32nd.
    for (int i = 0; i < 40; ++i) scripted_->QueueInput(Bytes(65, 0));
    Send(QString::fromStdString(Repeat("41 ", 340)));
    EXPECT_EQ(scripted_->Written().size(), 6u);

    const std::string txFull = "TX: " + Repeat("41 ", 339) + "\n";
    const std::string rxFull = "RX: " + Repeat("00 ", 339) + "\n";
    const std::string expected =
        txFull + "TX: 41 \n" + Repeat(rxFull, 5) + "RX: " + Repeat("00 ", 2024 - 5 * 339) + "\n";
    EXPECT_EQ(TraceText(), expected);
    EXPECT_EQ(Status(),
              "Receive hid data: the reply was cut after 2024 bytes, the most the console takes; "
              "the rest was not read.");
    EXPECT_EQ(StatusColour(), kSuccessColour);
}

TEST_F(ConsoleTest, ClearEmptiesTheTraceAndKeepsTheInput) {
    Input()->setText("0A 0B");
    Trace()->setPlainText("TX: 0A 0B \n");
    Click("1073");
    EXPECT_TRUE(Trace()->toPlainText().isEmpty());
    EXPECT_EQ(Input()->text().toStdString(), "0A 0B");
}

TEST_F(ConsoleTest, SaveSuggestsADatedNameAndWritesTheTraceByteForByte) {
    console_->SetClock([] { return QDateTime(QDate(2024, 1, 5), QTime(9, 30, 7)); });
    TempDir folder;
    const std::string path = folder.Path() + "/trace.txt";
    Trace()->setPlainText("TX: 0A \n");
    // Typed into the box by the user; kept in the file too.
    QTextCursor end(Trace()->document());
    end.movePosition(QTextCursor::End);
    end.insertText("überprüft 0A\n");

    // Cancelled: nothing written.
    Click("1072");
    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    EXPECT_EQ(dialogs_->Calls()[0].kind, Kind::SaveFile);
    EXPECT_EQ(dialogs_->Calls()[0].text,
              QCoreApplication::applicationDirPath() + "/record_20240105_093007.txt");
    ASSERT_EQ(dialogs_->SaveDialogOptions().size(), 1u);
    EXPECT_EQ(dialogs_->SaveDialogOptions()[0].suffix.toStdString(), "txt");
    EXPECT_EQ(dialogs_->SaveDialogOptions()[0].filter.toStdString(), "text File(*.txt)");

    dialogs_->QueueSavePath(QString::fromStdString(path));
    Click("1072");
    EXPECT_EQ(ReadFile(path),
              "TX: 0A \r\n\xC3\xBC"
              "berpr\xC3\xBC"
              "ft 0A\r\n");
    EXPECT_EQ(dialogs_->Calls().size(), 2u) << "a saved file shows no box";
}

TEST_F(ConsoleTest, AFileThatCannotBeWrittenIsReported) {
    TempDir folder;
    const QString path = QString::fromStdString(folder.Path() + "/missing/trace.txt");
    Trace()->setPlainText("TX: 0A \n");
    dialogs_->QueueSavePath(path);
    Click("1072");
    ASSERT_EQ(dialogs_->Calls().size(), 2u);
    const RecordingDialogs::Call& box = dialogs_->Calls()[1];
    EXPECT_EQ(box.kind, Kind::MessageBox);
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_TRUE(box.text.startsWith("The data could not be saved to " + path + ": "))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("No such file or directory", Qt::CaseInsensitive))
        << box.text.toStdString();
    EXPECT_EQ(Text("1050"), box.text);
    EXPECT_EQ(StatusColour(), kFailureColour);
}

TEST_F(ConsoleTest, CaptionsFollowTheLanguage) {
    const auto captions = [this] {
        std::vector<std::string> texts;
        for (const char* id : {"1074", "1070", "1075", "1072", "1073"}) {
            texts.push_back(ControlText(ConsoleControl(id)).toStdString());
        }
        return texts;
    };
    EXPECT_THAT(captions(), ElementsAre("Send data(Hex: 0A 0B AA)", "Send data", "Recv data",
                                        "Save data", "Clear data"));
    EXPECT_EQ(Input()->accessibleName().toStdString(), "Send data");
    EXPECT_EQ(Trace()->accessibleName().toStdString(), "Recv data");
    window_->ApplyChineseTexts();
    EXPECT_THAT(captions(), ElementsAre("发送数据(十六进制: 0A 0B AA)", "发送命令", "接收数据",
                                        "保存数据", "清除数据"));
    EXPECT_EQ(Tabs()->currentIndex(), kTabConsole);
    EXPECT_FALSE(window_->IsListenWorkerRunning());
}

// Against the virtual reader, in real time (a second of silence ends the receive).
TEST_F(ConsoleTest, TheReaderInformationCommandComesBackInAnRxLineAndIsSaved) {
    // A connect while the console is in front starts the worker; the send stops it for good.
    window_->ConnectReader();
    ASSERT_TRUE(window_->IsListenWorkerRunning());
    Send("00 01 50");
    EXPECT_FALSE(window_->IsListenWorkerRunning());
    const std::string expected =
        "TX: 00 01 50 \n"
        "RX: 00 18 50 59 54 53 52 2D 33 20 48 49 44 20 72 65 61 64 65 72 20 56 31 2E 30 36 "
        "00 00 00 00 00 00 \n";
    EXPECT_EQ(TraceText(), expected);
    EXPECT_EQ(Status(), "Receive hid data  successfully!!!");
    QTest::qWait(50);
    EXPECT_FALSE(window_->IsListenWorkerRunning());

    TempDir folder;
    const std::string path = folder.Path() + "/record.txt";
    dialogs_->QueueSavePath(QString::fromStdString(path));
    Click("1072");
    EXPECT_EQ(ReadFile(path),
              "TX: 00 01 50 \r\n"
              "RX: 00 18 50 59 54 53 52 2D 33 20 48 49 44 20 72 65 61 64 65 72 20 56 31 2E 30 36 "
              "00 00 00 00 00 00 \r\n");
    EXPECT_FALSE(dialogs_->AnyShownWhileWorkerRunning());
}

}  // namespace
}  // namespace tarsel::test
