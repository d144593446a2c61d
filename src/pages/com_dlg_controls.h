#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pages/setting_binding.h"
#include "protocol/msr_commands.h"

// The MSR settings page's control IDs and the forms its fields take, shared by the page's units
// (layout, handlers, block binding).
namespace tarsel::com_page {

// --- Control IDs (each control's objectName) -----------------------------------------------------
namespace ids {
// Interface and data format
inline constexpr char kInterfaceGroup[] = "1030";
inline constexpr char kInterfaceLabel[] = "1031";
inline constexpr char kDataFormatLabel[] = "1032";
inline constexpr char kReadModeLabel[] = "1033";
inline constexpr char kInterfaceList[] = "1006";
inline constexpr char kDataFormatList[] = "1007";
inline constexpr char kReadModeList[] = "1014";
inline constexpr char kSetInterface[] = "1005";
// Output tracks, sentinels and end character
inline constexpr char kTrackGroup[] = "1048";
inline constexpr char kStartSentinelHeader[] = "1037";
inline constexpr char kEndSentinelHeader[] = "1038";
inline constexpr std::array<const char*, 3> kTrackOutChecks = {"1015", "1016", "1017"};
inline constexpr std::array<const char*, 3> kSentinelRowLabels = {"1034", "1035", "1036"};
inline constexpr std::array<const char*, 6> kSentinelEdits = {"1008", "1009", "1010",
                                                              "1011", "1012", "1013"};
inline constexpr char kEndCharLabel[] = "1039";
inline constexpr char kEndCharList[] = "1018";
inline constexpr char kUserEndCharLabel[] = "1040";
inline constexpr char kUserEndCharEdit[] = "1019";
inline constexpr char kSetTrackOutput[] = "1020";
// Buzzer
inline constexpr char kBeepGroup[] = "1041";
inline constexpr char kBeepOnGoodCheck[] = "1051";
inline constexpr char kBeepOnBadCheck[] = "1052";
inline constexpr char kFrequencyLabel[] = "1154";
inline constexpr char kFrequencyList[] = "1144";
inline constexpr char kSetBeep[] = "1021";
// Transfer speed
inline constexpr char kSpeedGroup[] = "1043";
inline constexpr char kSpeedLabel[] = "1044";
inline constexpr char kSpeedList[] = "1024";
inline constexpr char kSetSpeed[] = "1023";
// Decode modes, in decodeMask bit order: ISO, AAMVA, CadMV, RawData, JIS-II
inline constexpr char kDecodeGroup[] = "1155";
inline constexpr std::array<const char*, 5> kDecodeChecks = {"1150", "1146", "1151", "1152",
                                                             "1153"};
inline constexpr char kSetDecode[] = "1147";
// Device ID
inline constexpr char kDeviceIdGroup[] = "1156";
inline constexpr char kDeviceIdLabel[] = "1025";
inline constexpr char kDeviceIdEdit[] = "1148";
inline constexpr char kSetDeviceId[] = "1149";
// Data filter
inline constexpr char kFilterGroup[] = "1054";
inline constexpr char kFilterWayLabel[] = "1063";
inline constexpr char kFilterWayList[] = "1058";
inline constexpr char kSetFilter[] = "1068";
inline constexpr std::array<const char*, 3> kFilterTrackGroups = {"1076", "1077", "1078"};
// The six filter boundaries in filterBytes order: group box, check box, label, edit box.
struct BoundaryIds {
    const char* group;
    const char* check;
    const char* label;
    const char* edit;
};
inline constexpr std::array<BoundaryIds, kFilterByteCount> kBoundaries = {{
    {"1064", "1083", "1066", "1060"},  // track 1 start
    {"1065", "1084", "1067", "1062"},  // track 1 end
    {"1069", "1085", "1070", "1061"},  // track 2 start
    {"1071", "1086", "1073", "1072"},  // track 2 end
    {"1074", "1087", "1079", "1075"},  // track 3 start
    {"1080", "1088", "1082", "1081"},  // track 3 end
}};
// Reader operations, in their row's order
inline constexpr char kCommandGroup[] = "1029";
inline constexpr char kDetectDevice[] = "1004";
inline constexpr char kClearCache[] = "1045";
inline constexpr char kReadBack[] = "1047";
inline constexpr char kApplyAll[] = "1143";
inline constexpr char kRestoreDefaults[] = "1046";
}  // namespace ids

// --- The forms of the fields ---------------------------------------------------------------------

// The sentinel is one character.
inline constexpr int kSentinelLength = 1;
// Device ID: up to four hexadecimal digits (two bytes).
inline constexpr int kDeviceIdDigits = 4;
// Filter fields: one character in character range, a decimal position in position range.
inline constexpr int kCharacterRangeLength = 1;
inline constexpr int kPositionRangeLength = 2;
// A field read as a signed decimal number in the way of atoi: leading blanks, one optional sign,
// then digits up to the first other character; 0 when no digit follows the sign (so "+-5" is no
// number and reads 0). nullopt when the digits do not fit in a long.
std::optional<long> DecimalTextValue(const QString& text);

}  // namespace tarsel::com_page
