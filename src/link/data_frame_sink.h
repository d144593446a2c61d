#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// Unsolicited data frames that a command exchange meets where it waits for its reply.
namespace tarsel::link {

// Frame codes of what a reader sends unasked: a swipe and an iButton item. No command is
// answered with either code, so a frame carrying one is never a command's reply.
inline constexpr std::uint8_t kSwipeFrameCode = 0x41;    // "A"
inline constexpr std::uint8_t kIButtonFrameCode = 0x61;  // "a"

// A data frame's header: the length field, the code and the status byte.
inline constexpr std::size_t kDataFrameHeaderSize = 4;

// True for a frame whose code byte is one of the two data frame codes (it may still be too
// short to carry a status byte).
bool HasDataFrameCode(std::span<const std::uint8_t> frame);

// Takes one whole data frame (length field, code, status, payload). Runs on the thread that runs
// the exchange, inside it: it must not block and must not talk to the reader.
using DataFrameSink = std::function<void(std::span<const std::uint8_t> frame)>;

// Installs a sink for the command exchanges run on the calling thread while the scope lives;
// scopes nest, the innermost one wins. Without one, such frames are dropped and logged.
class DataFrameSinkScope {
  public:
    explicit DataFrameSinkScope(DataFrameSink sink);
    ~DataFrameSinkScope();
    DataFrameSinkScope(const DataFrameSinkScope&) = delete;
    DataFrameSinkScope& operator=(const DataFrameSinkScope&) = delete;

  private:
    friend const DataFrameSink* CurrentDataFrameSink();
    DataFrameSink sink_;
    DataFrameSinkScope* outer_;
};

// The sink of the innermost scope on the calling thread, or null.
const DataFrameSink* CurrentDataFrameSink();

// Writes the activity log's "RX skipped: " entry for a frame that is dropped unshown.
void LogSkippedFrame(std::span<const std::uint8_t> frame);

}  // namespace tarsel::link
