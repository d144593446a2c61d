/*
 * Measures a listening worker that has nothing to receive: first how long Stop takes to return,
 * then how much processor time the worker uses while it waits. Both parts share one worker and one
 * open handle on a virtual reader that sends nothing. The HID host that was current before is put
 * back at the end, so later benchmarks find it unchanged.
 */
#include "listen_worker_bench.h"

#include <sys/resource.h>
#include <sys/time.h>

#include <QObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "app/listen_worker.h"
#include "link/hid_device.h"
#include "link/hid_host_registry.h"
#include "sim/sim_hid_host.h"

namespace tarsel::bench {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kPath[] = "bench:listen";
// The stops land at these offsets after the start, so that they hit the pause before a read,
// the wait for a frame and the next pass alike.
constexpr int kStopRounds = 17;
// Round 0 stops the worker at once and round 16 after 1600 ms.
constexpr milliseconds kStopOffsetStep{100};
constexpr milliseconds kIdleCpuSpan{10000};

double Milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// User plus system time of the whole process, all threads together, so the worker's share is
// included without asking its thread.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

void PrintListenWorkerFigures() {
    const std::shared_ptr<HidHost> previousHost = CurrentHidHostShared();
    auto host = std::make_shared<sim::SimHidHost>();
    host->AddInterface(kPath, 0x5131, 0x2007);
    UseHidHost(host);
    {
        // The inner block ends the worker and the handle before the earlier host is restored.
        const DeviceHandle handle = HidOpenPath(kPath);
        // Idle: nothing is ever delivered, so the receiver needs no event loop.
        QObject receiver;
        ListenWorker worker(&receiver, [](const ListenItem&) {});

        std::vector<double> stops;
        // Every round starts the same worker again, which relies on Stop having ended the previous
        // round. Only Stop is timed, not the sleep before it.
        for (int round = 0; round < kStopRounds; ++round) {
            worker.Start(handle);
            std::this_thread::sleep_for(kStopOffsetStep * round);
            const auto start = Clock::now();
            worker.Stop();
            stops.push_back(Milliseconds(Clock::now() - start));
        }
        std::sort(stops.begin(), stops.end());
        std::printf("stop_idle_worker_ms: %.2f\n", stops[stops.size() / 2]);

        worker.Start(handle);
        const double cpuBefore = CpuSeconds();
        const auto wallBefore = Clock::now();
        // This thread sleeps through the span, so it adds next to nothing to the process time that
        // is charged to the worker.
        std::this_thread::sleep_for(kIdleCpuSpan);
        const double cpu = CpuSeconds() - cpuBefore;
        // The span is measured because a sleep may overrun. For example, 0.05 s of processor time
        // over 10 s gives 0.5 percent.
        const double wall = Milliseconds(Clock::now() - wallBefore) / 1000.0;
        worker.Stop();
        std::printf("listen_idle_cpu_percent: %.3f\n", 100.0 * cpu / wall);
    }
    UseHidHost(previousHost);
}

}  // namespace tarsel::bench
