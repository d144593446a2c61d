#include "sim/demo_activity.h"

#include <array>
#include <string>

namespace tarsel::sim {
namespace {

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The Virtual reader window's example card and iButton.
constexpr const char* kTrack1 = "B4000001234567899^CARDHOLDER/TEST^2512101";
constexpr const char* kTrack2 = "4000001234567899=2512101";
constexpr const char* kTrack3 = "0123456789";
constexpr std::array<std::uint8_t, 8> kRomId = {0x01, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x00, 0x5A};

}  // namespace

DemoActivity::DemoActivity(std::shared_ptr<VirtualReader> reader, std::chrono::milliseconds period)
    : reader_(std::move(reader)), period_(period), thread_(&DemoActivity::Run, this) {}

DemoActivity::~DemoActivity() {
    stop_.Cancel();
    thread_.join();
}

void DemoActivity::Run() {
    // The first swipe comes one period after the start, which leaves the program time for the
    // commands it sends first.
    while (!stop_.WaitFor(period_)) {
        reader_->Swipe(Text(kTrack1), Text(kTrack2), Text(kTrack3));
        reader_->TouchIButton(kRomId);
    }
}

}  // namespace tarsel::sim
