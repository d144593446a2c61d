/*
 * Times a version query against a simulated reader and prints how many times longer it takes than
 * the link's mandatory pauses alone. For each of two report lengths, a fresh simulated host with
 * one reader is installed, the device is opened once, and the same query is repeated on that
 * handle. Each elapsed time is divided by a minimum worked out from the request and reply sizes,
 * and the median ratio is printed.
 */
#include "exchange_bench.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "link/hid_device.h"
#include "link/hid_host_registry.h"
#include "link/link_constants.h"
#include "protocol/identification.h"
#include "sim/sim_hid_host.h"

namespace tarsel::bench {
namespace {

constexpr int kRuns = 9;

std::size_t ReportsFor(std::size_t bytes, int reportLength) {
    // One byte of each report carries no data, so a 9-byte report holds 8; reportLength must be at
    // least 2, or the division below has a zero divisor.
    const std::size_t perReport = static_cast<std::size_t>(reportLength) - 1;
    return std::max<std::size_t>(1, (bytes + perReport - 1) / perReport);
}

// The least time the exchange can take: the pause after every output report, the pause before
// the first read and the pause before every further reply report.
std::chrono::duration<double, std::milli> MinimumExchange(std::size_t requestBytes,
                                                          std::size_t replyBytes,
                                                          int reportLength) {
    const auto writes = ReportsFor(requestBytes, reportLength);
    const auto reads = ReportsFor(replyBytes, reportLength);
    return link::kPauseAfterWrite * static_cast<int>(writes) +
           link::kPauseBeforeRead * static_cast<int>(reads);
}

double MedianExchangeRatio(int reportLength) {
    auto host = std::make_shared<sim::SimHidHost>();
    auto reader = host->AddInterface("bench:0", 0x5131, 0x2007);
    reader->SetReportLength(reportLength);
    const std::string version = "TSR-3 MSR+iButton V1.06";
    reader->SetVersionText(version);
    UseHidHost(host);
    DeviceHandle handle = HidOpenPath("bench:0");

    std::vector<double> ratios;
    // A 3-byte request and a reply of the 23-character text plus 4 bytes, 27 in all: with 9-byte
    // reports that is 1 write and 4 reads, with 65-byte reports 1 and 1.
    const auto minimum = MinimumExchange(3, version.size() + 4, reportLength);
    for (int run = 0; run < kRuns; ++run) {
        std::array<std::uint8_t, 200> text{};
        const auto start = std::chrono::steady_clock::now();
        if (CMD_GET_VERSION(handle, text) != RESULT_OK) {
            std::fprintf(stderr, "CMD_GET_VERSION failed with %d-byte reports\n", reportLength);
            return -1;
        }
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        ratios.push_back(elapsed / minimum);
    }
    handle.Close();
    UseHidHost(nullptr);
    // kRuns is odd, so index 4 of the 9 ratios is the exact middle; a partial sort is enough to
    // place it.
    std::nth_element(ratios.begin(), ratios.begin() + kRuns / 2, ratios.end());
    return ratios[kRuns / 2];
}

}  // namespace

void PrintExchangeFigures() {
    std::printf("exchange_9_over_min: %.4f\n", MedianExchangeRatio(link::kShortReportLength));
    std::printf("exchange_65_over_min: %.4f\n", MedianExchangeRatio(link::kLongReportLength));
}

}  // namespace tarsel::bench
