// Feeds arbitrary bytes to the report descriptor parser. The sanitizers catch any read outside
// the input; the checks below catch a result that escapes the parser's own limits.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/linux/report_descriptor.h"

namespace {

constexpr int kLongestReport = static_cast<int>(tarsel::linux_hid::kMaxReportBytes) + 1;

bool WithinLimits(int length) {
    return length >= 0 && length <= kLongestReport;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed =
        tarsel::linux_hid::ParseReportDescriptor(std::span<const std::uint8_t>(data, size));
    if (parsed.ok()) {
        const auto& layout = parsed.layout;
        if (!WithinLimits(layout.inputReportLength) || !WithinLimits(layout.outputReportLength) ||
            !WithinLimits(layout.featureReportLength)) {
            __builtin_trap();
        }
    }
    return 0;
}
