#include "link/data_frame_sink.h"

#include <chrono>
#include <utility>

#include "link/activity_log.h"
#include "link/trace_line.h"

namespace tarsel::link {
namespace {

// Frames of the reply layout carry their code after the two length bytes.
constexpr std::size_t kFrameCodeOffset = 2;

thread_local DataFrameSinkScope* innermost = nullptr;

}  // namespace

bool HasDataFrameCode(std::span<const std::uint8_t> frame) {
    if (frame.size() <= kFrameCodeOffset) return false;
    const std::uint8_t code = frame[kFrameCodeOffset];
    return code == kSwipeFrameCode || code == kIButtonFrameCode;
}

DataFrameSinkScope::DataFrameSinkScope(DataFrameSink sink)
    : sink_(std::move(sink)), outer_(innermost) {
    innermost = this;
}

DataFrameSinkScope::~DataFrameSinkScope() {
    // Scopes normally end innermost first; one that ends out of turn is unlinked where it sits,
    // so no scope is ever left pointing at one that is gone.
    for (DataFrameSinkScope** link = &innermost; *link != nullptr; link = &(*link)->outer_) {
        if (*link == this) {
            *link = outer_;
            return;
        }
    }
}

const DataFrameSink* CurrentDataFrameSink() {
    return innermost != nullptr && innermost->sink_ ? &innermost->sink_ : nullptr;
}

void LogSkippedFrame(std::span<const std::uint8_t> frame) {
    LogSetFile(DayLogFileName(std::chrono::system_clock::now()).c_str());
    LogWrite("%s", TraceLine("RX skipped: ", frame).c_str());
}

}  // namespace tarsel::link
