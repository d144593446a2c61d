#include "cli_bench.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "link/link_constants.h"

extern char** environ;

namespace tarsel::bench {
namespace {

constexpr int kRuns = 5;
// Data bytes per 9-byte report (the virtual reader's length).
constexpr std::size_t kPayload = 8;

struct Exchange {
    std::size_t requestBytes;
    std::size_t replyBytes;
};

// The frames of one apply --force, whole (length field included): the reader's MSR and iButton
// settings read, both blocks sent with the apply-all commands, both read back.
constexpr Exchange kForcedApplyExchanges[] = {
    {3, 26}, {3, 58},  // what the reader holds (its device ID stays its own)
    {25, 4}, {57, 4},  // MSR apply-all, iButton apply-all
    {3, 26}, {3, 58},  // the read-back
};
// An apply that finds the reader holding the profile already: the first two only.
constexpr Exchange kSkippingApplyExchanges[] = {
    {3, 26},
    {3, 58},
};

std::size_t Reports(std::size_t bytes) {
    return std::max<std::size_t>(1, (bytes + kPayload - 1) / kPayload);
}

// The pause after every output report and before every input report of each reply: the least
// time the exchanges can take.
std::chrono::duration<double, std::milli> Minimum(std::span<const Exchange> exchanges) {
    std::chrono::duration<double, std::milli> total{0};
    for (const Exchange& exchange : exchanges) {
        total += link::kPauseAfterWrite * static_cast<int>(Reports(exchange.requestBytes)) +
                 link::kPauseBeforeRead * static_cast<int>(Reports(exchange.replyBytes));
    }
    return total;
}

// Runs tarselctl with args, its output to /dev/null; the exit status, or -1.
int RunTarselctl(std::vector<std::string> args, const std::string& logDirectory) {
    args.insert(args.begin(), TARSELCTL);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The run's log goes to the benchmark's own directory, never beside a real log.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("XDG_STATE_HOME=", 0) != 0) environment.push_back(text);
    }
    environment.push_back("XDG_STATE_HOME=" + logDirectory);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, TARSELCTL, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

void PrintCliFigures() {
    const auto directory = std::filesystem::temp_directory_path() / "tarsel-bench-cli";
    std::filesystem::create_directories(directory);
    const std::string profile = (directory / "profile.json").string();
    if (RunTarselctl({"--simulate", "read", "-o", profile}, directory.string()) != 0) {
        std::fprintf(stderr, "tarselctl --simulate read failed\n");
        return;
    }
    // A run cannot be faster than its exchanges' pauses: a figure below 1 means the benchmark
    // timed something other than what it names.
    const auto figure = [&](const char* name, std::vector<std::string> args,
                            std::span<const Exchange> exchanges) {
        std::vector<double> ratios;
        for (int run = 0; run < kRuns; ++run) {
            const auto start = std::chrono::steady_clock::now();
            if (RunTarselctl(args, directory.string()) != 0) {
                std::fprintf(stderr, "%s: tarselctl failed\n", name);
                return;
            }
            const std::chrono::duration<double, std::milli> elapsed =
                std::chrono::steady_clock::now() - start;
            ratios.push_back(elapsed / Minimum(exchanges));
        }
        std::nth_element(ratios.begin(), ratios.begin() + kRuns / 2, ratios.end());
        const double median = ratios[kRuns / 2];
        std::printf("%s: %.4f\n", name, median);
        if (median < 1.0) std::fprintf(stderr, "%s: below 1, a fault of the benchmark\n", name);
    };
    figure("cli_apply_over_min", {"--simulate", "apply", "--force", profile},
           kForcedApplyExchanges);
    figure("cli_apply_skip_over_min", {"--simulate", "apply", profile}, kSkippingApplyExchanges);
}

}  // namespace tarsel::bench
