#include "app/listen_worker.h"

#include <gmock/gmock.h>

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

    // Sends frame once the worker's wait for the next data frame has begun.
    void SendDuringTheWait(const Bytes& frame) {
        const int readsBefore = host_->ReadsStarted();
        ASSERT_TRUE(QTest::qWaitFor([&] { return host_->ReadsStarted() > readsBefore; }, kWaitMs));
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

    SendDuringTheWait(kRemovalFrame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tabs()->currentIndex() == kTabIButton; }, kWaitMs));
    EXPECT_THAT(VisiblePages(), ElementsAre(window_->IButtonPage()));
    EXPECT_EQ(window_->StatusLine()->text(), U(GetParam().removalText));
    EXPECT_EQ(window_->StatusLine()->TextColour(), 200u);
    EXPECT_EQ(IButtonPage()->numbers.size(), 0u);

    // Two bytes "11" are a number, not a removal notice.
    Tabs()->setCurrentIndex(kTabMsrSettings);
    SendDuringTheWait(kNumberFrame);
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

// --- Every frame to its own page, once, whenever it comes ---------------------------------------

// A touch whose status is not "Y" (the reader's business) and two replies of other codes: a late
// "Set speed" reply and a version reply.
const Bytes kNumberOtherStatus = {0x00, 0x05, 0x61, 0x4E, 0x41, 0x42, 0x43};
const Bytes kLateSetSpeedReply = {0x00, 0x02, 0x36, 0x59};
const Bytes kLateVersionReply = {0x00, 0x06, 0x30, 0x59, 0x56, 0x31, 0x2E, 0x30};

enum class Moment {
    BeforeTheWorker,  // waiting on the reader when the worker starts
    MidWait,          // half-way through the worker's wait
    LateInTheWait,    // close to the end of the wait, or just after it gave up
};

struct RoutingCase {
    const char* name;
    Bytes frame;
    std::size_t swipes;
    std::vector<Bytes> numbers;
    int tab;
    const char* status;
};

TEST_F(ListenTest, EachFrameReachesItsOwnPageOnceWheneverItArrives) {
    const RoutingCase cases[] = {
        {"a swipe", kSwipeFrame, 1, {}, kTabSwipeTest, "read magcard successfully!!!"},
        {"a touch with status Y", kNumberFrame, 0, {{0x31, 0x31}}, kTabIButton, "before"},
        {"a touch with status N",
         kNumberOtherStatus,
         0,
         {{0x41, 0x42, 0x43}},
         kTabIButton,
         "before"},
        {"a removal notice", kRemovalFrame, 0, {}, kTabIButton, "iButton has been detach!!"},
        {"a late reply", kLateSetSpeedReply, 0, {}, kTabMsrSettings, "before"},
        {"a late version reply", kLateVersionReply, 0, {}, kTabMsrSettings, "before"},
    };
    const std::pair<Moment, int> moments[] = {
        {Moment::BeforeTheWorker, 0}, {Moment::MidWait, 700}, {Moment::LateInTheWait, 1450}};
    OpenReader();
    for (const auto& [moment, delayMs] : moments) {
        for (const RoutingCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " after " << delayMs << " ms");
            window_->StopListenWorker();
            Tabs()->setCurrentIndex(kTabMsrSettings);
            window_->ShowSuccess(QStringLiteral("before"));
            SwipePage()->swipes.clear();
            IButtonPage()->numbers.clear();

            const int readsBefore = host_->ReadsStarted();
            if (moment == Moment::BeforeTheWorker) reader_->SendFrame(c.frame);
            ASSERT_TRUE(window_->StartListenWorker());
            if (moment != Moment::BeforeTheWorker) {
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return host_->ReadsStarted() > readsBefore; }, kWaitMs));
                QTest::qWait(delayMs);
                reader_->SendFrame(c.frame);
            }
            // Every report taken, and the worker waiting again: whatever it read is posted.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return reader_->PendingInputReports() == 0; }, kWaitMs));
            const int readsAfterFrame = host_->ReadsStarted();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return host_->ReadsStarted() > readsAfterFrame; }, kWaitMs));
            QTest::qWait(50);

            EXPECT_EQ(SwipePage()->swipes.size(), c.swipes);
            if (c.swipes == 1) ExpectTheSwipe(SwipePage()->swipes.back());
            EXPECT_EQ(IButtonPage()->numbers, c.numbers);
            EXPECT_EQ(Tabs()->currentIndex(), c.tab);
            EXPECT_EQ(window_->StatusLine()->text(), QString::fromUtf8(c.status));
            EXPECT_EQ(window_->StatusLine()->TextColour(), 0xC80000u);
        }
    }
}

// --- Commands take only their replies ------------------------------------------------------------

TEST_F(ListenTest, DataWaitingBeforeACommandIsShownOnceAfterItsSection) {
    OpenReader();
    // The console tab stops the worker; a swipe and a touch made there wait on the reader.
    Tabs()->setCurrentIndex(kTabConsole);
    ASSERT_FALSE(window_->IsListenWorkerRunning());
    reader_->SendFrame(kSwipeFrame);
    reader_->SendFrame(kNumberFrame);
    Tabs()->setCurrentIndex(kTabMsrSettings);

    Result result = RESULT_FAILED;
    RunWithWorkerStopped(*window_, [&] {
        result = CMD_SET_SPEED(window_->GetDeviceHandle(), 2);
        // Nothing met by the command is shown inside its section.
        QCoreApplication::processEvents();
        EXPECT_EQ(SwipePage()->swipes.size(), 0u);
        EXPECT_EQ(IButtonPage()->numbers.size(), 0u);
        window_->ReportOutcome(result, {"", "Set transfer speed  successfully!!!"},
                               {"", "Set transfer speed failed!!!"},
                               FailureReport::BoxThenStatusLine);
    });
    EXPECT_EQ(result, RESULT_OK);
    EXPECT_EQ(reader_->Msr().speedIndex, 2);
    EXPECT_TRUE(dialogs_->Calls().empty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return IButtonPage()->numbers.size() == 1u; }, kWaitMs));
    ASSERT_EQ(SwipePage()->swipes.size(), 1u);
    ExpectTheSwipe(SwipePage()->swipes.back());
    EXPECT_THAT(IButtonPage()->numbers.back(), ElementsAre(0x31, 0x31));
    // The command's own reply never reaches a page, and nothing comes twice.
    const int reads = host_->ReadsStarted();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_->ReadsStarted() > reads; }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(SwipePage()->swipes.size(), 1u);
    EXPECT_EQ(IButtonPage()->numbers.size(), 1u);
}

TEST_F(ListenTest, DataArrivingDuringAFailureBoxWaitsForTheWorker) {
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());
    // A swipe waits when the command starts; the reader refuses the command; a touch comes while
    // the failure box is open.
    window_->StopListenWorker();
    reader_->SendFrame(kSwipeFrame);
    reader_->SetReplyStatus('N');
    std::size_t shownDuringTheBox = 99;
    dialogs_->WhileOpen([&] {
        reader_->SendFrame(kNumberFrame);
        QCoreApplication::processEvents();
        shownDuringTheBox = SwipePage()->swipes.size() + IButtonPage()->numbers.size();
    });
    RunWithWorkerStopped(*window_, [&] {
        const Result result = CMD_SET_SPEED(window_->GetDeviceHandle(), 2);
        window_->ReportOutcome(result, {"", "ok"}, {"", "Set transfer speed failed!!!"},
                               FailureReport::BoxThenStatusLine);
    });
    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    EXPECT_FALSE(dialogs_->Calls()[0].workerRunning);
    EXPECT_EQ(shownDuringTheBox, 0u);
    EXPECT_EQ(window_->StatusLine()->text(), "Set transfer speed failed!!!");
    ASSERT_TRUE(QTest::qWaitFor([&] { return IButtonPage()->numbers.size() == 1u; }, kWaitMs));
    EXPECT_EQ(SwipePage()->swipes.size(), 1u);
}

// --- A worker that misses its stop ---------------------------------------------------------------

// Hands out the first report of a long swipe frame, then blocks every read until released, deaf
// to time-outs and cancels: a worker reading from it misses any stop.
class FrameInProgressPort final : public HidPort {
  public:
    std::optional<HidCaps> Capabilities() override { return HidCaps{9, 9, true}; }
    std::optional<HidAttributes> Attributes() override { return HidAttributes{0x5131, 0x2007, 1}; }
    IoStatus WriteReport(std::span<const std::uint8_t>, std::chrono::milliseconds) override {
        ++writes;
        return IoStatus::Ok;
    }
    ReadResult ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds,
                          CancelToken*) override {
        std::unique_lock lock(mutex_);
        if (reads_++ == 0) {
            const Bytes first = {0x00, 0x00, 0x40, 0x41, 0x59, 0x00, 0x00, 0x00, 0x00};
            std::copy(first.begin(), first.end(), buffer.begin());
            return {IoStatus::Ok, first.size()};
        }
        released_.wait(lock, [this] { return release_; });
        return {IoStatus::Failed, 0};
    }
    void Close() override {}
    int Reads() {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }
    std::atomic<int> writes{0};

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    int reads_ = 0;
    bool release_ = false;
};

// A command never reads beside a worker that missed its stop: the section is refused with a
// message, and the operation does not run. Once that worker has ended, commands run again.
TEST_F(ListenTest, ACommandIsRefusedWhileAWorkerThatMissedItsStopStillReads) {
    auto port = std::make_shared<FrameInProgressPort>();
    window_->SetDeviceHandle(DeviceHandle(port));
    window_->SetListenStopWait(std::chrono::milliseconds(50));
    ASSERT_TRUE(window_->StartListenWorker());
    ASSERT_TRUE(QTest::qWaitFor([&] { return port->Reads() == 2; }, kWaitMs))
        << "the worker is inside a frame";

    bool ran = false;
    RunWithWorkerStopped(*window_, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(port->writes.load(), 0);
    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    const QString refusal = QString::fromUtf8(
        "The listening worker did not stop in time and may still be reading from the reader, so "
        "its reply could not be told apart. Nothing was sent; try again in a moment.");
    EXPECT_EQ(dialogs_->Calls()[0].text, refusal);
    EXPECT_EQ(window_->StatusLine()->text(), refusal);

    // The keyboard tab's read-back is refused the same way and leaves the defaults.
    Tabs()->setCurrentIndex(kTabKeyboardTest);
    EXPECT_EQ(port->writes.load(), 0);
    EXPECT_EQ(dialogs_->Calls().size(), 2u);

    port->Release();
    window_->SetListenStopWait(kListenStopWait);
    window_->StopListenWorker();
    ASSERT_TRUE(QTest::qWaitFor([] { return ListenWorker::LiveThreadCount() == 0; }, kWaitMs));
    Tabs()->setCurrentIndex(kTabMsrSettings);
    RunWithWorkerStopped(*window_, [&] { ran = true; });
    EXPECT_TRUE(ran);
    window_->StopListenWorker();
    window_->SetDeviceHandle(DeviceHandle());
}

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
