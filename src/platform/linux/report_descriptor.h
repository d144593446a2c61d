#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarsel::linux_hid {

// The report lengths a HID report descriptor declares, counted the way the exchange counts them:
// the largest report of each kind in bytes plus one for the report-ID byte, or 0 when the
// descriptor declares no report of that kind.
struct ReportLayout {
    int inputReportLength = 0;
    int outputReportLength = 0;
    int featureReportLength = 0;
    // The descriptor numbers its reports (a Report ID item occurs). Such a device puts its own
    // ID in byte 0 of every report, so reports with ID 0 do not fit it.
    bool usesReportIds = false;
    // A top-level application collection is a keyboard, a keypad or a mouse (Generic Desktop
    // usages 6, 7 and 2): an interface that carries the user's typing or pointing.
    bool keyboardOrMouse = false;
};

enum class DescriptorError {
    None,
    Empty,
    Truncated,            // an item announces more data bytes than remain
    BadReportId,          // Report ID 0 or above 255
    ReportSizeTooLarge,   // Report Size above kMaxReportSizeBits
    ReportCountTooLarge,  // Report Count above kMaxReportCount
    ReportTooLong,        // one report grows beyond kMaxReportBytes
    StackOverflow,        // Push nested deeper than kMaxPushDepth, or collections deeper than
                          // kMaxCollectionDepth
    StackUnderflow,       // Pop without Push, End Collection without Collection
    UnbalancedCollection,
};

struct DescriptorParse {
    DescriptorError error = DescriptorError::None;
    ReportLayout layout;  // meaningful only when error is None

    bool ok() const { return error == DescriptorError::None; }
};

// Limits. The field limits are the kernel's own (a descriptor beyond them never gets a hidraw
// node); the nesting limits are looser than the kernel's and only keep a hostile descriptor from
// costing more than a bounded amount of memory.
inline constexpr std::uint32_t kMaxReportSizeBits = 256;
inline constexpr std::uint32_t kMaxReportCount = 12288;
inline constexpr std::uint64_t kMaxReportBytes = 16384;
inline constexpr int kMaxPushDepth = 16;
inline constexpr int kMaxCollectionDepth = 64;

// Walks the items of a report descriptor, sums the report sizes per report ID and kind, and notes
// what its top-level application collections are. Never reads outside descriptor, whatever it
// holds. Long items are skipped; reserved and unknown items are ignored.
DescriptorParse ParseReportDescriptor(std::span<const std::uint8_t> descriptor);

}  // namespace tarsel::linux_hid
