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

#include "widget_application.h"
#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "link/hid_device.h"
#include "link/hid_host_registry.h"
#include "link/link_constants.h"
#include "pages/main_window_pages.h"
#include "sim/sim_hid_host.h"

namespace tarsel::bench {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kPath[] = "bench:swipe";
constexpr int kRounds = 11;
constexpr int kReportLength = 9;
// A swipe is sent at a random moment of the worker's wait for a frame (which begins after the
// pause before a read and lasts 1500 ms).
constexpr int kEarliestOffsetMs = 100;
constexpr int kLatestOffsetMs = 1400;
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
        for (int round = 0; round < kRounds && reads != nullptr; ++round) {
            RunEventsFor(kEarliestOffsetMs +
                         static_cast<int>(random() % (kLatestOffsetMs - kEarliestOffsetMs)));
            const QString expected = QString::number(ControlText(reads).toInt() + 1);
            const auto sent = Clock::now();
            reader->Swipe(kTrack1, kTrack2, {});
            const auto limit = sent + kShowLimit;
            QTimer wake;
            wake.start(10);
            while (ControlText(reads) != expected && Clock::now() < limit) {
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            }
            if (ControlText(reads) != expected) {
                std::printf("swipe_to_page_lost: round %d\n", round);
                continue;
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
            ratios.push_back(ms / leastMs);
        }
        window.StopListenWorker();
    }
    UseHidHost(previousHost);
    std::sort(ratios.begin(), ratios.end());
    std::printf("swipe_to_page_over_min: %.3f\n", ratios.empty() ? 0.0 : ratios[ratios.size() / 2]);
}

}  // namespace tarsel::bench
