// The command console (tab 3): what an input sends, what the trace shows, the status line and
// boxes, clearing and saving the trace.
#include "pages/debug_dlg.h"

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "app/listen_worker.h"
#include "link/build_tree.h"
#include "platform/system.h"
#include "support/instant_silence_port.h"
#include "support/main_window_fixture.h"
#include "support/scripted_port.h"

namespace tarsel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Kind = RecordingDialogs::Kind;

// The lengths count the report ID byte in front, so a 9-byte report carries 8 data bytes and a
// 65-byte one carries 64. The first number is the input length and the second the output length.
constexpr HidCaps kShortReports{9, 9, true};
constexpr HidCaps kLongReports{65, 65, true};

// The piece is repeated as it stands, so a piece such as "41 " leaves a blank at the end, just as
// a trace line has one after its last byte.
std::string Repeat(const std::string& piece, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += piece;
    return all;
}

// Drives the console page inside a whole main window. No reader is set up here: a test calls
// UseScriptedReader for a scripted port, connects the virtual reader, or leaves the window without
// one. Boxes are recorded in dialogs_ instead of being shown.
class ConsoleTest : public MainWindowTest {
  protected:
    ConsoleTest() {
        Tabs()->setCurrentIndex(kTabConsole);
        console_ = dynamic_cast<CDebugDlg*>(window_->ConsolePage());
    }

    // A reader on a scripted port that falls silent at once, so no exchange waits a second.
    void UseScriptedReader(HidCaps caps) {
        // The test keeps hold of both layers: scripted_ to queue replies and see what was written,
        // port_ to hook into reads and see their time-outs. The window only gets port_, which
        // wraps the other. A second call replaces both, so Written() starts empty again.
        scripted_ = std::make_shared<ScriptedPort>(caps);
        port_ = std::make_shared<InstantSilencePort>(scripted_);
        window_->SetDeviceHandle(DeviceHandle(port_));
        // The pauses during a send become no-ops; otherwise a send of 256 reports would take the
        // 26 seconds that the status line announces for it.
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
    // setText puts the text into the field without the refusal that typing and pasting meet. That
    // is how a text like "G1 02" gets as far as the check made by the send itself.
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

// Each case goes through the same reader, so the writes are counted from where the previous case
// left them, while the trace is emptied every time.
TEST_F(ConsoleTest, TypedBytesGoOutAsTheyAreAndTheTraceGainsATxLine) {
    UseScriptedReader(kShortReports);
    // The leading 0x00 is the report ID, the three typed bytes follow, and zeros fill the report
    // up to its 9 bytes. The trace shows only the typed bytes, neither the ID nor the filling.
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
    const std::string noReply = "(no reply: the reader sent nothing within 1 s)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trace()->clear();
        const std::size_t before = scripted_->Written().size();
        Send(c.text);
        const auto written = scripted_->Written();
        // An assertion that stops the test, because back() on the next line needs at least one
        // report.
        ASSERT_EQ(written.size(), before + 1);
        EXPECT_THAT(written.back(), ElementsAreArray(c.report));
        // A reader that answers nothing: success all the same, no "RX: " line, and both the
        // status line and the trace say that no reply came.
        EXPECT_EQ(TraceText(), c.line + noReply + "\n");
        EXPECT_EQ(Status(), "Receive hid data  successfully!!! " + noReply);
        EXPECT_EQ(StatusColour(), kSuccessColour);
    }
    EXPECT_TRUE(dialogs_->Calls().empty());
    EXPECT_EQ(Input()->text().toStdString(), "A") << "the field keeps its text";

    // Typed lower case shows as upper case and goes out as typed.
    Input()->clear();
    // Key presses are used here because the change to upper case is to be seen as the user types,
    // not after a setText.
    Input()->setFocus();
    QTest::keyClicks(Input(), "0a 0b aa");
    EXPECT_EQ(Input()->text().toStdString(), "0A 0B AA");
    Trace()->clear();
    Click("1070");
    EXPECT_EQ(TraceText(), "TX: 0A 0B AA \n" + noReply + "\n");
}

TEST_F(ConsoleTest, TheSendTextIsOnScreenWhileTheReceiveWaits) {
    UseScriptedReader(kShortReports);
    // Starting from the failure colour proves that the success colour seen during the receive was
    // set by this send.
    window_->StatusLine()->ChangeTextColour(kFailureColour);
    std::string statusDuringReceive;
    ColourValue colourDuringReceive = 0;
    // Runs just before the port is read, when the bytes are already out and the receive has not
    // yet ended. An empty string means that nothing was recorded yet, so a later read cannot
    // overwrite the first observation.
    port_->beforeRead = [&] {
        if (!statusDuringReceive.empty()) return;
        statusDuringReceive = Status();
        colourDuringReceive = StatusColour();
    };
    Send("00 01 50");
    EXPECT_EQ(statusDuringReceive, "send hid data  successfully!!!");
    EXPECT_EQ(colourDuringReceive, kSuccessColour);
    // Exactly one read with a time-out of 1000 ms: the first silence ends the receive, and this is
    // the "1 s" that the no-reply text speaks of.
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
        {"a piece of three digits", "0A 123 0B", UiLanguage::English,
         "\"123\" is not a byte: write each byte as one or two hex digits and separate the bytes "
         "with spaces (such as 0A 0B AA). Nothing was sent.",
         "Error"},
        {"spaces only", "    ", UiLanguage::English, "Please input data(hex), you want to send",
         "Error"},
        {"spaces only, in Chinese", "    ", UiLanguage::Chinese, "请输入对应的数据(hex)", "Error"},
        {"more than 2048 bytes", QString::fromStdString(Repeat("00 ", 2049)), UiLanguage::English,
         "2049 bytes were typed, but at most 2048 bytes can be sent at once. Nothing was sent; "
         "send the data in several parts.",
         "Error"},
        {"a piece that is no hex", "G1 02", UiLanguage::English,
         "\"G1\" is not a byte: write each byte as one or two hex digits and separate the bytes "
         "with spaces (such as 0A 0B AA). Nothing was sent.",
         "Error"},
        {"a piece of three digits, in Chinese", "ABC", UiLanguage::Chinese,
         "“ABC”不是一个字节：每个字节写一到两位十六进制数字，字节之间用空格分隔（例如 0A 0B "
         "AA）。未发送任何数据。",
         "错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.language == UiLanguage::English) {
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

// Unlike a refused input, a failed send also changes the status line, to the same text as the box
// and in the failure colour. The trace gains no TX line, since nothing went out.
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

// The trace lines of a block, 339 bytes a line; made here the slow, obvious way.
std::string TraceLines(const std::string& direction, const Bytes& block) {
    // An empty block gives an empty string, without even the direction. Each line repeats the
    // direction, so 2048 bytes make seven lines: six of 339 bytes and one of 14.
    std::string lines;
    for (std::size_t at = 0; at < block.size(); at += 339) {
        lines += direction;
        // The upper bound is cut to the block's size, because the last line is usually shorter
        // than 339 bytes.
        for (std::size_t i = at; i < std::min(block.size(), at + 339); ++i) {
            static const char* const kDigits = "0123456789ABCDEF";
            // The high half of the byte comes first, so 0x5A gives "5" and then "A", followed by
            // the blank that also ends the line.
            lines += kDigits[block[i] >> 4];
            lines += kDigits[block[i] & 0x0F];
            lines += ' ';
        }
        lines += '\n';
    }
    return lines;
}

TEST_F(ConsoleTest, LongBlocksTakeSeveralLinesAndAFullReceiveStopsAtAWholeReport) {
    UseScriptedReader(kLongReports);
    // 40 reports of 64 bytes, report i filled with i: 2024 bytes hold 31 of them whole and 40
    // bytes of the 32nd, which must not be read in part. The 32nd is read whole, beyond the
    // limit, and shows that the reader was still sending.
    for (int i = 0; i < 40; ++i) {
        Bytes report(65, static_cast<std::uint8_t>(i));
        report[0] = 0;
        scripted_->QueueInput(report);
    }
    Send(QString::fromStdString(Repeat("41 ", 340)));
    EXPECT_EQ(scripted_->Written().size(), 6u);

    Bytes firstReply;
    for (int i = 0; i < 32; ++i)
        firstReply.insert(firstReply.end(), 64, static_cast<std::uint8_t>(i));
    const std::string txFull = "TX: " + Repeat("41 ", 339) + "\n";
    EXPECT_EQ(TraceText(), txFull + "TX: 41 \n" + TraceLines("RX: ", firstReply));
    EXPECT_EQ(Status(),
              "Receive hid data: stopped after 2048 bytes while the reader was still sending; what "
              "followed was not read and waits for the next receive.");
    EXPECT_EQ(StatusColour(), kSuccessColour);

    // The rest is still there for the next receive, from the 33rd report on, whole.
    Trace()->clear();
    Send("42");
    Bytes rest;
    for (int i = 32; i < 40; ++i) rest.insert(rest.end(), 64, static_cast<std::uint8_t>(i));
    EXPECT_EQ(TraceText(), "TX: 42 \n" + TraceLines("RX: ", rest));
    EXPECT_EQ(Status(), "Receive hid data  successfully!!!");
}

// A reply that ends exactly where the console's limit is, and then silence, is whole: nothing
// says it was cut off.
TEST_F(ConsoleTest, AReplyThatFillsTheLimitExactlyIsNotCalledStopped) {
    struct LimitCase {
        const char* name;
        HidCaps caps;
        int reports;
    };
    // 253 times 8 is exactly 2024. With long reports 31 times 64 is 1984, and one more report
    // would pass 2024, so 31 is the most that fits below it. In both cases the silence that
    // follows shows that the reply was complete.
    for (const LimitCase& c : {LimitCase{"253 reports of 9 bytes: 2024 bytes", kShortReports, 253},
                               LimitCase{"31 reports of 65 bytes", kLongReports, 31}}) {
        SCOPED_TRACE(c.name);
        UseScriptedReader(c.caps);
        Trace()->clear();
        // The data bytes of a report without its ID: 8 for the short reports and 64 for the long
        // ones.
        const std::size_t payload = static_cast<std::size_t>(c.caps.inputReportLength) - 1;
        Bytes reply;
        for (int i = 0; i < c.reports; ++i) {
            Bytes report(payload + 1, 0x5A);
            report[0] = 0;
            scripted_->QueueInput(report);
            reply.insert(reply.end(), payload, 0x5A);
        }
        Send("00 01 50");
        EXPECT_EQ(TraceText(), "TX: 00 01 50 \n" + TraceLines("RX: ", reply));
        EXPECT_EQ(Status(), "Receive hid data  successfully!!!");
        EXPECT_TRUE(dialogs_->Calls().empty());
    }
}

// Silence is not a failure: the success colour stays and no box appears. The note is added to the
// status text and gets a line of its own in the trace.
TEST_F(ConsoleTest, AReaderThatAnswersNothingIsSaidToHaveSentNoReply) {
    UseScriptedReader(kShortReports);
    Send("00 01 50");
    EXPECT_EQ(Status(),
              "Receive hid data  successfully!!! (no reply: the reader sent nothing within 1 s)");
    EXPECT_EQ(StatusColour(), kSuccessColour);
    EXPECT_EQ(TraceText(), "TX: 00 01 50 \n(no reply: the reader sent nothing within 1 s)\n");
}

// A character that is no hex digit is refused the same visible way whether it is typed or
// pasted: it never reaches the field, and the status line says which it was.
TEST_F(ConsoleTest, ACharacterThatIsNoHexDigitIsRefusedVisiblyTypedOrPasted) {
    UseScriptedReader(kShortReports);
    Input()->clear();
    Input()->setFocus();
    QTest::keyClicks(Input(), "G1 00");
    EXPECT_EQ(Input()->text().toStdString(), "1 00");
    EXPECT_EQ(
        Status(),
        "\"G\" is not a hexadecimal digit and was not taken: write each byte as one or two of "
        "0-9 and A-F, with spaces between the bytes.");
    EXPECT_EQ(StatusColour(), kFailureColour);

    Input()->clear();
    window_->SetStatusText(QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("0A Z1 02"));
    Input()->paste();
    EXPECT_EQ(Input()->text().toStdString(), "") << "the whole paste is refused";
    EXPECT_EQ(
        Status(),
        "\"Z\" is not a hexadecimal digit and was not taken: write each byte as one or two of "
        "0-9 and A-F, with spaces between the bytes.");
    EXPECT_TRUE(scripted_->Written().empty());
    EXPECT_TRUE(dialogs_->Calls().empty());
}

// A pasted line ends in CR LF, and may hold tabs: they part bytes like blanks, and no hidden
// character turns "0B" into a piece that is not a byte.
TEST_F(ConsoleTest, TabsAndLineBreaksInAPasteSeparateBytes) {
    UseScriptedReader(kShortReports);
    QGuiApplication::clipboard()->setText(QStringLiteral("0A\t0B\r\n"));
    Input()->clear();
    Input()->setFocus();
    Input()->paste();
    Click("1070");
    EXPECT_TRUE(dialogs_->Calls().empty());
    EXPECT_THAT(scripted_->Written(),
                ElementsAre(Bytes{0x00, 0x0A, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    // Only the first ten characters are compared, up to the blank after "0B"; the note about the
    // missing reply follows later in the trace.
    EXPECT_EQ(TraceText().substr(0, 10), "TX: 0A 0B ");
}

TEST_F(ConsoleTest, APastedTextThatIsNotHexIsRefusedAndNothingIsSent) {
    UseScriptedReader(kShortReports);
    // Hex digits only, so the field takes the paste; three of them are still no byte.
    QGuiApplication::clipboard()->setText(QStringLiteral("123 02"));
    Input()->clear();
    Input()->setFocus();
    Input()->paste();
    // Shows that the paste got past the field, so the refusal below comes from the check at
    // sending. The field looks at single characters, the send at whole pieces.
    ASSERT_EQ(Input()->text().toStdString(), "123 02");
    Click("1070");
    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    EXPECT_TRUE(dialogs_->Calls()[0].text.startsWith("\"123\" is not a byte"));
    EXPECT_TRUE(scripted_->Written().empty());
    EXPECT_TRUE(Trace()->toPlainText().isEmpty());
}

// With this attribute set, an input method, as used for Chinese, could take the letters A to F for
// composing text instead of letting them arrive as plain keys.
TEST_F(ConsoleTest, TheHexFieldTakesKeysWithoutAnInputMethod) {
    EXPECT_FALSE(Input()->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(ConsoleTest, AReaderUnpluggedDuringTheReceiveIsAFailedReceive) {
    UseScriptedReader(kShortReports);
    // After the report ID come 8 bytes: the length 00 04, the four bytes 50 59 41 42 that it
    // counts, and two of filling. All 8 are counted in the failure text and shown in the trace.
    scripted_->QueueInput({0x00, 0x00, 0x04, 0x50, 0x59, 0x41, 0x42, 0x00, 0x00});
    int reads = 0;
    port_->beforeRead = [&] {
        // The first read still delivers the queued report and the device goes away just before the
        // second, so the error falls in the middle of a receive that already holds data.
        if (++reads == 2) scripted_->Vanish();
    };
    Send("00 01 50");
    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    const std::string failure =
        "Recv hid data failed!!! The receive ended by an error after 8 bytes; they are in the "
        "trace.";
    EXPECT_EQ(dialogs_->Calls()[0].text.toStdString(), failure);
    EXPECT_EQ(Status(), failure);
    EXPECT_EQ(StatusColour(), kFailureColour);
    // The send's line stays, and the bytes read before the failure follow it.
    EXPECT_EQ(TraceText(), "TX: 00 01 50 \nRX: 00 04 50 59 41 42 00 00 \n");
}

TEST_F(ConsoleTest, ADeviceWithAnotherOutputReportLengthIsAFailedSend) {
    // Input reports have the usual 9 bytes, but output reports have 17. The send fails on that
    // length before anything is written, with the same text as when there is no reader.
    UseScriptedReader(HidCaps{9, 17, true});
    Send("00 01 50");
    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    EXPECT_EQ(dialogs_->Calls()[0].text.toStdString(), "send hid data failed!!!");
    EXPECT_EQ(Status(), "send hid data failed!!!");
    EXPECT_TRUE(scripted_->Written().empty());
    EXPECT_TRUE(Trace()->toPlainText().isEmpty()) << "no TX line for bytes never written";
}

TEST_F(ConsoleTest, ALongSendSaysHowLongBeforeItStarts) {
    struct Case {
        const char* name;
        HidCaps caps;
        int bytes;
        UiLanguage language;
        std::string announced;  // empty: nothing announced
    };
    const std::vector<Case> cases = {
        {"256 reports", kShortReports, 2048, UiLanguage::English,
         "sending 256 reports, about 26 s"},
        {"256 reports, in Chinese", kShortReports, 2048, UiLanguage::Chinese,
         "正在发送256个报告，约需26秒"},
        {"32 long reports", kLongReports, 2048, UiLanguage::English,
         "sending 32 reports, about 3 s"},
        {"20 reports take two seconds", kShortReports, 160, UiLanguage::English, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseScriptedReader(c.caps);
        if (c.language == UiLanguage::English) {
            window_->ApplyEnglishTexts();
        } else {
            window_->ApplyChineseTexts();
        }
        window_->SetStatusText("before");
        std::string statusAtFirstWrite;
        bool first = true;
        console_->SetPauses([&](std::chrono::milliseconds) {
            if (!first) return;
            first = false;
            statusAtFirstWrite = Status();
        });
        Send(QString::fromStdString(Repeat("01 ", c.bytes)));
        EXPECT_EQ(statusAtFirstWrite, c.announced.empty() ? "before" : c.announced);
        EXPECT_EQ(scripted_->Written().size(),
                  static_cast<std::size_t>((c.bytes + c.caps.outputReportLength - 2) /
                                           (c.caps.outputReportLength - 1)));
    }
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
    // This test's program lies outside a build tree's programs directory, as an installed one
    // does, in a folder it may write to: the suggestion is the user's, not the program's.
    TempDir home;
    const ScopedEnvironment homeVariable("HOME", home.Path());
    const ScopedEnvironment config("XDG_CONFIG_HOME", home.Path() + "/.config");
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
    EXPECT_EQ(dialogs_->Calls()[0].text.toStdString(), home.Path() + "/record_20240105_093007.txt");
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

// The suggested folder for a stand-in program folder: beside the program only in a build tree
// (its marker and CMake's cache above it), whatever this process may write (as root, /usr/bin
// takes any file); else the user's documents folder, or home when there is none.
TEST(TraceFolderRule, BesideTheProgramOnlyInABuildTree) {
    namespace fs = std::filesystem;
    TempDir home;
    const ScopedEnvironment homeVariable("HOME", home.Path());
    const ScopedEnvironment config("XDG_CONFIG_HOME", home.Path() + "/.config");
    const fs::path documents = fs::path(home.Path()) / "Documents";
    TempDir tree;
    const fs::path programs = fs::path(tree.Path()) / "bin";
    fs::create_directory(programs);
    const auto place = [](bool present, const fs::path& file) {
        if (present) {
            std::ofstream(file) << "x";
        } else {
            fs::remove(file);
        }
    };
    const struct {
        const char* what;
        bool marker;
        bool cache;
        bool documents;
        bool writable;
        std::string expected;
    } cases[] = {
        {"installed program in a folder it may write", false, false, false, true, home.Path()},
        {"installed program, with a documents folder", false, false, true, true,
         home.Path() + "/Documents"},
        {"the marker copied along alone", true, false, false, true, home.Path()},
        {"CMake's cache above, no marker", false, true, true, true, home.Path() + "/Documents"},
        {"build tree", true, true, false, true, programs.string()},
        {"build tree, with a documents folder", true, true, true, true, programs.string()},
        {"build tree that takes no files", true, true, true, false, home.Path() + "/Documents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Root writes anywhere: a folder that takes no files cannot be made here.
        if (!c.writable && RunsAsRoot()) continue;
        place(c.marker, programs / kBuildTreeMarker);
        place(c.cache, fs::path(tree.Path()) / "CMakeCache.txt");
        if (c.documents) {
            fs::create_directories(documents);
        } else {
            fs::remove_all(documents);
        }
        fs::permissions(programs, c.writable ? fs::perms::owner_all
                                             : fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(CDebugDlg::TraceFolderBeside(BuildTreeWriteDirectory(programs)).toStdString(),
                  c.expected);
        fs::permissions(programs, fs::perms::owner_all);
    }
}

TEST_F(ConsoleTest, AFileThatCannotBeWrittenIsReported) {
    TempDir folder;
    // The folder "missing" is never created, so opening the file fails whatever rights the test
    // runs with.
    const QString path = QString::fromStdString(folder.Path() + "/missing/trace.txt");
    Trace()->setPlainText("TX: 0A \n");
    dialogs_->QueueSavePath(path);
    Click("1072");
    // The first call is the save dialog, the second the box that reports the failure.
    ASSERT_EQ(dialogs_->Calls().size(), 2u);
    const RecordingDialogs::Call& box = dialogs_->Calls()[1];
    EXPECT_EQ(box.kind, Kind::MessageBox);
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_TRUE(box.text.startsWith("The data could not be saved to " + path + ": "))
        << box.text.toStdString();
    // This part is the system's own reason, appended after the path; letter case is ignored
    // because the wording is not the program's.
    EXPECT_TRUE(box.text.contains("No such file or directory", Qt::CaseInsensitive))
        << box.text.toStdString();
    EXPECT_EQ(Text("1050"), box.text);
    EXPECT_EQ(StatusColour(), kFailureColour);
}

TEST_F(ConsoleTest, CaptionsFollowTheLanguage) {
    // Reads the controls anew at every call, so the same lambda serves before and after the
    // language change.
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
    // Changing the language only changes texts: the console stays in front and no listening worker
    // is started.
    EXPECT_EQ(Tabs()->currentIndex(), kTabConsole);
    EXPECT_FALSE(window_->IsListenWorkerRunning());
}

// A swipe the worker has read just before a send's stop is handed over by the stop and brings
// the swipe page to the front: the user now looks at the swipe, so nothing is sent and the
// worker listens on.
TEST_F(ConsoleTest, ASwipeWaitingWhenASendStartsTakesItsPageAndNothingIsSent) {
    // The settings are copied, changed in one field and set again, so the others keep their
    // values. The assertion on Delivery::Frame further down checks that a swipe then really
    // arrives as a frame.
    sim::MsrSettings hidCustom = reader_->Msr();
    hidCustom.interfaceByte = 0x01;
    reader_->SetMsr(hidCustom);
    window_->ConnectReader();
    ASSERT_TRUE(window_->IsListenWorkerRunning());
    ASSERT_EQ(Tabs()->currentIndex(), kTabConsole);
    // Connecting may already have sent frames, so the test compares with this count instead of
    // with zero.
    const std::size_t framesBefore = reader_->ReceivedFrames().size();

    ASSERT_EQ(reader_->Swipe({'1', '2'}, {'3', '4'}, {'5', '6'}), sim::Delivery::Frame);
    // Wait, without running the event loop, until the worker has taken the whole swipe: the
    // worker's hand-over to the window is then still queued, and only the stop can deliver it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reader_->PendingInputReports() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The loop above also ends at its deadline, so this tells a swipe that was fully taken from a
    // wait that ran out.
    ASSERT_EQ(reader_->PendingInputReports(), 0u);

    Input()->setText("00 01 50");
    // Calls click() directly instead of simulating the mouse, to go straight into the send while
    // the worker's hand-over is still queued.
    qobject_cast<QAbstractButton*>(ConsoleControl("1070"))->click();

    EXPECT_EQ(Tabs()->currentIndex(), kTabSwipeTest);
    EXPECT_EQ(Status(),
              "Data from the reader arrived as Send was pressed and its page is shown; nothing was "
              "sent. Go back to the console and send again.");
    EXPECT_TRUE(window_->IsListenWorkerRunning());
    EXPECT_EQ(reader_->ReceivedFrames().size(), framesBefore) << "nothing sent";
    EXPECT_TRUE(Trace()->toPlainText().isEmpty());
    EXPECT_TRUE(dialogs_->Calls().empty());
}

// A port that hands out the first report of a long frame and then blocks every read until
// released, deaf to time-outs and cancels: a worker reading from it misses any stop.
class StuckPort final : public HidPort {
  public:
    std::optional<HidCaps> Capabilities() override { return kShortReports; }
    std::optional<HidAttributes> Attributes() override { return HidAttributes{0x5131, 0x2007, 1}; }
    // Writing works and is counted, so a count of zero in the test means that the console did not
    // try, not that the port refused.
    IoStatus WriteReport(std::span<const std::uint8_t> report, std::chrono::milliseconds) override {
        std::lock_guard lock(mutex_);
        written_.emplace_back(report.begin(), report.end());
        return IoStatus::Ok;
    }
    ReadResult ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds,
                          CancelToken*) override {
        std::unique_lock lock(mutex_);
        // Counted under the lock as a read begins, so a count of 2 tells the test that the worker
        // has entered the read that blocks.
        if (reads_++ == 0) {
            // A swipe frame announcing 64 bytes: the worker goes on reading its rest.
            const Bytes first = {0x00, 0x00, 0x40, 0x41, 0x59, 0x00, 0x00, 0x00, 0x00};
            // After the report ID comes the length 00 40, which is 64. This report holds 6 of
            // those bytes, so 58 are outstanding and the worker has to read again.
            std::copy(first.begin(), first.end(), buffer.begin());
            return {IoStatus::Ok, first.size()};
        }
        // Waiting gives up the mutex, so Reads() and Release() can still get it from the test's
        // thread. The flag is never reset, so a read that starts after the release returns at
        // once.
        released_.wait(lock, [this] { return release_; });
        return {IoStatus::Failed, 0};
    }
    // Does nothing, so closing the port does not free a blocked read either; only Release() does.
    void Close() override {}

    int Reads() {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    std::size_t WrittenCount() {
        std::lock_guard lock(mutex_);
        return written_.size();
    }
    void Release() {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    int reads_ = 0;
    bool release_ = false;
    std::vector<Bytes> written_;
};

// Takes the full stop time-out (six seconds).
TEST_F(ConsoleTest, ASendIsRefusedWhileAWorkerThatMissedItsStopStillReads) {
    auto port = std::make_shared<StuckPort>();
    window_->SetDeviceHandle(DeviceHandle(port));
    ASSERT_TRUE(window_->StartListenWorker());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Without this wait the stop could arrive before the worker is inside the frame, and it would
    // then end in time.
    while (port->Reads() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(port->Reads(), 2) << "the worker is stuck inside a frame";

    Send("00 01 50");
    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    const std::string refusal =
        "The listening worker did not stop in time and may still be reading from the reader, so "
        "its reply could not be told apart. Nothing was sent; try again in a moment.";
    EXPECT_EQ(dialogs_->Calls()[0].text.toStdString(), refusal);
    EXPECT_EQ(Status(), refusal);
    EXPECT_EQ(StatusColour(), kFailureColour);
    // The refusal comes before the first write, as a reply could otherwise end up with the worker
    // that is still reading.
    EXPECT_EQ(port->WrittenCount(), 0u);
    EXPECT_TRUE(Trace()->toPlainText().isEmpty());

    // Once the stuck worker has ended, the console sends again.
    port->Release();
    // Release() only lets the read return; the thread still needs time to finish. The wait runs
    // the event loop meanwhile, so what the worker queued for the window can be handled.
    ASSERT_TRUE(QTest::qWaitFor([] { return ListenWorker::LiveThreadCount() == 0; }, 5000));
    // An empty handle takes the stuck port away from the window before the scripted reader is set
    // up.
    window_->SetDeviceHandle(DeviceHandle());
    UseScriptedReader(kShortReports);
    Send("00 01 50");
    EXPECT_EQ(scripted_->Written().size(), 1u);
    EXPECT_EQ(TraceText(), "TX: 00 01 50 \n(no reply: the reader sent nothing within 1 s)\n");
}

// Against the virtual reader, in real time (a second of silence ends the receive).
TEST_F(ConsoleTest, TheReaderInformationCommandComesBackInAnRxLineAndIsSaved) {
    // A connect while the console is in front starts the worker; the send stops it for good.
    window_->ConnectReader();
    ASSERT_TRUE(window_->IsListenWorkerRunning());
    Send("00 01 50");
    EXPECT_FALSE(window_->IsListenWorkerRunning());
    // The length 00 18 is 24: the two bytes 50 59 and the 22 characters "TSR-3 HID reader V1.06".
    // With the length itself that makes 26 bytes, and six zeros fill the fourth report of 8.
    const std::string expected =
        "TX: 00 01 50 \n"
        "RX: 00 18 50 59 54 53 52 2D 33 20 48 49 44 20 72 65 61 64 65 72 20 56 31 2E 30 36 "
        "00 00 00 00 00 00 \n";
    EXPECT_EQ(TraceText(), expected);
    EXPECT_EQ(Status(), "Receive hid data  successfully!!!");
    // Runs the event loop for a moment, so that a restart of the worker queued after the send
    // would show up in the check below.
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
    // Covers the save dialog too: no box or dialog was opened in this test while the worker was
    // still running.
    EXPECT_FALSE(dialogs_->AnyShownWhileWorkerRunning());
}

}  // namespace
}  // namespace tarsel::test
