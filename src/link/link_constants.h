#pragma once

#include <chrono>
#include <cstddef>

// Every time, size and limit of the report exchange lives here, once.
namespace tarsel::link {

using std::chrono::milliseconds;

// The two output report lengths (report-ID byte included) the reader uses. Any other length
// sends no report at all.
inline constexpr int kShortReportLength = 9;
inline constexpr int kLongReportLength = 65;

// Pause after each written report, so the reader can take it in.
inline constexpr milliseconds kPauseAfterWrite{100};
// Pause before the first read of a reply and between two reads.
inline constexpr milliseconds kPauseBeforeRead{50};

// Each input report is read into a buffer of this size.
inline constexpr std::size_t kInputReportBufferSize = 128;
// The shortest input report that carries a frame's whole length field: report ID and two bytes.
inline constexpr int kMinInputReportLength = 3;
// The payloads of the input reports of one frame are joined in a buffer of this size.
inline constexpr std::size_t kReassemblyBufferSize = 2024;

// The length field of a frame counts what follows it; a frame is that value plus the field.
inline constexpr std::size_t kLengthFieldSize = 2;

// Per-report wait for unsolicited swipe and iButton frames.
inline constexpr milliseconds kUnsolicitedReportTimeout{1500};

// The raw console exchange: each output report is awaited this long, and the receive ends once
// the reader has sent nothing for this long.
inline constexpr milliseconds kRawWriteTimeout{3000};
inline constexpr milliseconds kRawSilenceTimeout{1000};

}  // namespace tarsel::link
