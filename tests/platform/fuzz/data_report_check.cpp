/*
 * Plays a fuzzed device script to one of the three data report readers and compares the outcome
 * with a second, simpler parse of the same bytes. The selector byte picks the reader, FuzzPort
 * takes the rest of the input, and all three outputs start out marked so that a stray write shows.
 * After a failed read the marks must still be there. After a successful one, DeliveredFrame
 * rebuilds the frame from what the port delivered, and ExpectedSwipe or ExpectedIButton gives the
 * report that the reader's output must equal.
 */
#include <algorithm>
#include <chrono>
#include <memory>
#include <variant>
#include <vector>

#include "checks.h"
#include "fuzz_port.h"
#include "link/link_constants.h"
#include "protocol/command_codes.h"
#include "protocol/data_reports.h"
#include "protocol/frames.h"

namespace tarsel::fuzz {
namespace {

// The reader under test; Either stands for ReadDataReport, which works out the kind from the
// frame.
enum class Reader { Swipe, IButton, Either };

// Outputs as no reader leaves them, to tell whether a failed read wrote anything.
constexpr std::uint8_t kMark = 0xA5;

// Marks each field of every track as well, so that a reader which stops halfway through the tracks
// is noticed too.
SwipeReport MarkedSwipe() {
    SwipeReport swipe;
    swipe.decodeFlags = kMark;
    swipe.secondByte = kMark;
    // The mark is -165, while two payload bytes joined high byte first give 0 to 65535.
    swipe.thirdFourthBytes = -kMark;
    for (auto& track : swipe.tracks) {
        track.status = kMark;
        track.length = kMark;
        track.data.fill(kMark);
    }
    return swipe;
}

IButtonReport MarkedIButton() {
    IButtonReport item;
    item.count = kMark;
    item.data.fill(kMark);
    return item;
}

// Compares the whole data array of each track, not just its first length bytes, so stale bytes
// after a short track count as a difference.
bool SameSwipe(const SwipeReport& a, const SwipeReport& b) {
    if (a.decodeFlags != b.decodeFlags || a.secondByte != b.secondByte ||
        a.thirdFourthBytes != b.thirdFourthBytes) {
        return false;
    }
    for (std::size_t t = 0; t < kTrackCount; ++t) {
        if (a.tracks[t].status != b.tracks[t].status || a.tracks[t].length != b.tracks[t].length ||
            a.tracks[t].data != b.tracks[t].data) {
            return false;
        }
    }
    return true;
}

bool SameIButton(const IButtonReport& a, const IButtonReport& b) {
    return a.count == b.count && a.data == b.data;
}

// A swipe taken apart the plain way: the payload's bytes in order, 0 beyond its end; each track
// a status, a length and that many bytes, the track's data zero after them.
SwipeReport ExpectedSwipe(std::span<const std::uint8_t> payload) {
    // Reading 0 past the end lets a truncated payload go through the same steps as a whole one,
    // with no further bounds checks below.
    const auto at = [&](std::size_t i) -> std::uint8_t {
        return i < payload.size() ? payload[i] : 0;
    };
    SwipeReport swipe;
    swipe.decodeFlags = at(0);
    swipe.secondByte = at(1);
    swipe.thirdFourthBytes = at(2) * 256 + at(3);
    // The first track starts after the four leading bytes. With a track length of 3, its status is
    // at 4, its length at 5, its data at 6 to 8, and the next track starts at 4 + 2 + 3 = 9.
    std::size_t offset = 4;
    for (auto& track : swipe.tracks) {
        track.status = at(offset);
        track.length = at(offset + 1);
        // The length is kept as the frame states it, even if the payload ends sooner; the missing
        // bytes are then 0. As it is one byte, the loop stores up to 255 bytes in the track's
        // data.
        for (std::size_t i = 0; i < track.length; ++i) track.data[i] = at(offset + 2 + i);
        offset += 2 + track.length;
    }
    return swipe;
}

// An iButton item: as much of the payload as its data holds, and that count.
IButtonReport ExpectedIButton(std::span<const std::uint8_t> payload) {
    IButtonReport item;
    // The cut comes before the narrowing, so a long payload cannot wrap the count as long as the
    // item's data holds at most 255 bytes.
    item.count = static_cast<std::uint8_t>(std::min(payload.size(), item.data.size()));
    std::copy_n(payload.begin(), item.count, item.data.begin());
    return item;
}

// The frame the reader must have taken apart, worked out from the delivered reports; empty when
// they hold no whole frame.
std::vector<std::uint8_t> DeliveredFrame(const FuzzPort& port) {
    // A report needs its leading byte and both bytes of the length field, so a shorter one cannot
    // begin a frame. This also keeps the subtraction below from going under zero.
    if (port.InputReportLength() < 3) return {};
    const auto perReport = static_cast<std::size_t>(port.InputReportLength()) - 1;
    const auto joined = port.JoinedPayloads(perReport, link::kReassemblyBufferSize);
    // The size is tested first because AnnouncedLength reads two bytes.
    if (joined.size() < 2 || AnnouncedLength(joined) > joined.size()) return {};
    // Drops what follows the frame in its last report. With 9-byte reports, a length field of 10
    // means a 12-byte frame: two reports join to 16 bytes, of which 12 are kept.
    return {joined.begin(), joined.begin() + static_cast<std::ptrdiff_t>(AnnouncedLength(joined))};
}

}  // namespace

// Input: a selector byte (bit 1: read either kind; otherwise bit 0: an iButton item instead of
// a swipe), then the port's header and script.
Verdict CheckDataReports(Input input) {
    Verdict verdict;
    FuzzInput in(input);
    const std::uint8_t selector = in.TakeByte();
    // Bit 1 wins over bit 0, so 2 and 3 both mean Either. An empty input gives selector 0 and
    // tests the swipe reader.
    const Reader reader = (selector & 2)   ? Reader::Either
                          : (selector & 1) ? Reader::IButton
                                           : Reader::Swipe;
    // The port consumes what is left of the input, so the selector has to be taken before this.
    // The check keeps its own pointer to ask the port afterwards what it delivered.
    auto port = std::make_shared<FuzzPort>(in);
    const DeviceHandle handle(port);
    CancelToken cancel;
    if (port->RaiseCancel()) cancel.Cancel();
    // Without the flag the reader gets no token at all; with it, the token is already raised
    // before the first read.
    CancelToken* const token = port->RaiseCancel() ? &cancel : nullptr;
    std::vector<std::chrono::milliseconds> pauses;

    // All three outputs are marked though just one is passed to a reader; the other two must come
    // out unchanged.
    SwipeReport swipe = MarkedSwipe();
    IButtonReport item = MarkedIButton();
    DataReport either = MarkedIButton();
    Result result = RESULT_INVALID;
    switch (reader) {
        case Reader::Swipe:
            result = ReadSwipeReport(handle, &swipe, token, RecordingSleeper(pauses));
            break;
        case Reader::IButton:
            result = ReadIButtonReport(handle, &item, token, RecordingSleeper(pauses));
            break;
        case Reader::Either:
            result = ReadDataReport(handle, &either, token, RecordingSleeper(pauses));
            break;
    }
    const auto eitherUntouched = [&] {
        // The alternative is tested first, since std::get throws when the variant holds the other
        // kind.
        return std::holds_alternative<IButtonReport>(either) &&
               SameIButton(std::get<IButtonReport>(either), MarkedIButton());
    };
    verdict.Require(result == RESULT_OK || result == RESULT_FAILED, "OK or failed, never invalid");
    verdict.Require(reader == Reader::Swipe || SameSwipe(swipe, MarkedSwipe()),
                    "only the report asked for is written");
    verdict.Require(reader == Reader::IButton || SameIButton(item, MarkedIButton()),
                    "only the report asked for is written");
    verdict.Require(reader == Reader::Either || eitherUntouched(),
                    "only the report asked for is written");
    // Here the output that was asked for must still carry its marks too. There is no report to
    // compare, so the check ends.
    if (result != RESULT_OK) {
        verdict.Require(SameSwipe(swipe, MarkedSwipe()) && SameIButton(item, MarkedIButton()) &&
                            eitherUntouched(),
                        "a failed read leaves the report untouched");
        return verdict;
    }

    const auto frame = DeliveredFrame(*port);
    // Guards the header reads and the subspan below. A frame of exactly kReplyPayloadOffset bytes
    // passes and has an empty payload.
    verdict.Require(frame.size() >= kReplyPayloadOffset,
                    "a report comes only from a whole frame with a header");
    if (!verdict.Ok()) return verdict;
    const std::uint8_t code = frame[kReplyCodeOffset];
    const bool accepted = frame[kReplyStatusOffset] == REPLY_ACCEPTED;
    const auto payload = std::span(frame).subspan(kReplyPayloadOffset);
    switch (reader) {
        case Reader::Swipe:
            // Either condition is enough: an accepted frame may carry another code, and a swipe
            // frame may carry another status.
            verdict.Require(accepted || code == code::FRAME_SWIPE,
                            "only an accepted frame or a swipe frame is taken for a swipe");
            verdict.Require(SameSwipe(swipe, ExpectedSwipe(payload)),
                            "the swipe holds the frame's fields, zero beyond each track");
            break;
        case Reader::IButton:
            verdict.Require(accepted || code == code::FRAME_IBUTTON,
                            "only an accepted frame or an iButton frame is taken for an item");
            verdict.Require(SameIButton(item, ExpectedIButton(payload)),
                            "the item holds the payload, cut to its data, and says how much");
            break;
        case Reader::Either:
            // The status plays no part here: an accepted frame with a code of neither kind must
            // not have produced a report.
            if (code == code::FRAME_SWIPE) {
                verdict.Require(
                    std::holds_alternative<SwipeReport>(either) &&
                        SameSwipe(std::get<SwipeReport>(either), ExpectedSwipe(payload)),
                    "a swipe frame gives the swipe it holds");
            } else {
                verdict.Require(code == code::FRAME_IBUTTON,
                                "either kind is told by its frame code alone");
                verdict.Require(
                    std::holds_alternative<IButtonReport>(either) &&
                        SameIButton(std::get<IButtonReport>(either), ExpectedIButton(payload)),
                    "an iButton frame gives the item it holds");
            }
            break;
    }
    return verdict;
}

}  // namespace tarsel::fuzz
