// The table of reader models, and the udev rule and metainfo lines the build writes from it.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "readers/reader_models.h"

namespace tarsel {
namespace {

using ::testing::ElementsAre;

// Returns the matching lines in file order, without their line breaks. A file that cannot be
// opened fails the EXPECT and gives an empty list; ASSERT only works in functions that return
// nothing.
std::vector<std::string> LinesOf(const char* path, const std::string& containing) {
    std::ifstream file(path);
    EXPECT_TRUE(file) << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (line.find(containing) != std::string::npos) lines.push_back(line);
    }
    return lines;
}

TEST(ReaderModels, AreTheTwoKnownReadersInTheOrderTheConnectButtonTriesThem) {
    ASSERT_EQ(kReaderModels.size(), 2U);
    EXPECT_EQ(kReaderModels[0].name, "hid1");
    EXPECT_EQ(kReaderModels[0].vendorId, 0x5131);
    EXPECT_EQ(kReaderModels[0].productId, 0x2007);
    EXPECT_EQ(kReaderModels[1].name, "hid2");
    EXPECT_EQ(kReaderModels[1].vendorId, 0x0483);
    EXPECT_EQ(kReaderModels[1].productId, 0x572B);
    // Compares addresses: the virtual model has to be the table entry itself, not a copy with
    // equal fields.
    EXPECT_EQ(&kVirtualReaderModel, &kReaderModels[0]);
    EXPECT_TRUE(IsKnownReaderModel(0x0483, 0x572B));
    // Both numbers are in the table, but in different rows. Only a vendor and product from the
    // same row count as known.
    EXPECT_FALSE(IsKnownReaderModel(0x0483, 0x2007));
    EXPECT_FALSE(IsKnownReaderModel(0x5131, 0x572B));
}

// The written files hold one line per model and no other reader.
TEST(ReaderModels, TheUdevRuleGrantsAccessToEachModelAndNoOtherDevice) {
    // udev compares with the text in sysfs, where hex digits are lower case, so 0x572B has to
    // appear as 572b.
    EXPECT_THAT(LinesOf(UDEV_RULE, "SUBSYSTEM"),
                ElementsAre("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"5131\", "
                            "ATTRS{idProduct}==\"2007\", TAG+=\"uaccess\", "
                            "GROUP=\"tarsel-readers\", MODE=\"0660\"",
                            "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"0483\", "
                            "ATTRS{idProduct}==\"572b\", TAG+=\"uaccess\", "
                            "GROUP=\"tarsel-readers\", MODE=\"0660\""));
}

TEST(ReaderModels, TheMetainfoProvidesEachModelsModalias) {
    // USB modalias strings use upper-case hex, hence 572B here, and d* matches any device release.
    EXPECT_THAT(LinesOf(METAINFO, "modalias>"),
                ElementsAre("    <modalias>usb:v5131p2007d*</modalias>",
                            "    <modalias>usb:v0483p572Bd*</modalias>"));
}

}  // namespace
}  // namespace tarsel
