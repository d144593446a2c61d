#include "status_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/tarselctl.h"
#include "profile/profile.h"
#include "sim/sim_hid_host.h"

namespace tarsel::bench {
namespace {

constexpr int kRuns = 5;
constexpr int kManyReaders = 8;

// The median wall time of one status run over `readers` virtual readers, each on a USB port of
// its own, all holding the profile. nullopt when a run fails.
std::optional<std::chrono::duration<double, std::milli>> MedianStatusTime(
    int readers, const std::string& profile) {
    auto host = std::make_shared<sim::SimHidHost>();
    for (int i = 0; i < readers; ++i) {
        const std::string path = "virtual:reader-" + std::to_string(i + 1);
        host->AddInterface(path, 0x5131, 0x2007);
        host->SetLocation(path, HidLocation{"usb:1-" + std::to_string(i + 1), ""});
    }
    std::vector<std::chrono::duration<double, std::milli>> times;
    for (int run = 0; run < kRuns; ++run) {
        std::ostringstream out;
        std::ostringstream err;
        cli::Environment environment;
        environment.out = &out;
        environment.err = &err;
        environment.makeHost = [host](const cli::SimulateOptions*) -> std::shared_ptr<HidHost> {
            return host;
        };
        const char* argv[] = {"tarselctl", "status", profile.c_str()};
        const auto start = std::chrono::steady_clock::now();
        const int status = cli::RunTarselctl(3, argv, environment);
        times.push_back(std::chrono::steady_clock::now() - start);
        if (status != cli::kExitOk) {
            std::fprintf(stderr, "tarselctl status over %d readers failed: %s%s", readers,
                         out.str().c_str(), err.str().c_str());
            return std::nullopt;
        }
    }
    std::nth_element(times.begin(), times.begin() + kRuns / 2, times.end());
    return times[kRuns / 2];
}

}  // namespace

void PrintStatusFigures() {
    const auto directory = std::filesystem::temp_directory_path() / "tarsel-bench-status";
    std::filesystem::create_directories(directory);
    const std::string profile = (directory / "factory.json").string();
    // The factory settings: what a new virtual reader holds.
    const Profile factory{MsrParamBlock::FromBytes(sim::MsrSettings::Factory().ToBlock()),
                          IButtonParamBlock::FromBytes(sim::IButtonSettings::Factory().ToBlock())};
    ProfileError error;
    if (!WriteProfileFile(profile, factory, &error)) {
        std::fprintf(stderr, "%s: %s\n", profile.c_str(), error.Text().c_str());
        return;
    }
    const auto one = MedianStatusTime(1, profile);
    const auto many = MedianStatusTime(kManyReaders, profile);
    if (!one || !many) return;
    // Waits that overlap fully would give about 1, and eight readers asked one after another about
    // 8.
    std::printf("status_readers_over_one: %.4f\n", *many / *one);
}

}  // namespace tarsel::bench
