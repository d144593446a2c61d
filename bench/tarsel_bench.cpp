// Prints one figure per line, "name: value", for the project's speed and latency goals.
#include <cstdio>
#include <filesystem>

#include "cli_bench.h"
#include "exchange_bench.h"
#include "keyboard_bench.h"
#include "link/activity_log.h"
#include "listen_worker_bench.h"
#include "status_bench.h"
#include "swipe_dispatch_bench.h"

int main() {
    // Keep the benchmark's traffic log out of the way of real logs.
    const auto logDirectory = std::filesystem::temp_directory_path() / "tarsel-bench-logs";
    std::filesystem::create_directories(logDirectory);
    tarsel::LogOverrideExecutableDirectory(logDirectory.string());

    tarsel::bench::PrintExchangeFigures();
    std::fflush(stdout);
    tarsel::bench::PrintListenWorkerFigures();
    std::fflush(stdout);
    tarsel::bench::PrintSwipeDispatchFigures();
    std::fflush(stdout);
    tarsel::bench::PrintKeyboardFigures();
    std::fflush(stdout);
    tarsel::bench::PrintCliFigures();
    std::fflush(stdout);
    tarsel::bench::PrintStatusFigures();
    std::fflush(stdout);
    return 0;
}
