#include "app/listen_worker.h"

#include <gmock/gmock.h>

#include <QObject>
#include <chrono>
#include <ostream>
#include <vector>

#include "app/command_interlock.h"
#include "protocol/msr_commands.h"
#include "support/main_window_fixture.h"
#include "support/recording_pages.h"

namespace tarsel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;

QString U(const char* text) {
    return QString::fromUtf8(text);
}

// decodeFlags 0x81; track 1 "Y" with 25 41 42, track 2 blank, track 3 length 0.
const Bytes kSwipeFrame = {0x00, 0x0F, 0x41, 0x59, 0x81, 0x00, 0x00, 0x00, 0x59,
                           0x03, 0x25, 0x41, 0x42, 0x42, 0x00, 0x4E, 0x00};
const Bytes kRemovalFrame = {0x00, 0x03, 0x61, 0x59, 0x31};
const Bytes kNumberFrame = {0x00, 0x04, 0x61, 0x59, 0x31, 0x31};

void ExpectTheSwipe(const SwipeReport& swipe) {
    EXPECT_EQ(swipe.decodeFlags, 0x81);
    EXPECT_EQ(swipe.tracks[0].status, 'Y');
    ASSERT_EQ(swipe.tracks[0].length, 3);
    EXPECT_THAT(
        std::vector<std::uint8_t>(swipe.tracks[0].data.begin(), swipe.tracks[0].data.begin() + 3),
        ElementsAre(0x25, 0x41, 0x42));
    EXPECT_EQ(swipe.tracks[1].status, 'B');
    EXPECT_EQ(swipe.tracks[2].status, 'N');
}

class ListenTest : public MainWindowTest {
  protected:
    ListenTest() : MainWindowTest(true, CreatePagesWithRecorders) {}

    RecordingSwipePage* SwipePage() const {
        return static_cast<RecordingSwipePage*>(window_->SwipeTestPage());
    }
    RecordingIButtonPage* IButtonPage() const {
        return static_cast<RecordingIButtonPage*>(window_->IButtonPage());
    }

    // Sends frame once the worker waits in the iButton step of its pass, which begins with report
    // read number iButtonRead (2 for the first pass of a new worker: the swipe step's wait is read
    // 1). The next pass's iButton step begins with read iButtonRead + 2.
    void SendDuringIButtonStep(const Bytes& frame, int iButtonRead) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return host_->ReadsStarted() >= iButtonRead; }, kWaitMs));
        ASSERT_EQ(host_->ReadsStarted(), iButtonRead);
        reader_->SendFrame(frame);
    }
};

// The status texts of the worker in both languages.
struct LanguageCase {
    const char* radio;
    const char* swipeText;
    const char* removalText;
};

void PrintTo(const LanguageCase& c, std::ostream* out) {
    *out << "radio " << c.radio;
}

class DispatchTest : public ListenTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(DispatchTest, SwipeBringsTheSwipePageForward) {
    QTest::mouseClick(Control(GetParam().radio), Qt::LeftButton);
    OpenReader();
    Tabs()->setCurrentIndex(kTabIButton);
    window_->ShowSuccess(QStringLiteral("before"));
    reader_->SendFrame(kSwipeFrame);

    ASSERT_TRUE(window_->StartListenWorker());
    ASSERT_TRUE(QTest::qWaitFor([&] { return SwipePage()->swipes.size() == 1u; }, kWaitMs));

    EXPECT_EQ(Tabs()->currentIndex(), kTabSwipeTest);
    EXPECT_THAT(VisiblePages(), ElementsAre(window_->SwipeTestPage()));
    EXPECT_EQ(window_->SwipeTestPage()->BackgroundColour(), std::optional<ColourValue>(0xDCDCDC));
    EXPECT_EQ(window_->StatusLine()->text(), U(GetParam().swipeText));
    EXPECT_EQ(window_->StatusLine()->TextColour(), 0xC80000u);
    ASSERT_EQ(SwipePage()->swipes.size(), 1u);
    ExpectTheSwipe(SwipePage()->swipes.back());
    EXPECT_TRUE(window_->IsListenWorkerRunning());
}

TEST_P(DispatchTest, IButtonItemsBringTheIButtonPageForward) {
    QTest::mouseClick(Control(GetParam().radio), Qt::LeftButton);
    OpenReader();
    window_->ShowFailure(QStringLiteral("before"));
    ASSERT_TRUE(window_->StartListenWorker());

    SendDuringIButtonStep(kRemovalFrame, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tabs()->currentIndex() == kTabIButton; }, kWaitMs));
    EXPECT_THAT(VisiblePages(), ElementsAre(window_->IButtonPage()));
    EXPECT_EQ(window_->StatusLine()->text(), U(GetParam().removalText));
    EXPECT_EQ(window_->StatusLine()->TextColour(), 200u);
    EXPECT_EQ(IButtonPage()->numbers.size(), 0u);

    // Two bytes "11" are a number, not a removal notice.
    Tabs()->setCurrentIndex(kTabMsrSettings);
    SendDuringIButtonStep(kNumberFrame, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return IButtonPage()->numbers.size() == 1u; }, kWaitMs));
    EXPECT_EQ(Tabs()->currentIndex(), kTabIButton);
    EXPECT_THAT(IButtonPage()->numbers.back(), ElementsAre(0x31, 0x31));
    EXPECT_EQ(window_->StatusLine()->text(), U(GetParam().removalText));
}

INSTANTIATE_TEST_SUITE_P(Languages, DispatchTest,
                         ::testing::Values(LanguageCase{"1028", "read magcard successfully!!!",
                                                        "iButton has been detach!!"},
                                           LanguageCase{"1027", "读卡成功!!!",
                                                        "iButton 已经取走!!"}));

TEST_F(ListenTest, StartsOnlyWithAReaderAndOnlyOnce) {
    EXPECT_FALSE(window_->StartListenWorker());
    EXPECT_EQ(ListenWorker::LiveThreadCount(), 0);

    OpenReader();
    EXPECT_TRUE(window_->StartListenWorker());
    EXPECT_FALSE(window_->StartListenWorker());
    EXPECT_EQ(ListenWorker::LiveThreadCount(), 1);

    window_->StopListenWorker();
    EXPECT_FALSE(window_->IsListenWorkerRunning());
    EXPECT_EQ(ListenWorker::LiveThreadCount(), 0);
    EXPECT_TRUE(window_->StartListenWorker());
}

TEST_F(ListenTest, StopEndsAnIdleWaitInsteadOfWaitingItOut) {
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_->ReadsStarted() >= 1; }, kWaitMs));

    const auto start = std::chrono::steady_clock::now();
    window_->StopListenWorker();
    const auto took = std::chrono::steady_clock::now() - start;

    // The worker was inside a 1500 ms wait for a report; only a cancelled wait ends before it.
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    EXPECT_EQ(ListenWorker::LiveThreadCount(), 0);
    // Nothing was taken from the reader: a swipe sent now is still there for the next worker.
    reader_->SendFrame(kSwipeFrame);
    ASSERT_TRUE(window_->StartListenWorker());
    ASSERT_TRUE(QTest::qWaitFor([&] { return SwipePage()->swipes.size() == 1u; }, kWaitMs));
}

TEST_F(ListenTest, ClosingTheWindowStopsTheWorker) {
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());
    window_->close();
    EXPECT_FALSE(window_->IsListenWorkerRunning());
    EXPECT_EQ(ListenWorker::LiveThreadCount(), 0);
}

TEST_F(ListenTest, DestroyingTheWindowStopsTheWorker) {
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_->ReadsStarted() >= 1; }, kWaitMs));
    window_.reset();
    EXPECT_EQ(ListenWorker::LiveThreadCount(), 0);
}

// --- The command interlock -----------------------------------------------------------------------

TEST_F(ListenTest, FailureBoxIsShownWhileTheWorkerIsStopped) {
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());
    reader_->SetReplyStatus('N');
    // A swipe while the box is open waits in the reader until the worker runs again.
    dialogs_->WhileOpen([&] { reader_->SendFrame(kSwipeFrame); });

    Result result = RESULT_OK;
    RunWithWorkerStopped(*window_, [&] {
        std::array<std::uint8_t, 40> block{};
        int length = 0;
        result = CMD_READ_PARAMS(window_->GetDeviceHandle(), block, &length);
        window_->ReportOutcome(result, {"", "read"}, {"", "Read parameter information failed!!!"},
                               FailureReport::BoxThenStatusLine);
    });

    EXPECT_EQ(result, RESULT_FAILED);
    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    const RecordingDialogs::Call& box = dialogs_->Calls()[0];
    EXPECT_EQ(box.kind, RecordingDialogs::Kind::MessageBox);
    EXPECT_EQ(box.text, "Read parameter information failed!!!");
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_FALSE(box.workerRunning);
    EXPECT_EQ(SwipePage()->swipes.size(), 0u);

    EXPECT_TRUE(window_->IsListenWorkerRunning());
    EXPECT_EQ(window_->StatusLine()->TextColour(), 200u);
    EXPECT_EQ(window_->StatusLine()->text(), "Read parameter information failed!!!");
    ASSERT_TRUE(QTest::qWaitFor([&] { return SwipePage()->swipes.size() == 1u; }, kWaitMs));
}

TEST_F(ListenTest, InterlockRestartsOnEveryWayOutAndOnlyWithAReader) {
    const auto operation = [&](bool leaveEarly) {
        CommandInterlock interlock(*window_);
        EXPECT_FALSE(window_->IsListenWorkerRunning());
        if (leaveEarly) return;
        window_->ShowSuccess(QStringLiteral("done"));
    };

    operation(false);
    EXPECT_FALSE(window_->IsListenWorkerRunning());  // no reader: nothing to start

    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());
    for (bool leaveEarly : {false, true}) {
        operation(leaveEarly);
        EXPECT_TRUE(window_->IsListenWorkerRunning()) << leaveEarly;
        EXPECT_EQ(ListenWorker::LiveThreadCount(), 1);
    }
}

// --- A worker that misses its stop ---------------------------------------------------------------

TEST(ListenWorkerTest, MissedStopFinishesItsFrameBeforeANewWorkerReads) {
    auto sim = std::make_shared<sim::SimHidHost>();
    auto reader = sim->AddInterface(kReaderPath, 0x5131, 0x2007);
    UseHidHost(sim);
    const DeviceHandle handle = HidOpenPath(kReaderPath);
    ASSERT_TRUE(handle);

    QObject receiver;
    std::vector<ListenItem> items;
    {
        ListenWorker worker(&receiver, [&](const ListenItem& item) { items.push_back(item); });
        ASSERT_TRUE(worker.Start(handle));
        // The first report of the swipe (8 bytes with 9-byte reports): the frame is begun.
        reader->SendFrame(std::span(kSwipeFrame).first(8));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reader->PendingInputReports() == 0; }, kWaitMs));

        // The begun frame cannot be cancelled, so a short stop misses it.
        EXPECT_FALSE(worker.Stop(std::chrono::milliseconds(10)));
        EXPECT_FALSE(worker.IsRunning());
        ASSERT_TRUE(worker.Start(handle));
        EXPECT_EQ(ListenWorker::LiveThreadCount(), 2);

        // The rest of the frame goes to the old worker, not to the new one.
        reader->SendFrame(std::span(kSwipeFrame).subspan(8));
        ASSERT_TRUE(QTest::qWaitFor([&] { return items.size() == 1u; }, kWaitMs));
        ASSERT_TRUE(std::holds_alternative<SwipeReport>(items[0]));
        ExpectTheSwipe(std::get<SwipeReport>(items[0]));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ListenWorker::LiveThreadCount() == 1; }, kWaitMs));

        // The new worker carries on.
        reader->SendFrame(kSwipeFrame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return items.size() == 2; }, kWaitMs));
        EXPECT_TRUE(worker.Stop());
    }
    EXPECT_EQ(ListenWorker::LiveThreadCount(), 0);
    UseHidHost(nullptr);
}

}  // namespace
}  // namespace tarsel::test
