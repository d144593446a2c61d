#pragma once

#include <array>

#include "app/controls.h"
#include "app/ui_language.h"

// The MSR settings page's texts in both languages. Controls that no row names keep their
// template text (kTemplateTexts) in both languages.
namespace tarsel::com_texts {

// Template texts of controls whose caption never changes.
inline constexpr std::array<std::pair<const char*, const char*>, 7> kTemplateTexts = {{
    {"1037", "SS"},
    {"1038", "ES"},
    {"1150", "ISO "},
    {"1146", "AAMVA"},
    {"1151", "CadMV"},
    {"1152", "RawData"},
    {"1153", "JIS-II"},
}};

inline constexpr std::array<CaptionEntry, 58> kCaptions = {{
    // Interface and data format
    {"1030", {"设置接口和数据格式", "Interface and data format"}},
    {"1031", {"接口方式", "Interface"}},
    {"1032", {"数据格式", "data format"}},
    {"1033", {"读卡模式", "Read Mode"}},
    {"1005", {"设置接口和数据格式", "Set interface and format"}},
    // Output tracks and end character
    {"1048", {"输出轨道和数据包结束符", "Out track and end char"}},
    {"1015", {"输出一轨道", "Out track1"}},
    {"1016", {"输出二轨道", "Out track2"}},
    {"1017", {"输出三轨道", "Out track3"}},
    {"1034", {"一轨道", "Track1"}},
    {"1035", {"二轨道", "Track2"}},
    {"1036", {"三轨道", "Track3"}},
    {"1039", {"包尾结束符(Hex)", "End-char(Hex)"}},
    {"1040", {"包尾结束符(Hex)", "End-char(Hex)"}},
    {"1020", {"设置输出轨道和包结束符", "Set output track and end-char"}},
    // Buzzer
    {"1041", {"蜂鸣器控制", "Beep control"}},
    {"1051", {"读卡成功响一声", "Read ok, beep 1 time"}},
    {"1052", {"读卡失败响三声", "Read failed, beep 3 times"}},
    {"1154", {"频率", "Freqence"}},
    {"1021", {"蜂鸣器控制", "Beep command"}},
    // Transfer speed
    {"1043", {"磁卡传输速度设置", "Set track speed"}},
    {"1044", {"速度", "Speed"}},
    {"1023", {"设置速度", "Set speed"}},
    // Decode modes
    {"1155", {"设置解码方式", "Set decode mode"}},
    {"1147", {"设置解码方式", "Set decode"}},
    // Device ID
    {"1156", {"设备ID设置", "Device ID set"}},
    {"1025", {"设备ID(HEX)", "Device ID(HEX)"}},
    {"1149", {"设置设备ID", "Set device ID"}},
    // Data filter
    {"1054", {"数据筛选", "Data filter"}},
    {"1063", {"筛选方式", "Filter way"}},
    {"1068", {"设置筛选方式", "set filter way"}},
    {"1076", {"一轨道", "Track1"}},
    {"1077", {"二轨道", "Track2"}},
    {"1078", {"三轨道", "Track3"}},
    {"1064", {"筛选起始字符和位置号", "Set filter start_ch or ascii"}},
    {"1069", {"筛选起始字符和位置号", "Set filter start_ch or ascii"}},
    {"1074", {"筛选起始字符和位置号", "Set filter start_ch or ascii"}},
    {"1065", {"筛选结束字符和位置号", "Set filter end_ch or ascii"}},
    {"1071", {"筛选结束字符和位置号", "Set filter end_ch or ascii"}},
    {"1080", {"筛选结束字符和位置号", "Set filter end_ch or ascii"}},
    {"1083", {"筛选起始符", "Filter start char"}},
    {"1085", {"筛选起始符", "Filter start char"}},
    {"1087", {"筛选起始符", "Filter start char"}},
    {"1084", {"筛选结束符", "Filter end char"}},
    {"1086", {"筛选结束符", "Filter end char"}},
    {"1088", {"筛选结束符", "Filter end char"}},
    {"1066", {"开始ASCII或位置号", "Filter start ch or ascii"}},
    {"1070", {"开始ASCII或位置号", "Filter start ch or ascii"}},
    {"1079", {"开始ASCII或位置号", "Filter start ch or ascii"}},
    {"1067", {"结束ASCII或位置号", "Filter end ch or ascii"}},
    {"1073", {"结束ASCII或位置号", "Filter end ch or ascii"}},
    {"1082", {"结束ASCII或位置号", "Filter end ch or ascii"}},
    // Reader operations
    {"1029", {"操作命令", "Command"}},
    {"1004", {"检测设备", "Detect device"}},
    {"1045", {"清除缓存", "Clear cache"}},
    {"1047", {"读取参数", "Read setting option"}},
    {"1143", {"应用所有设置", "Applicate all setting"}},
    {"1046", {"恢复默认设置", "Restore default option"}},
}};

// Lists whose items are the same in both languages.
inline constexpr std::array<const char*, 2> kInterfaceItems = {"HID Keyboard", "HID Custom"};
inline constexpr std::array<const char*, 2> kDataFormatItems = {"Ascii", "Binary"};
inline constexpr std::array<const char*, 4> kEndCharItems = {"Enter", "Tab", "Sel-define", "null"};

// Lists refilled on each language switch; the index means the same setting in both.
inline constexpr std::array<LocalizedText, 2> kReadModeItems = {{
    {"主动模式", "Auto Mode"},
    {"命令模式", "Cmmand Mode"},
}};
inline constexpr std::array<LocalizedText, 4> kFilterWayItems = {{
    {"无筛选", "No filter"},
    {"只输出卡号", "Output cardNo only"},
    {"字符范围", "char range"},
    {"位置范围", "Pos range"},
}};

// Outcome reports: success, failure.
struct OutcomeTexts {
    LocalizedText success;
    LocalizedText failure;
};

// The success text of "Detect device" takes the reader's version text in place of %s.
inline constexpr OutcomeTexts kDetectDevice = {
    {"读卡器版本: %s", "Card Reader version: %s"},
    {"检测读卡器版本失败", "Detect Card Reader version failed!!"}};
inline constexpr OutcomeTexts kSetInterface = {
    {"设置接口和数据格式命令成功", "Set Interface and data format command successfully"},
    {"设置接口和数据格式命令失败", "Set Interface and data format command failed"}};
inline constexpr OutcomeTexts kSetTrackOutput = {
    {"设置轨道参数命令成功！！！", "Set Track parameter command successfully!!!"},
    {"设置轨道参数命令失败！！！", "Set Track parameter command failed!!!"}};
inline constexpr OutcomeTexts kSetBeep = {
    {"设置蜂鸣器控制参数成功！！！", "Set beep control parameter successfully!!!"},
    {"设置蜂鸣器控制参数失败！！！", "Set beep control parameter failed!!!"}};
inline constexpr OutcomeTexts kSetSpeed = {
    {"设置传送速度成功！！！", "Set transfer speed  successfully!!!"},
    {"设置传送速度失败！！！", "Set transfer speed failed!!!"}};
inline constexpr OutcomeTexts kClearCache = {
    {"清除设备缓存成功！！！", "Clear Hid device cache successfully!!!"},
    {"清除设备缓存失败！！！", "Clear Hid device cache failed!!!"}};
inline constexpr OutcomeTexts kRestoreDefaults = {
    {"恢复默认设置成功！！！", "Resotore to factory setting successfully!!!"},
    {"恢复默认设置失败！！！", "Resotore to factory setting failed!!!"}};
inline constexpr OutcomeTexts kSetFilter = {
    {"设置数据筛选命令成功", "Set data filter command successfully"},
    {"设置数据筛选命令失败", "Set data filter  command failed"}};
inline constexpr OutcomeTexts kSetDecode = {
    {"设置解码模式成功", "Set decode mode command successfully!!"},
    {"设置解码模式失败", "Set decode mode command failed!!"}};
inline constexpr OutcomeTexts kSetDeviceId = {
    {"设置设备ID 成功", "Set device command successfully!"},
    {"设置设备ID失败", "Set device command failed!!"}};
inline constexpr OutcomeTexts kReadBack = {
    {"读取参数的信息成功！！！\r\n", "Read paramenter information successfully!!!"},
    {"读取参数信息失败！！！", "Read parameter information failed!!!"}};
inline constexpr OutcomeTexts kApplyAll = {
    {"应用所有设置命令成功", "Enable all setting  command  successfully"},
    {"应用所有设置命令失败", "Enable all setting  command failed"}};

// Entry checks. Each message box has its own caption and icon.
inline constexpr LocalizedText kSelfDefineEndChar = {
    "如果选择了自定义结束符，必须输入自定义结束符号(十六进制)",
    "If you chose self-define, you must input end-charactor(HEX)"};
// Apply-all's own wording of the same check; captioned "Error" in both languages.
inline constexpr LocalizedText kApplyAllEndChar = {"请输入十进制数，例如 (0A 0B）",
                                                   "Please input hex data, such as (0A 0B）"};
inline constexpr char kApplyAllEndCharCaption[] = "Error";
inline constexpr LocalizedText kNoDecodeMode = {"必须选择一种解码模式",
                                                "You must choose one decode mode"};
inline constexpr LocalizedText kLowerCaseErrorCaption = {"错误", "error"};
inline constexpr LocalizedText kDeviceIdLength = {
    "你必须输入十六进制数据，例如：0A, 0B, 1A2B等",
    "You must input hex data, such as: 0A 0D 0ABF 1A2B etc."};
inline constexpr char kDeviceIdCaption[] = "Eorror";
inline constexpr LocalizedText kEmptyFilterBoundary = {
    "请输入的起始字符或字符号", "Please input start char or start position "};

// Saving a settings profile when a list has no item selected (after a read-back of a code the list
// does not offer, say). Apply-all ends silently there; a save must say why it wrote nothing.
inline constexpr LocalizedText kProfileNoSelection = {
    "MSR参数设置页上有列表未选择任何项，配置未保存。\n请在每个列表中选择一项后再保存。",
    "A list on the MSR settings page has no item selected, so no profile was saved.\nChoose an "
    "item in every list, then save again."};
inline constexpr LocalizedText kProfileErrorCaption = {"错误", "Error"};

// A list without a selection ends a button or apply-all with this box (caption
// kProfileErrorCaption), naming the list by its caption; nothing is sent.
inline constexpr LocalizedText kNoListSelection = {
    "列表“%1”中没有选择任何项，未发送任何设置。请选择一项后再试。",
    "The list \"%1\" has no item selected, so nothing was sent. Choose an item, then try again."};

// The settings block's fields as the operator knows them, for the read-back note below.
inline constexpr LocalizedText kInterfaceField = {"接口和数据格式", "Interface and data format"};
inline constexpr LocalizedText kSentinelField = {"起始符和结束符(SS, ES)", "Sentinels (SS, ES)"};
inline constexpr LocalizedText kTrackMaskField = {"输出轨道", "Out tracks"};
inline constexpr LocalizedText kEndCharField = {"包尾结束符", "End-char"};
inline constexpr LocalizedText kBeepFlagsField = {"蜂鸣器控制", "Beep control"};
inline constexpr LocalizedText kSpeedField = {"速度", "Speed"};
inline constexpr LocalizedText kDecodeField = {"解码方式", "Decode mode"};
inline constexpr LocalizedText kFilterField = {"数据筛选", "Data filter"};
inline constexpr LocalizedText kDeviceIdField = {"设备ID", "Device ID"};
inline constexpr LocalizedText kFrequencyField = {"蜂鸣器频率", "Beep frequency"};

// After a read-back that the page cannot show exactly (the status line keeps its success text):
// a line on the page naming what apply-all would change, %1 the fields joined by kFieldJoin.
inline constexpr LocalizedText kReadBackInexact = {
    "页面无法如实显示读卡器的这些设置，“应用所有设置”会改变：%1",
    "The page cannot show these settings as the reader holds them; \"Applicate all setting\" "
    "would change: %1"};
// Put before kReadBackInexact when the reply was short; %1 the number of bytes it held.
inline constexpr LocalizedText kReadBackShort = {
    "读卡器只返回了22个参数字节中的%1个。", "The reader sent only %1 of the 22 setting bytes. "};
inline constexpr LocalizedText kFieldJoin = {"、", ", "};

// Accessible names of the sentinel fields, after the track's row caption.
inline constexpr char kStartSentinelSuffix[] = " SS";
inline constexpr char kEndSentinelSuffix[] = " ES";

}  // namespace tarsel::com_texts
