#include "checks.h"
#include "platform/linux/report_descriptor.h"

namespace tarsel::fuzz {
namespace {

constexpr int kLongestReport = static_cast<int>(linux_hid::kMaxReportBytes) + 1;

bool WithinLimits(int length) {
    return length >= 0 && length <= kLongestReport;
}

}  // namespace

// The sanitizers catch any read outside the descriptor; the checks catch a layout that escapes
// the parser's own limits.
Verdict CheckReportDescriptor(Input input) {
    Verdict verdict;
    const auto parsed = linux_hid::ParseReportDescriptor(input);
    if (!parsed.ok()) return verdict;
    const auto& layout = parsed.layout;
    verdict.Require(WithinLimits(layout.inputReportLength), "input report length within limits");
    verdict.Require(WithinLimits(layout.outputReportLength), "output report length within limits");
    verdict.Require(WithinLimits(layout.featureReportLength),
                    "feature report length within limits");
    return verdict;
}

}  // namespace tarsel::fuzz
