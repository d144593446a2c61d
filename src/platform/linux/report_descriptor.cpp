#include "platform/linux/report_descriptor.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tarsel::linux_hid {
namespace {

// Item prefix layout: bits 0-1 data size code, bits 2-3 type, bits 4-7 tag.
enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2, kReserved = 3 };

constexpr std::uint8_t kLongItemPrefix = 0xFE;

// Main item tags.
constexpr std::uint8_t kTagInput = 0x8;
constexpr std::uint8_t kTagOutput = 0x9;
constexpr std::uint8_t kTagCollection = 0xA;
constexpr std::uint8_t kTagFeature = 0xB;
constexpr std::uint8_t kTagEndCollection = 0xC;

// Global item tags.
constexpr std::uint8_t kTagUsagePage = 0x0;
constexpr std::uint8_t kTagReportSize = 0x7;
constexpr std::uint8_t kTagReportId = 0x8;
constexpr std::uint8_t kTagReportCount = 0x9;
constexpr std::uint8_t kTagPush = 0xA;
constexpr std::uint8_t kTagPop = 0xB;

// Local item tags.
constexpr std::uint8_t kTagUsage = 0x0;

// Collection kinds (the Collection item's data).
constexpr std::uint32_t kApplicationCollection = 0x01;

// Usages, as usage page << 16 | usage ID: what the system keeps for its own input.
constexpr std::uint32_t kUsageMouse = 0x0001'0002;
constexpr std::uint32_t kUsageKeyboard = 0x0001'0006;
constexpr std::uint32_t kUsageKeypad = 0x0001'0007;

constexpr std::size_t kReportIdCount = 256;

// The global items that decide report sizes and usages; Push and Pop save and restore them as a
// whole.
struct Globals {
    std::uint32_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportId = 0;
};

enum ReportKind { kInputKind = 0, kOutputKind = 1, kFeatureKind = 2, kKindCount = 3 };

std::uint32_t ItemData(const std::uint8_t* data, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    return value;
}

int LengthWithIdByte(std::uint64_t bits) {
    if (bits == 0) return 0;
    // bits is bounded by kMaxReportBytes * 8, so the byte count fits an int comfortably.
    return static_cast<int>((bits + 7) / 8) + 1;
}

}  // namespace

DescriptorParse ParseReportDescriptor(std::span<const std::uint8_t> descriptor) {
    DescriptorParse result;
    if (descriptor.empty()) {
        result.error = DescriptorError::Empty;
        return result;
    }

    std::array<std::array<std::uint64_t, kReportIdCount>, kKindCount> bits{};
    std::array<Globals, kMaxPushDepth> pushed{};
    int pushDepth = 0;
    int collectionDepth = 0;
    Globals globals;
    bool usesReportIds = false;
    bool keyboardOrMouse = false;
    // The first Usage since the last main item: the one a collection takes. A four-byte Usage
    // carries its own usage page.
    std::optional<std::uint32_t> firstUsage;
    bool firstUsageExtended = false;

    auto fail = [&result](DescriptorError error) {
        result.error = error;
        return result;
    };

    std::size_t pos = 0;
    const std::size_t end = descriptor.size();
    while (pos < end) {
        const std::uint8_t prefix = descriptor[pos++];

        if (prefix == kLongItemPrefix) {
            // Long item: data size byte, tag byte, then the data. Nothing standard uses them.
            if (end - pos < 2) return fail(DescriptorError::Truncated);
            const std::size_t dataSize = descriptor[pos];
            pos += 2;
            if (end - pos < dataSize) return fail(DescriptorError::Truncated);
            pos += dataSize;
            continue;
        }

        const std::size_t sizeCode = prefix & 0x3;
        const std::size_t dataSize = sizeCode == 3 ? 4 : sizeCode;
        const auto type = static_cast<std::uint8_t>((prefix >> 2) & 0x3);
        const auto tag = static_cast<std::uint8_t>(prefix >> 4);
        if (end - pos < dataSize) return fail(DescriptorError::Truncated);
        const std::uint32_t value = ItemData(descriptor.data() + pos, dataSize);
        pos += dataSize;

        if (type == kGlobal) {
            switch (tag) {
                case kTagUsagePage:
                    globals.usagePage = value & 0xFFFF;
                    break;
                case kTagReportSize:
                    if (value > kMaxReportSizeBits)
                        return fail(DescriptorError::ReportSizeTooLarge);
                    globals.reportSize = value;
                    break;
                case kTagReportCount:
                    if (value > kMaxReportCount) return fail(DescriptorError::ReportCountTooLarge);
                    globals.reportCount = value;
                    break;
                case kTagReportId:
                    if (value == 0 || value >= kReportIdCount) {
                        return fail(DescriptorError::BadReportId);
                    }
                    globals.reportId = static_cast<std::uint8_t>(value);
                    usesReportIds = true;
                    break;
                case kTagPush:
                    if (pushDepth == kMaxPushDepth) return fail(DescriptorError::StackOverflow);
                    pushed[static_cast<std::size_t>(pushDepth++)] = globals;
                    break;
                case kTagPop:
                    if (pushDepth == 0) return fail(DescriptorError::StackUnderflow);
                    globals = pushed[static_cast<std::size_t>(--pushDepth)];
                    break;
                default:
                    break;  // usage page, logical and physical ranges, units: no size effect
            }
        } else if (type == kMain) {
            int kind = -1;
            switch (tag) {
                case kTagInput:
                    kind = kInputKind;
                    break;
                case kTagOutput:
                    kind = kOutputKind;
                    break;
                case kTagFeature:
                    kind = kFeatureKind;
                    break;
                case kTagCollection:
                    if (collectionDepth == kMaxCollectionDepth) {
                        return fail(DescriptorError::StackOverflow);
                    }
                    if (collectionDepth == 0 && value == kApplicationCollection && firstUsage) {
                        const std::uint32_t usage =
                            firstUsageExtended ? *firstUsage
                                               : globals.usagePage << 16 | (*firstUsage & 0xFFFF);
                        if (usage == kUsageKeyboard || usage == kUsageKeypad ||
                            usage == kUsageMouse) {
                            keyboardOrMouse = true;
                        }
                    }
                    ++collectionDepth;
                    break;
                case kTagEndCollection:
                    if (collectionDepth == 0) return fail(DescriptorError::StackUnderflow);
                    --collectionDepth;
                    break;
                default:
                    break;
            }
            if (kind >= 0) {
                // Both factors are bounded above, so the product cannot overflow; the running
                // sum is checked against the report limit before it can grow any further.
                std::uint64_t& total = bits[static_cast<std::size_t>(kind)][globals.reportId];
                total += static_cast<std::uint64_t>(globals.reportSize) * globals.reportCount;
                if (total > kMaxReportBytes * 8) return fail(DescriptorError::ReportTooLong);
            }
            // Local items last until the next main item.
            firstUsage.reset();
        } else if (type == kLocal && tag == kTagUsage && !firstUsage) {
            firstUsage = value;
            firstUsageExtended = dataSize == 4;
        }
        // Other local items (usage ranges, designators, strings, delimiters) and reserved items
        // carry nothing the layout needs.
    }

    if (collectionDepth != 0) return fail(DescriptorError::UnbalancedCollection);

    auto longest = [](const std::array<std::uint64_t, kReportIdCount>& perId) {
        return *std::max_element(perId.begin(), perId.end());
    };
    result.layout.inputReportLength = LengthWithIdByte(longest(bits[kInputKind]));
    result.layout.outputReportLength = LengthWithIdByte(longest(bits[kOutputKind]));
    result.layout.featureReportLength = LengthWithIdByte(longest(bits[kFeatureKind]));
    result.layout.usesReportIds = usesReportIds;
    result.layout.keyboardOrMouse = keyboardOrMouse;
    return result;
}

}  // namespace tarsel::linux_hid
