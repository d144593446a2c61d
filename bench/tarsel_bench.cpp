// Prints one figure per line, "name: value", for the project's speed and latency goals.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli_bench.h"
#include "exchange_bench.h"
#include "keyboard_bench.h"
#include "link/activity_log.h"
#include "listen_worker_bench.h"
#include "start_bench.h"
#include "status_bench.h"
#include "swipe_dispatch_bench.h"

int main(int argc, char** argv) {
    // The window the start figures compare the main window with, started by PrintStartFigures.
    if (argc == 2 && std::strcmp(argv[1], tarsel::bench::kBareWindowOption) == 0) {
        return tarsel::bench::RunBareWindow(argc, argv);
    }
    // Only the start figures: they are the ones that follow changes to the window.
    const bool startOnly = argc == 2 && std::strcmp(argv[1], "--start") == 0;
    const char* self = "/proc/self/exe";

    // Keep the benchmark's traffic log out of the way of real logs.
    const auto logDirectory = std::filesystem::temp_directory_path() / "tarsel-bench-logs";
    std::filesystem::create_directories(logDirectory);
    tarsel::LogOverrideExecutableDirectory(logDirectory.string());

    if (startOnly) {
        tarsel::bench::PrintStartFigures(std::filesystem::read_symlink(self).c_str());
        return 0;
    }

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
    tarsel::bench::PrintStartFigures(std::filesystem::read_symlink(self).c_str());
    std::fflush(stdout);
    return 0;
}
