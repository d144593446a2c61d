// A swipe that a command meets in place of its reply is shown once, for the connection whose
// reader sent it, whatever follows the command: never for another connection, never twice.
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTextEdit>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_interlock.h"
#include "link/activity_log.h"
#include "protocol/msr_commands.h"
#include "support/main_window_fixture.h"
#include "support/recording_pages.h"

namespace tarsel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;
using ::testing::Not;

// decodeFlags 0x81; track 1 "Y" with 25 41 42, track 2 blank, track 3 length 0.
const Bytes kSwipeFrame = {0x00, 0x0F, 0x41, 0x59, 0x81, 0x00, 0x00, 0x00, 0x59,
                           0x03, 0x25, 0x41, 0x42, 0x42, 0x00, 0x4E, 0x00};
constexpr char kSkippedSwipe[] = "RX skipped: 00 0F 41 59 81 00 00 00 59 03 25 41 42 42 00 4E 00 ";
constexpr char kSwipeBytesInTrace[] = "00 0F 41 59 81 00 00 00 59 03 25 41 42 42 00 4E 00";

// The command section that meets the waiting swipe.
enum class Section { PageButton, KeyboardReadBack, ApplyAll, ConsoleSend };
// What the user does after it.
enum class Next { WorkerRestarts, TabChange, Disconnect, Unplug, OtherReader };
// Where the swipe ends up.
enum class Fate { ShownOnce, DroppedAndLogged, InTheTraceOnly };

struct HeldCase {
    Section section;
    Next next;
    Fate fate;
};

void PrintTo(const HeldCase& c, std::ostream* out) {
    *out << "section " << static_cast<int>(c.section) << ", next " << static_cast<int>(c.next);
}

class HeldFrameTest : public MainWindowTest, public ::testing::WithParamInterface<HeldCase> {
  protected:
    HeldFrameTest() : MainWindowTest(true, CreatePagesWithRecorders) {
        LogSetEcho([this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_ += line + "\n";
        });
    }
    ~HeldFrameTest() override { LogSetEcho({}); }

    RecordingSwipePage* SwipePage() const {
        return static_cast<RecordingSwipePage*>(window_->SwipeTestPage());
    }
    std::string Log() {
        std::lock_guard lock(logMutex_);
        return log_;
    }
    void Click(const char* id) { QTest::mouseClick(Control(id), Qt::LeftButton); }
    // Control IDs are unique within one page only.
    QWidget* On(CPage* page, const char* id) const {
        return FindControl(page, QString::fromLatin1(id));
    }
    void ClickOn(CPage* page, const char* id) {
        QWidget* button = On(page, id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void ClickMsr(const char* id) { ClickOn(window_->MsrSettingsPage(), id); }
    // Waits until the device notifications have been acted on and cond holds.
    bool Settled(const std::function<bool()>& cond) {
        return QTest::qWaitFor([&] { return !window_->DeviceChangePending() && cond(); }, kWaitMs);
    }
    // Gives a worker time for a pass of its own, so that anything it would show has come.
    void LetTheWorkerRead() {
        ASSERT_TRUE(window_->IsListenWorkerRunning());
        const int reads = host_->ReadsStarted();
        ASSERT_TRUE(QTest::qWaitFor([&] { return host_->ReadsStarted() > reads; }, kWaitMs));
        QTest::qWait(50);
        QCoreApplication::processEvents();
    }

    std::mutex logMutex_;
    std::string log_;
};

TEST_P(HeldFrameTest, ShownOnceForItsOwnConnectionOrDroppedWithALogEntry) {
    const HeldCase& c = GetParam();
    ASSERT_TRUE(window_->OpenReaderPath(kReaderPath));
    // The MSR page's controls hold the reader's settings, so that apply-all has valid ones.
    ClickMsr("1047");
    ASSERT_TRUE(dialogs_->Calls().empty());

    // On the console tab nothing listens: the swipe waits on the reader.
    Tabs()->setCurrentIndex(kTabConsole);
    ASSERT_FALSE(window_->IsListenWorkerRunning());
    reader_->SendFrame(kSwipeFrame);

    switch (c.section) {
        case Section::PageButton:
            Tabs()->setCurrentIndex(kTabMsrSettings);
            ClickMsr("1004");
            break;
        case Section::ApplyAll:
            Tabs()->setCurrentIndex(kTabMsrSettings);
            ClickMsr("1143");
            break;
        case Section::KeyboardReadBack:
            Tabs()->setCurrentIndex(kTabKeyboardTest);
            break;
        case Section::ConsoleSend: {
            auto* input = static_cast<QLineEdit*>(On(window_->ConsolePage(), "1069"));
            input->setText(QStringLiteral("00 01 50"));
            ClickOn(window_->ConsolePage(), "1070");
            break;
        }
    }
    EXPECT_TRUE(dialogs_->Calls().empty());
    QCoreApplication::processEvents();
    const std::size_t afterSection = SwipePage()->swipes.size();

    auto other = reader_;
    switch (c.next) {
        case Next::WorkerRestarts:
            Tabs()->setCurrentIndex(kTabMsrSettings);
            ClickMsr("1004");
            break;
        case Next::TabChange:
            Tabs()->setCurrentIndex(kTabSwipeTest);
            Tabs()->setCurrentIndex(kTabMsrSettings);
            ClickMsr("1004");
            break;
        case Next::Disconnect:
            Click("1003");
            ASSERT_FALSE(window_->IsReaderOpen());
            Click("1002");
            ASSERT_TRUE(window_->IsReaderOpen());
            break;
        case Next::Unplug:
            sim_->Unplug(kReaderPath);
            ASSERT_TRUE(Settled([&] { return !window_->IsReaderOpen(); }));
            sim_->Plug(kReaderPath);
            ASSERT_TRUE(Settled([&] { return window_->IsReaderOpen(); }));
            break;
        case Next::OtherReader:
            sim_->Unplug(kReaderPath);
            ASSERT_TRUE(Settled([&] { return !window_->IsReaderOpen(); }));
            other = sim_->AddInterface("sim:1", 0x5131, 0x2007, /*announce=*/true);
            ASSERT_TRUE(Settled([&] { return window_->IsReaderOpen(); }));
            break;
    }
    // Whatever came before, the worker now runs for the connection in hand.
    Tabs()->setCurrentIndex(kTabMsrSettings);
    ClickMsr("1004");
    LetTheWorkerRead();
    EXPECT_TRUE(dialogs_->Calls().empty());

    switch (c.fate) {
        case Fate::ShownOnce:
            EXPECT_EQ(SwipePage()->swipes.size(), 1u);
            EXPECT_THAT(Log(), Not(HasSubstr(kSkippedSwipe)));
            break;
        case Fate::DroppedAndLogged:
            EXPECT_EQ(afterSection, 0u);
            EXPECT_EQ(SwipePage()->swipes.size(), 0u) << "never shown for another connection";
            EXPECT_THAT(Log(), HasSubstr(kSkippedSwipe));
            EXPECT_NE(window_->StatusLine()->text(), "read magcard successfully!!!");
            break;
        case Fate::InTheTraceOnly:
            EXPECT_EQ(SwipePage()->swipes.size(), 0u);
            EXPECT_THAT(static_cast<QTextEdit*>(On(window_->ConsolePage(), "1071"))
                            ->toPlainText()
                            .toStdString(),
                        HasSubstr(kSwipeBytesInTrace));
            break;
    }
}

// A command section that restarts the worker shows what it met at its end, on the same
// connection, whatever comes next; the keyboard tab leaves the worker stopped, so what its
// read-back met waits for the worker's next run on that connection, or is dropped when the
// connection ends first. The console's raw receive takes the swipe's bytes as its reply.
INSTANTIATE_TEST_SUITE_P(
    Sections, HeldFrameTest,
    ::testing::Values(HeldCase{Section::PageButton, Next::WorkerRestarts, Fate::ShownOnce},
                      HeldCase{Section::PageButton, Next::TabChange, Fate::ShownOnce},
                      HeldCase{Section::PageButton, Next::Disconnect, Fate::ShownOnce},
                      HeldCase{Section::PageButton, Next::Unplug, Fate::ShownOnce},
                      HeldCase{Section::PageButton, Next::OtherReader, Fate::ShownOnce},
                      HeldCase{Section::ApplyAll, Next::WorkerRestarts, Fate::ShownOnce},
                      HeldCase{Section::ApplyAll, Next::OtherReader, Fate::ShownOnce},
                      HeldCase{Section::KeyboardReadBack, Next::WorkerRestarts, Fate::ShownOnce},
                      HeldCase{Section::KeyboardReadBack, Next::TabChange, Fate::ShownOnce},
                      HeldCase{Section::KeyboardReadBack, Next::Disconnect, Fate::DroppedAndLogged},
                      HeldCase{Section::KeyboardReadBack, Next::Unplug, Fate::DroppedAndLogged},
                      HeldCase{Section::KeyboardReadBack, Next::OtherReader,
                               Fate::DroppedAndLogged},
                      HeldCase{Section::ConsoleSend, Next::WorkerRestarts, Fate::InTheTraceOnly},
                      HeldCase{Section::ConsoleSend, Next::Unplug, Fate::InTheTraceOnly}));

// A held frame whose connection ends while the command's failure box is still open is dropped:
// the section's end finds no reader and shows nothing.
TEST_F(HeldFrameTest, ADisconnectDuringTheFailureBoxDropsWhatTheCommandMet) {
    ASSERT_TRUE(window_->OpenReaderPath(kReaderPath));
    window_->StopListenWorker();
    reader_->SendFrame(kSwipeFrame);
    reader_->SetReplyStatus('N');
    dialogs_->WhileOpen([&] { window_->DisconnectReader(); });
    RunWithWorkerStopped(*window_, [&] {
        const Result result = CMD_SET_SPEED(window_->GetDeviceHandle(), 2);
        window_->ReportOutcome(result, {"", "ok"}, {"", "Set transfer speed failed!!!"},
                               FailureReport::BoxThenStatusLine);
    });
    EXPECT_FALSE(window_->IsReaderOpen());
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(SwipePage()->swipes.size(), 0u);
    EXPECT_THAT(Log(), HasSubstr(kSkippedSwipe));
}

// A swipe still waiting in the reader when it is unplugged goes with the power: the reader
// plugged in again and connected anew never shows it.
TEST_F(HeldFrameTest, ASwipeWaitingInTheReaderIsGoneOnceItIsUnplugged) {
    ASSERT_TRUE(window_->OpenReaderPath(kReaderPath));
    Tabs()->setCurrentIndex(kTabConsole);
    ASSERT_FALSE(window_->IsListenWorkerRunning());
    reader_->SendFrame(kSwipeFrame);

    sim_->Unplug(kReaderPath);
    ASSERT_TRUE(Settled([&] { return !window_->IsReaderOpen(); }));
    sim_->Plug(kReaderPath);
    ASSERT_TRUE(Settled([&] { return window_->IsReaderOpen(); }));

    Tabs()->setCurrentIndex(kTabSwipeTest);
    LetTheWorkerRead();
    EXPECT_EQ(SwipePage()->swipes.size(), 0u) << "never shown for another connection";
    EXPECT_NE(window_->StatusLine()->text(), "read magcard successfully!!!");
}

}  // namespace
}  // namespace tarsel::test
