/*
 * Runs HidRawReceive on a scripted port with a caller's buffer of fuzzed size and checks the
 * bytes, the length and the full flag it gives back. The buffer and length are marked beforehand,
 * which tells a call refused before reading from one that failed partway. After a success, the
 * check works out how many whole reports the buffer has room for, rebuilds their payloads from the
 * port, and compares both the contents and the number of reads with that.
 */
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "checks.h"
#include "fuzz_port.h"
#include "link/link_constants.h"
#include "link/raw_report_io.h"

namespace tarsel::fuzz {
namespace {

// The caller's buffer size comes from input, up to twice the reassembly buffer.
constexpr std::size_t kBufferSizeMask = 0x0FFF;
constexpr std::uint8_t kMark = 0xA5;
// Negative, so it cannot be mistaken for a received length, not even 0.
constexpr int kLengthMark = -7;

}  // namespace

// Input: the caller's buffer size (two bytes, big-endian, low 12 bits), then the port's header
// and script.
Verdict CheckRawReceive(Input input) {
    Verdict verdict;
    FuzzInput in(input);
    // The size is 0 to 4095, and the word has to be taken before the port consumes the rest of the
    // input.
    std::vector<std::uint8_t> buffer(in.TakeWord() & kBufferSizeMask, kMark);
    auto port = std::make_shared<FuzzPort>(in);
    std::vector<std::chrono::milliseconds> pauses;
    int length = kLengthMark;
    bool full = false;
    const Result result =
        HidRawReceive(DeviceHandle(port), buffer, length, RecordingSleeper(pauses), &full);

    // Both marks must survive: a length set to 0 with no byte written already counts as touched.
    const bool untouched = length == kLengthMark && std::all_of(buffer.begin(), buffer.end(),
                                                                [](auto b) { return b == kMark; });
    if (buffer.empty()) {
        verdict.Require(result == RESULT_INVALID && untouched, "an empty buffer is refused");
        return verdict;
    }
    if (result != RESULT_OK) {
        verdict.Require(result == RESULT_FAILED, "OK or failed, never invalid");
        // If anything was changed, reading had begun, and then just a failed read explains the
        // failure.
        verdict.Require(untouched || port->LastStatus() == IoStatus::Failed,
                        "a receive refused before reading leaves buffer and length untouched");
        if (!untouched) {
            // The range is tested first, since the length is used to step into the buffer right
            // after. Bytes from earlier reports may stay, but the tail must still be marked.
            verdict.Require(length >= 0 && static_cast<std::size_t>(length) <= buffer.size() &&
                                std::all_of(buffer.begin() + length, buffer.end(),
                                            [](auto b) { return b == kMark; }),
                            "a receive ended by a failure keeps what came, and nothing more");
        }
        return verdict;
    }
    verdict.Require(port->LastStatus() != IoStatus::Failed,
                    "a device that fails during the receive fails it");

    // Also makes the payload size at least 2, so the divisions below are not by zero.
    verdict.Require(port->InputReportLength() >= 3 &&
                        port->InputReportLength() <= static_cast<int>(link::kInputReportBufferSize),
                    "received only with reports that fit the report buffer");
    if (!verdict.Ok()) return verdict;
    const auto perReport = static_cast<std::size_t>(port->InputReportLength()) - 1;
    // Only whole reports: the room is what the caller's buffer (at most the reassembly
    // buffer) holds of them.
    const std::size_t limitRoom =
        std::min(buffer.size(), link::kReassemblyBufferSize) / perReport * perReport;
    // A buffer with room for one report beyond the limit looks at whether more was waiting.
    const bool looksAhead = buffer.size() >= limitRoom + perReport;
    const std::size_t room = limitRoom + (looksAhead ? perReport : 0);
    const auto joined = port->JoinedPayloads(perReport, room);
    verdict.Require(length >= 0 && static_cast<std::size_t>(length) <= room,
                    "nothing joined past the caller's room");
    if (!verdict.Ok()) return verdict;
    const auto received = static_cast<std::size_t>(length);
    verdict.Require(received % perReport == 0, "whole reports only");
    // Sizes are compared first, so std::equal stays within the received part of the buffer.
    verdict.Require(
        received == joined.size() && std::equal(joined.begin(), joined.end(), buffer.begin()),
        "the buffer holds every report's whole payload, in order");
    verdict.Require(
        std::all_of(buffer.begin() + length, buffer.end(), [](auto b) { return b == kMark; }),
        "nothing written past the received length");
    const std::size_t reads = static_cast<std::size_t>(port->ReadCalls());
    const std::size_t delivered = port->Deliveries();
    // With a look ahead, filling the room up to the limit is not enough: if silence follows there,
    // full must be false.
    verdict.Require(full == (received == room),
                    looksAhead ? "stopped full exactly when a report came beyond the limit"
                               : "full exactly when no further report fits");
    // Two reports followed by silence make three reads and two deliveries. A full receive makes no
    // such extra read, so both counts are equal.
    verdict.Require(full ? reads == delivered : reads == delivered + 1,
                    "the receive ends at the first silence, or before a report that would not fit");
    verdict.Require(pauses.size() <= reads &&
                        std::all_of(pauses.begin(), pauses.end(),
                                    [](auto pause) { return pause == link::kPauseBeforeRead; }),
                    "a pause before each read, no other");
    return verdict;
}

}  // namespace tarsel::fuzz
