/*
 * Runs link::ReadFrame on a scripted port and checks its result against the reports the port
 * delivered. The capacity comes off the input first, then the port takes the rest, and
 * CheckCapabilities must accept the port before anything is read. From the joined payloads the
 * check works out the announced length and how many reports such a frame spans. Each outcome then
 * has its own rules for the bytes returned, the reports consumed and the last read status.
 */
#include <algorithm>
#include <chrono>

#include "checks.h"
#include "fuzz_port.h"
#include "link/link_constants.h"
#include "link/report_io.h"

namespace tarsel::fuzz {

// Input: the caller's capacity (two bytes, big-endian), then the port's header and script.
// The input report length goes through CheckCapabilities first, as at every caller.
Verdict CheckFrameJoin(Input input) {
    Verdict verdict;
    FuzzInput in(input);
    const std::size_t capacity = in.TakeWord();
    FuzzPort port(in);
    HidCaps caps;
    // Refused capabilities end the check with nothing to complain about, since no frame is read
    // then.
    if (link::CheckCapabilities(port, caps) != RESULT_OK) return verdict;
    // At least 3 also means at least two payload bytes per report, so the first report shows the
    // announced length and the division below is not by zero.
    verdict.Require(caps.inputReportLength >= 3, "accepted reports carry the whole length field");
    verdict.Require(caps.inputReportLength <= static_cast<int>(link::kInputReportBufferSize),
                    "accepted reports fit the report buffer");
    if (!verdict.Ok()) return verdict;

    CancelToken cancel;
    if (port.RaiseCancel()) cancel.Cancel();
    std::vector<std::chrono::milliseconds> pauses;
    const link::FrameRead read =
        link::ReadFrame(port, caps.inputReportLength, link::kUnsolicitedReportTimeout, capacity,
                        port.RaiseCancel() ? &cancel : nullptr, RecordingSleeper(pauses));

    const std::size_t perReport = static_cast<std::size_t>(caps.inputReportLength) - 1;
    // The capacity can be anything from 0 to 65535; the reassembly buffer caps it.
    const std::size_t room = std::min(capacity, link::kReassemblyBufferSize);
    const std::size_t delivered = port.Deliveries();
    const auto joined = port.JoinedPayloads(perReport, link::kReassemblyBufferSize);
    const std::size_t announced = joined.size() >= 2 ? AnnouncedLength(joined) : 0;
    // Rounds up to whole reports: with 8 payload bytes per report, 20 announced bytes give (20 +
    // 7) / 8 = 3. The minimum of 1 covers an announced length of 0 when nothing was joined.
    const std::size_t frameReports =
        std::max<std::size_t>(1, (announced + perReport - 1) / perReport);

    verdict.Require(pauses.size() <= static_cast<std::size_t>(port.ReadCalls()),
                    "at most one pause per read");
    verdict.Require(std::all_of(pauses.begin(), pauses.end(),
                                [](auto pause) { return pause == link::kPauseBeforeRead; }),
                    "every pause is the pause before a read");

    switch (read.outcome) {
        case link::FrameOutcome::Complete:
            verdict.Require(delivered > 0, "a complete frame began");
            verdict.Require(read.announcedLength == announced, "the announced length is reported");
            verdict.Require(read.frame.size() == announced,
                            "a complete frame is as long as its length field says");
            verdict.Require(read.frame.size() <= room, "nothing joined past the caller's room");
            // The size comparison has to come first, because std::equal reads as many bytes from
            // joined as the frame has.
            verdict.Require(joined.size() >= read.frame.size() &&
                                std::equal(read.frame.begin(), read.frame.end(), joined.begin()),
                            "the frame is the reports' payloads in order");
            // One report more would have taken the start of the next frame, one fewer would have
            // left this one unfinished.
            verdict.Require(delivered == frameReports,
                            "reading stops with the frame's last report");
            break;
        case link::FrameOutcome::TooLong:
            verdict.Require(delivered > 0, "a refused frame began");
            verdict.Require(read.announcedLength == announced, "the announced length is reported");
            verdict.Require(announced > room, "only a frame longer than the room is refused");
            // The rest of the frame is read but not returned, so with 9-byte reports just 8 bytes
            // remain however much was announced.
            verdict.Require(read.frame.size() == std::min(perReport, joined.size()) &&
                                std::equal(read.frame.begin(), read.frame.end(), joined.begin()),
                            "a refused frame keeps just its first report's payload");
            verdict.Require(delivered <= frameReports,
                            "no report after the refused frame is dropped with it");
            // Together with the limit above: if 5 reports are due, 5 deliveries are right, and
            // fewer are accepted just when the last read timed out or failed.
            verdict.Require(delivered == frameReports || port.LastStatus() != IoStatus::Ok,
                            "the rest of a refused frame is dropped until it ends or the reader "
                            "falls silent");
            break;
        case link::FrameOutcome::TimedOut:
            verdict.Require(read.frame.empty(), "no frame after a time-out");
            // A time-out may also come in the middle of a frame, so the number of deliveries is
            // not checked here.
            verdict.Require(port.LastStatus() == IoStatus::TimedOut,
                            "a time-out only when a read timed out");
            break;
        case link::FrameOutcome::Failed:
            verdict.Require(read.frame.empty(), "no frame after a failure");
            verdict.Require(port.LastStatus() == IoStatus::Failed,
                            "a failure only when a read failed");
            break;
        case link::FrameOutcome::Cancelled:
            verdict.Require(read.frame.empty(), "no frame after a cancel");
            verdict.Require(port.RaiseCancel(), "cancelled only with a raised token");
            // The token is raised before ReadFrame starts, so a cancel has to be noticed before
            // the first report is taken.
            verdict.Require(delivered == 0, "a frame once begun is not cancelled");
            break;
    }
    return verdict;
}

}  // namespace tarsel::fuzz
