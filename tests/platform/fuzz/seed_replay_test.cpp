// Replays every seed of every fuzz target once through the target's own check, so the checks,
// the fuzz port and the seeds build and hold in the normal build, without any fuzzing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "checks.h"

namespace tarsel::fuzz {
namespace {

namespace fs = std::filesystem;
using Check = Verdict (*)(Input);

// One corpus directory per fuzz target, named as the target.
const std::map<std::string, Check>& Targets() {
    static const std::map<std::string, Check> targets = {
        {"report_descriptor_fuzz", CheckReportDescriptor},
        {"frame_join_fuzz", CheckFrameJoin},
        {"data_report_fuzz", CheckDataReports},
        {"raw_receive_fuzz", CheckRawReceive},
        {"settings_block_fuzz", CheckSettingsBlocks},
        {"hex_input_fuzz", CheckHexInput},
        {"profile_fuzz", CheckProfile},
    };
    return targets;
}

const fs::path kCorpus = TARSEL_FUZZ_CORPUS_DIR;

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzSeedReplay, EveryTargetHasSeedsAndEveryCorpusATarget) {
    for (const auto& [name, check] : Targets()) {
        EXPECT_TRUE(fs::is_directory(kCorpus / name)) << name << " has no seed corpus";
    }
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        EXPECT_TRUE(Targets().contains(entry.path().filename().string()))
            << entry.path() << " belongs to no target";
    }
}

TEST(FuzzSeedReplay, EverySeedPassesItsCheck) {
    for (const auto& [name, check] : Targets()) {
        int seeds = 0;
        for (const auto& entry : fs::directory_iterator(kCorpus / name)) {
            const auto bytes = ReadFile(entry.path());
            const Verdict verdict = check(bytes);
            EXPECT_TRUE(verdict.Ok()) << entry.path() << ": " << verdict.Failure();
            ++seeds;
        }
        EXPECT_GT(seeds, 0) << name;
    }
}

}  // namespace
}  // namespace tarsel::fuzz
