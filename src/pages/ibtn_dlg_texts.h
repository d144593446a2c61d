/*
 * Holds the iButton page's fixed texts as compile-time constants: captions keyed by control ID,
 * list items, and the messages that report how a button press or an entry check ended. In the
 * two-language texts Chinese comes first and English second, so swapping a pair swaps the
 * languages. Items of a list are found by position, which makes their order part of the settings
 * and not just of the display. The outcome pairs are what the page's Report takes, and it chooses
 * between success and failure by the command's result.
 */
#pragma once

#include <array>

#include "app/controls.h"
#include "app/ui_language.h"

// The iButton page's captions, list items and messages in both languages.
namespace tarsel::ibtn_texts {

// Labels without an ID: they keep these texts in both languages.
inline constexpr char kBit0Label[] = "bit0";
inline constexpr char kBit1Label[] = "bit1";
inline constexpr char kBit2Label[] = "bit2";
// Spelled as in the captions of group 1188 and button 1167, which are in the table below because
// they have a translated part.
inline constexpr char kWithdrawLabel[] = "WithDraw";

// The size has to follow the rows: one row too many does not compile, while one too few leaves an
// empty entry at the end. The IDs are unique within this page only; 1157, 1158 and 1162 also name
// decode labels on the swipe test page, so a lookup has to start from the page and not from the
// main window.
inline constexpr std::array<CaptionEntry, 25> kCaptions = {{
    {"1182", {"设置接口和数据格式（Mode）", "Interface and Data format(Mode)"}},
    {"1158", {"设置接口和数据模式", "Applicate Interface and Data"}},
    {"1183", {"Enable参数", "Enable param"}},
    {"1166", {"设置Enable参数", "Applicate enable param"}},
    {"1184", {"设置数据包尾(EndChar)", "Data end char"}},
    {"1185", {"包尾结束符号", "End char of packet"}},
    {"1181", {"数据包尾(HEX)", "data(hex)"}},
    {"1165", {"设置数据包尾", "applicate packet end"}},
    {"1186", {"数据筛选", "Data filter"}},
    {"1189", {"开始(hex)", "start char(hex)"}},
    {"1190", {"结束(hex)", "end char(hex)"}},
    {"1170", {"设置数据筛选", "applicate data filter"}},
    {"1187", {"设置前后缀", "Suffix and Preffix"}},
    {"1191", {"前缀", "Prefix"}},
    {"1192", {"后缀", "Suffix"}},
    {"1162", {"设置前后缀", "applicate preffix and suffix"}},
    {"1188", {"WithDraw设置", "WithDraw option"}},
    {"1167", {"设置WithDraw", "Applicate WithDraw"}},
    {"1157", {"检测设备", "detect Ibutton"}},
    {"1171", {"应用当前设置", "applicate option"}},
    {"1172", {"恢复默认设置", "resorte default option"}},
    {"1173", {"读取设置参数", "read option"}},
    {"1174", {"获取设备ID", "Get Device ID"}},
    {"1195", {"卡号(Hex)", "Card No(Hex)"}},
    {"1197", {"卡号(Ascii)", "Card No(Ascii)"}},
}};

// Lists whose items are the same in both languages.
inline constexpr std::array<const char*, 2> kInterfaceItems = {"keyBoard", "hidCustom"};  // 1175
// The position is what the selection handler receives: Enter 0, Tab 1, Sel-define 2, null 3. The
// last item is the literal word "null", not an empty entry.
inline constexpr std::array<const char*, 4> kEndCharItems = {"Enter", "Tab", "Sel-define",
                                                             "null"};  // 1180

// Lists whose items follow the language; the item index is the value of the bit.
inline constexpr std::array<LocalizedText, 2> kFormatItems = {{
    {"hex模式", "hex mode"},
    {"10位dec模式", "10 bit dec Mode"},
}};  // 1176
// The disabling item has to stay first: choosing the second one gives index 1, so the bit is set
// and the buzzer enabled.
inline constexpr std::array<LocalizedText, 2> kBuzzerItems = {{
    {"禁止buzzer", "disable buzzer"},
    {"使能buzzer", "enable buzzer"},
}};  // 1179
// Index 0 disables the family code output and index 1 enables it.
inline constexpr std::array<LocalizedText, 2> kFamilyCodeItems = {{
    {"禁止ibutton家族码输出", "disable ibutton family out"},
    {"使能ibutton家族码输出", "enble ibutton familiy out"},
}};  // 1177
inline constexpr std::array<LocalizedText, 2> kCrcItems = {{
    {"禁止ibutton crc", "disable ibutton crc"},
    {"使能ibutton crc", "enable ibutton crc"},
}};  // 1178

// Outcome of each button: success, failure.
struct Outcome {
    // For kDetect and kDeviceId this is only the start of the message, so those texts end in a
    // colon and a blank, and the value read from the reader follows directly.
    LocalizedText success;
    // Complete as it stands; no detail is added to a failure.
    LocalizedText failure;
};

// 1157: the success text is followed by the reader's version text.
inline constexpr Outcome kDetect = {{"读卡器版本: ", "Card Reader version: "},
                                    {"检测读卡器版本失败", "Detect Card Reader version failed!!"}};
inline constexpr Outcome kSetMode = {{"设置接口和数据格式成功", "Set interface and data success!!"},
                                     {"设置接口和数据格式失败", "Set interface and data failed!!"}};
inline constexpr Outcome kSetEnable = {{"设置参数命令成功", "Set enanble param  success!!"},
                                       {"设置参数命令失败", "Set enanble param failed!!"}};
// 1165: one outcome for the end character, whichever of the four list items was chosen.
inline constexpr Outcome kSetEndChar = {{"设置结束字符成功", "Set end char success!!"},
                                        {"设置结束字符失败", "Set end cha failed!!"}};
inline constexpr Outcome kSetFilter = {{"设置数据过滤成功", "Set data fileter success!!"},
                                       {"设置数据过滤失败", "Set data filter failed!!"}};
inline constexpr Outcome kSetWithdraw = {{"设置withDraw成功", "Set withDraw success!!"},
                                         {"设置withDraw失败", "Set withDraw failed!!"}};
// 1162: prefix and suffix share one button, so the message cannot tell which of the two failed.
inline constexpr Outcome kSetAffix = {{"设置前后缀成功", "Set prefix and subfixx success!!"},
                                      {"设置前后缀失败", "Set prefix and subfixx failed!!"}};
// 1171: reports the whole settings block at once, without naming a single group.
inline constexpr Outcome kApplyAll = {{"设置所有参数成功", "Set all param success!!"},
                                      {"设置所有参数失败", "Set all option  failed!!"}};
inline constexpr Outcome kRestoreDefaults = {
    {"恢复默认设置成功", "reset default option success!!"},
    {"恢复默认设置失败", "reset to default option failed!!"}};
inline constexpr Outcome kReadParams = {{"读取参数置成功", "read option success!!"},
                                        {"读取参数信息失败", "read param failed!!"}};
// 1174: the success text is followed by the four hex digits of the ID.
inline constexpr Outcome kDeviceId = {{"设备 Id: ", "device Id: "},
                                      {"获取设备ID失败", "get device id failed!!"}};

// Entry checks, each reported as a failure.
inline constexpr LocalizedText kEndCharMissing = {
    "如果选择了自定义结束符，必须输入自定义结束符号(十六进制)",
    "If you chose self-define, you must input end-charactor(HEX)"};
// Start and end have separate messages so that the user learns which of the two fields, 1168 or
// 1169, is still to be filled.
inline constexpr LocalizedText kFilterStartMissing = {"请输入开始过滤位置(十六进制)",
                                                      "you must input start filter (HEX)"};
inline constexpr LocalizedText kFilterEndMissing = {"请输入结束过滤位置(十六进制)",
                                                    "you must input end filter (HEX)"};
// The wording asks for an end strictly above the start, so this text and the comparison it reports
// have to change together.
inline constexpr LocalizedText kFilterOrder = {"结束字符必须大于起始字符",
                                               "End filter must greater than start filter"};

}  // namespace tarsel::ibtn_texts
