#include "platform/linux/report_descriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tarsel::linux_hid {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A vendor-page reader with `count` data bytes in each direction and no report IDs.
// clang-format off
Bytes VendorReader(std::uint8_t count) {
    return {0x06, 0x00, 0xFF,        // Usage Page (vendor 0xFF00)
            0x09, 0x01,              // Usage 1
            0xA1, 0x01,              // Collection (Application)
            0x09, 0x02,              //   Usage 2
            0x15, 0x00,              //   Logical Minimum 0
            0x26, 0xFF, 0x00,        //   Logical Maximum 255
            0x75, 0x08,              //   Report Size 8
            0x95, count,             //   Report Count
            0x81, 0x02,              //   Input (Data, Variable, Absolute)
            0x09, 0x03,              //   Usage 3
            0x95, count,             //   Report Count
            0x91, 0x02,              //   Output (Data, Variable, Absolute)
            0xC0};                   // End Collection
}
// clang-format on

struct LayoutCase {
    std::string name;
    Bytes descriptor;
    int input;
    int output;
    int feature;
    bool usesReportIds;
};

// Keeps the test names readable: gtest would otherwise dump the case's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class ReportLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ReportLayoutTest, CountsTheLargestReportPlusTheIdByte) {
    const LayoutCase& c = GetParam();
    const DescriptorParse parsed = ParseReportDescriptor(c.descriptor);
    ASSERT_EQ(parsed.error, DescriptorError::None);
    EXPECT_EQ(parsed.layout.inputReportLength, c.input);
    EXPECT_EQ(parsed.layout.outputReportLength, c.output);
    EXPECT_EQ(parsed.layout.featureReportLength, c.feature);
    EXPECT_EQ(parsed.layout.usesReportIds, c.usesReportIds);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Descriptors, ReportLayoutTest,
    ::testing::Values(
        LayoutCase{"NineByteReader", VendorReader(8), 9, 9, 0, false},
        LayoutCase{"SixtyFiveByteReader", VendorReader(64), 65, 65, 0, false},
        // Bits add up across items, padding included, and round up to whole bytes.
        LayoutCase{"BitFieldsRoundUp",
                   {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,
                    0x75, 0x01, 0x95, 0x03, 0x81, 0x02,   // 3 bits
                    0x75, 0x05, 0x95, 0x01, 0x81, 0x03,   // 5 bits of padding
                    0x75, 0x01, 0x95, 0x09, 0x91, 0x02,   // 9 bits out
                    0x75, 0x08, 0x95, 0x02, 0xB1, 0x02,   // 2 bytes feature
                    0xC0},
                   2, 3, 3, false},
        // Push keeps Report Size; what Pop restores counts, not what was set in between.
        LayoutCase{"PopRestoresReportSize",
                   {0x75, 0x08, 0x95, 0x04, 0xA4, 0x75, 0x20, 0xB4, 0x81, 0x02},
                   5, 0, 0, false},
        // An input-only device has no output report to write to.
        LayoutCase{"InputOnly", {0x75, 0x08, 0x95, 0x08, 0x81, 0x02}, 9, 0, 0, false},
        // Numbered reports: the longest one per kind, with its ID byte.
        LayoutCase{"NumberedReports",
                   {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                    0x85, 0x01, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0x91, 0x02,
                    0x85, 0x02, 0x95, 0x14, 0x81, 0x02,
                    0xC0},
                   21, 9, 0, true},
        // Long items carry nothing the layout needs and are stepped over.
        LayoutCase{"LongItemSkipped",
                   {0xFE, 0x03, 0x10, 0xAA, 0xBB, 0xCC, 0x75, 0x08, 0x95, 0x40, 0x91, 0x02},
                   0, 65, 0, false},
        // The largest report the limits allow: 256 bits x 512 = 16384 bytes.
        LayoutCase{"LargestAllowedReport",
                   {0x76, 0x00, 0x01, 0x96, 0x00, 0x02, 0x81, 0x02}, 16385, 0, 0, false}),
    [](const auto& testInfo) { return testInfo.param.name; });
// clang-format on

struct ApplicationCase {
    std::string name;
    Bytes descriptor;
    bool keyboardOrMouse;
};

void PrintTo(const ApplicationCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes Joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class ApplicationCollectionTest : public ::testing::TestWithParam<ApplicationCase> {};

TEST_P(ApplicationCollectionTest, TellsKeyboardsAndMiceByTheirTopLevelCollection) {
    const DescriptorParse parsed = ParseReportDescriptor(GetParam().descriptor);
    ASSERT_EQ(parsed.error, DescriptorError::None);
    EXPECT_EQ(parsed.layout.keyboardOrMouse, GetParam().keyboardOrMouse);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Descriptors, ApplicationCollectionTest,
    ::testing::Values(
        // The boot keyboard descriptor of the USB HID class definition's appendix.
        ApplicationCase{"BootKeyboard",
                        {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,
                         0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
                         0x75, 0x01, 0x95, 0x08, 0x81, 0x02,
                         0x95, 0x01, 0x75, 0x08, 0x81, 0x01,
                         0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02,
                         0x95, 0x01, 0x75, 0x03, 0x91, 0x01,
                         0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65,
                         0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00,
                         0xC0},
                        true},
        // A mouse: the pointer is a physical collection inside the application collection.
        ApplicationCase{"Mouse",
                        {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,
                         0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01,
                         0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x01,
                         0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F,
                         0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0, 0xC0},
                        true},
        ApplicationCase{"Keypad", {0x05, 0x01, 0x09, 0x07, 0xA1, 0x01, 0xC0}, true},
        // A four-byte Usage carries its own page.
        ApplicationCase{"ExtendedUsage", {0x0B, 0x06, 0x00, 0x01, 0x00, 0xA1, 0x01, 0xC0}, true},
        // Pop brings back the Generic Desktop page that Push saved.
        ApplicationCase{"UsagePageRestoredByPop",
                        {0x05, 0x01, 0xA4, 0x06, 0x00, 0xFF, 0xB4, 0x09, 0x06, 0xA1, 0x01, 0xC0},
                        true},
        // A reader in keyboard mode that also has a custom collection: either one is enough.
        ApplicationCase{"VendorThenKeyboard",
                        Joined(VendorReader(8), {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xC0}),
                        true},
        ApplicationCase{"VendorReader", VendorReader(64), false},
        ApplicationCase{"Joystick", {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0xC0}, false},
        ApplicationCase{"ConsumerControl", {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0xC0}, false},
        ApplicationCase{"UsageSixOnAVendorPage",
                        {0x06, 0x00, 0xFF, 0x09, 0x06, 0xA1, 0x01, 0xC0}, false},
        ApplicationCase{"KeyboardAsPhysicalCollection",
                        {0x05, 0x01, 0x09, 0x06, 0xA1, 0x00, 0xC0}, false},
        ApplicationCase{"KeyboardNestedInAVendorApplication",
                        {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                         0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xC0, 0xC0},
                        false},
        // The Input item takes the keyboard usage; the collection after it has none.
        ApplicationCase{"UsageTakenByAnEarlierMainItem",
                        {0x05, 0x01, 0x09, 0x06, 0x81, 0x02, 0xA1, 0x01, 0xC0}, false}),
    [](const auto& testInfo) { return testInfo.param.name; });
// clang-format on

struct RefusalCase {
    std::string name;
    Bytes descriptor;
    DescriptorError error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedDescriptorTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedDescriptorTest, IsRefusedWithItsReason) {
    EXPECT_EQ(ParseReportDescriptor(GetParam().descriptor).error, GetParam().error);
}

Bytes Repeated(std::uint8_t byte, std::size_t count) {
    return Bytes(count, byte);
}

Bytes NestedCollections(std::size_t depth) {
    Bytes descriptor;
    for (std::size_t i = 0; i < depth; ++i) descriptor.insert(descriptor.end(), {0xA1, 0x00});
    for (std::size_t i = 0; i < depth; ++i) descriptor.push_back(0xC0);
    return descriptor;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Descriptors, RefusedDescriptorTest,
    ::testing::Values(
        RefusalCase{"Empty", {}, DescriptorError::Empty},
        RefusalCase{"OneByteItemCut", {0x75}, DescriptorError::Truncated},
        RefusalCase{"FourByteItemCut", {0x27, 0xFF, 0xFF}, DescriptorError::Truncated},
        RefusalCase{"LongItemHeaderCut", {0xFE, 0x05}, DescriptorError::Truncated},
        RefusalCase{"LongItemDataCut", {0xFE, 0x04, 0x10, 0x01}, DescriptorError::Truncated},
        RefusalCase{"ReportIdZero", {0x85, 0x00}, DescriptorError::BadReportId},
        RefusalCase{"ReportId256", {0x86, 0x00, 0x01}, DescriptorError::BadReportId},
        RefusalCase{"ReportSize257", {0x76, 0x01, 0x01}, DescriptorError::ReportSizeTooLarge},
        RefusalCase{"ReportSizeHuge", {0x77, 0xFF, 0xFF, 0xFF, 0xFF},
                    DescriptorError::ReportSizeTooLarge},
        RefusalCase{"ReportCount12289", {0x96, 0x01, 0x30}, DescriptorError::ReportCountTooLarge},
        // 256 bits x 12288 is within each field's limit but far beyond one report's.
        RefusalCase{"ReportTooLong", {0x76, 0x00, 0x01, 0x96, 0x00, 0x30, 0x81, 0x02},
                    DescriptorError::ReportTooLong},
        // Item by item, one byte more than allowed: 16384 bytes, then one more 8-bit field.
        RefusalCase{"ReportTooLongAcrossItems",
                    {0x76, 0x00, 0x01, 0x96, 0x00, 0x02, 0x91, 0x02, 0x75, 0x08, 0x95, 0x01,
                     0x91, 0x02},
                    DescriptorError::ReportTooLong},
        RefusalCase{"PopWithoutPush", {0xB4}, DescriptorError::StackUnderflow},
        RefusalCase{"PushTooDeep", Repeated(0xA4, 17), DescriptorError::StackOverflow},
        RefusalCase{"EndWithoutCollection", {0xC0}, DescriptorError::StackUnderflow},
        RefusalCase{"CollectionLeftOpen", {0xA1, 0x01, 0x75, 0x08},
                    DescriptorError::UnbalancedCollection},
        RefusalCase{"CollectionsTooDeep", NestedCollections(65), DescriptorError::StackOverflow}),
    [](const auto& testInfo) { return testInfo.param.name; });
// clang-format on

TEST(ReportDescriptorLimits, NestingUpToTheLimitsIsAccepted) {
    Bytes pushes = Repeated(0xA4, 16);
    const Bytes pops = Repeated(0xB4, 16);
    pushes.insert(pushes.end(), pops.begin(), pops.end());
    EXPECT_TRUE(ParseReportDescriptor(pushes).ok());
    EXPECT_TRUE(ParseReportDescriptor(NestedCollections(64)).ok());
}

// Every cut of a real descriptor ends either at an item boundary or inside an item; the parser
// must tell which without reading past the end.
TEST(ReportDescriptorRobustness, EveryTruncationIsRefusedOrComplete) {
    const Bytes full = VendorReader(64);
    // Offsets at which an item ends, in VendorReader's layout; the collection closes at the last.
    const std::vector<std::size_t> itemEnds = {3, 5, 7, 9, 11, 14, 16, 18, 20, 22, 24, 26};
    for (std::size_t length = 1; length < full.size(); ++length) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        const DescriptorError error = ParseReportDescriptor(cut).error;
        const bool atItemEnd =
            std::find(itemEnds.begin(), itemEnds.end(), length) != itemEnds.end();
        const bool collectionOpen = length >= 7;
        const DescriptorError expected = !atItemEnd       ? DescriptorError::Truncated
                                         : collectionOpen ? DescriptorError::UnbalancedCollection
                                                          : DescriptorError::None;
        EXPECT_EQ(error, expected) << "cut at " << length;
    }
}

// Deterministic garbage: whatever comes back, the lengths stay within the limits. The sanitizer
// build turns any read outside the input into a failure.
TEST(ReportDescriptorRobustness, GarbageNeverEscapesTheLimits) {
    std::uint32_t state = 0x12345678;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        Bytes garbage(static_cast<std::size_t>(next() % 64));
        for (auto& byte : garbage) byte = next();
        const DescriptorParse parsed = ParseReportDescriptor(garbage);
        if (!parsed.ok()) continue;
        ++accepted;
        for (int length : {parsed.layout.inputReportLength, parsed.layout.outputReportLength,
                           parsed.layout.featureReportLength}) {
            EXPECT_GE(length, 0);
            EXPECT_LE(length, 16385);
        }
    }
    // Short random runs often parse; the loop must have exercised the accepting path too.
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace tarsel::linux_hid
