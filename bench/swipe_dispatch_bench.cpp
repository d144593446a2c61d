#include "swipe_dispatch_bench.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "link/hid_device.h"
#include "link/hid_host_registry.h"
#include "link/link_constants.h"
#include "pages/main_window_pages.h"
#include "sim/sim_hid_host.h"
#include "widget_application.h"

namespace tarsel::bench {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kPath[] = "bench:swipe";
constexpr int kRounds = 15;
constexpr int kReportLength = 9;
// A swipe is sent at a random moment of a whole pass of the worker, measured from when the
// previous swipe was shown: in the pause before its read, anywhere in its 1500 ms wait, and
// where one wait times out and the next pass begins. A reader sends whenever it sends.
constexpr int kEarliestOffsetMs = 0;
constexpr int kLatestOffsetMs =
    static_cast<int>((link::kPauseBeforeRead + link::kUnsolicitedReportTimeout).count()) + 50;
constexpr milliseconds kShowLimit{5000};

// Track 1 of 50 and track 2 of 37 characters, track 3 empty: a frame of 4 + 4 + 52 + 39 + 2 =
// 101 bytes, thirteen 9-byte reports.
const sim::Bytes kTrack1 = [] {
    const std::string text = "B4111111111111111^DOE/JOHN^25121010000000000000000";
    return sim::Bytes(text.begin(), text.end());
}();
const sim::Bytes kTrack2 = [] {
    const std::string text = "4111111111111111=25121010000000000000";
    return sim::Bytes(text.begin(), text.end());
}();
constexpr std::size_t kFrameSize = 4 + 4 + (2 + 50) + (2 + 37) + 2;

void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

void PrintSwipeDispatchFigures() {
    const std::unique_ptr<QApplication> ownApplication = MakeWidgetApplicationIfNone();
    const std::shared_ptr<HidHost> previousHost = CurrentHidHostShared();
    auto host = std::make_shared<sim::SimHidHost>();
    const auto reader = host->AddInterface(kPath, 0x5131, 0x2007);
    reader->SetReportLength(kReportLength);
    sim::MsrSettings msr = reader->Msr();
    msr.interfaceByte = 0x01;  // HID custom
    msr.trackMask = 0x07;
    reader->SetMsr(msr);
    UseHidHost(host);
    std::vector<double> ratios;
    std::vector<double> behindRatios;
    {
        CTarselDemoDlg window(CreateMainWindowPages);
        window.show();
        window.SetDeviceHandle(HidOpenPath(kPath));
        window.StartListenWorker();
        const QWidget* reads = FindControl(window.SwipeTestPage(), QStringLiteral("1104"));

        // A frame that arrives while the worker waits is read at once; each further report
        // follows the pause before a read. Nothing can show it sooner.
        const std::size_t reportCount = (kFrameSize + kReportLength - 2) / (kReportLength - 1);
        const double leastMs =
            static_cast<double>((reportCount - 1) * link::kPauseBeforeRead.count());

        std::mt19937 random(21);
        // Waits until the page has counted one more swipe; the time from sent in ms, or a
        // negative value when it never did.
        const auto timeToPage = [&](Clock::time_point sent, const QString& expected) {
            const auto limit = sent + kShowLimit;
            QTimer wake;
            wake.start(10);
            while (ControlText(reads) != expected && Clock::now() < limit) {
                QCoreApplication::processEvents(QEventLoop::AllEvents |
                                                QEventLoop::WaitForMoreEvents);
            }
            if (ControlText(reads) != expected) return -1.0;
            return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        };
        for (int round = 0; round < kRounds && reads != nullptr; ++round) {
            RunEventsFor(kEarliestOffsetMs +
                         static_cast<int>(random() % (kLatestOffsetMs - kEarliestOffsetMs)));
            const QString expected = QString::number(ControlText(reads).toInt() + 1);
            const auto sent = Clock::now();
            reader->Swipe(kTrack1, kTrack2, {});
            const double ms = timeToPage(sent, expected);
            if (ms < 0) {
                std::printf("swipe_to_page_lost: round %d\n", round);
                continue;
            }
            ratios.push_back(ms / leastMs);
        }

        // A swipe right behind a frame the worker drops (a reply that came too late for its
        // command): the pass that dropped it must not rest before the swipe is read. The least
        // time adds the dropped frame's one report and the pause before it.
        const double leastBehindMs = leastMs + static_cast<double>(link::kPauseBeforeRead.count());
        for (int round = 0; round < kRounds && reads != nullptr; ++round) {
            RunEventsFor(kEarliestOffsetMs +
                         static_cast<int>(random() % (kLatestOffsetMs - kEarliestOffsetMs)));
            const QString expected = QString::number(ControlText(reads).toInt() + 1);
            const auto sent = Clock::now();
            reader->SendFrame(sim::Bytes{0x00, 0x03, 0x30, 0x59, 0x41});
            reader->Swipe(kTrack1, kTrack2, {});
            const double ms = timeToPage(sent, expected);
            if (ms < 0) {
                std::printf("swipe_behind_dropped_frame_lost: round %d\n", round);
                continue;
            }
            behindRatios.push_back(ms / leastBehindMs);
        }
        window.StopListenWorker();
    }
    UseHidHost(previousHost);
    std::sort(ratios.begin(), ratios.end());
    std::printf("swipe_to_page_over_min: %.3f\n", ratios.empty() ? 0.0 : ratios[ratios.size() / 2]);
    std::sort(behindRatios.begin(), behindRatios.end());
    std::printf("swipe_behind_dropped_frame_over_min: %.3f\n",
                behindRatios.empty() ? 0.0 : behindRatios[behindRatios.size() / 2]);
}

}  // namespace tarsel::bench
