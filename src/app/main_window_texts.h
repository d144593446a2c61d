#pragma once

#include <array>
#include <utility>

#include "app/controls.h"
#include "app/ui_language.h"

// The main window's texts in both languages. The pages keep their own tables.
namespace tarsel::main_window_texts {

inline constexpr char kVersionText[] = "iBtn_Ver1.06(20180831)";

// The catalogue of Qt's own texts (message box buttons, the file dialog) for each language, from
// Qt's translations folder; empty where Qt's built-in texts are already in that language.
inline constexpr LocalizedText kQtCatalogue = {"qtbase_zh_CN", ""};

// Template texts of the window's controls, before the first language is applied. 1026, 1027
// and 1028 keep theirs in both languages.
inline constexpr std::array<std::pair<const char*, const char*>, 10> kTemplateTexts = {{
    {"1025", "设备操作"},
    {"1002", "连接设备"},
    {"1003", "断开连接"},
    {"1026", "Language option"},
    {"1027", "Simple Chinese"},
    {"1028", "English"},
    {"1049", "状态信息："},
    {"1050", "设备尚未连接"},
    {"1203", "硬件ID"},
    {"1204", ""},
}};

inline constexpr std::array<CaptionEntry, 6> kCaptions = {{
    {"1025", {"设备操作", "Device Command"}},
    {"1002", {"连接设备", "Connect Device"}},
    {"1003", {"断开连接", "Disconnect Device"}},
    {"1049", {"状态信息", "Status"}},
    {"1050", {"设备的状态信息", "the status of device"}},
    {"1203", {"硬件Id", "Hard Id"}},
}};

// Tab titles in tab order: MSR settings, swipe test, iButton, command console, keyboard test.
inline constexpr std::array<LocalizedText, 5> kTabTitles = {{
    {"MSR参数设置", "MSR Param Settting"},
    {"MS HIDCustom模式测试", "MSR HIDCustom test"},
    {"iButton参数设置", "iButton param Setting"},
    {"命令", "Commond"},
    {"键盘模式测试", "Keyboard mode test"},
}};

// Title prefixes, each followed by kVersionText. The blanks are part of the texts.
inline constexpr LocalizedText kTitleAtStart = {"读卡器未连接    ",
                                                "CardReader device disconnect    "};
inline constexpr LocalizedText kTitleConnected = {"读卡器已连接     ", "CardReader connect    "};
inline constexpr LocalizedText kTitleNotConnected = {"读卡器未连接    ",
                                                     "CardReader not connected    "};

// Status texts of the listening worker; they leave the status line's colour as it is.
inline constexpr LocalizedText kSwipeRead = {"读卡成功!!!", "read magcard successfully!!!"};
inline constexpr LocalizedText kIButtonRemoved = {"iButton 已经取走!!",
                                                  "iButton has been detach!!"};

inline constexpr LocalizedText kErrorCaption = {"错误", "Error"};

// The stop of the listening worker timed out and its thread still reads from the reader: a
// command beside it would lose its reply to it, or take its frames for the reply.
inline constexpr LocalizedText kWorkerStillReading = {
    "监听线程未能及时停止，仍可能在读取读卡器的数据，回复将无法区分。未发送任何数据，请稍后重试。",
    "The listening worker did not stop in time and may still be reading from the reader, so its "
    "reply could not be told apart. Nothing was sent; try again in a moment."};

// --- Settings profiles: the two buttons beside the language option and what they report ------
// (our own addition to the window; none of these texts are the reader maker's).

inline constexpr std::array<CaptionEntry, 3> kProfileCaptions = {{
    {"profileGroup", {"参数配置文件", "Settings profile"}},
    {"saveProfile", {"保存配置…", "Save profile…"}},
    {"loadProfile", {"载入配置…", "Load profile…"}},
}};
// Names for assistive technology, without the ellipsis the captions show.
inline constexpr std::array<CaptionEntry, 2> kProfileAccessibleNames = {{
    {"saveProfile", {"保存参数配置文件", "Save settings profile"}},
    {"loadProfile", {"载入参数配置文件", "Load settings profile"}},
}};

inline constexpr LocalizedText kProfileFilter = {"参数配置文件 (*.json);;所有文件 (*)",
                                                 "Settings profiles (*.json);;All files (*)"};
inline constexpr char kProfileSuffix[] = "json";
inline constexpr char kProfileSuggestedName[] = "reader-profile.json";

// %1 is the file's name.
inline constexpr LocalizedText kProfileSaved = {"配置已保存到 %1", "Profile saved to %1"};
inline constexpr LocalizedText kProfileLoaded = {
    "已载入 %1，尚未发送：请按“应用所有设置”和“应用当前设置”发送",
    "Loaded %1, nothing sent yet: press \"Applicate all setting\" and \"applicate option\" to "
    "send it"};
inline constexpr LocalizedText kProfileNotSaved = {"配置未保存", "Profile not saved"};
inline constexpr LocalizedText kProfileNotLoaded = {"配置未载入", "Profile not loaded"};

// Boxes. %1 is the file's path, %2 the cause (the profile field first, where one is at fault);
// a box about the pages' settings has the cause as %1.
inline constexpr LocalizedText kProfileWriteFailed = {
    "无法将配置保存到 %1：%2。\n请选择其他文件夹或文件名后再保存。",
    "The profile could not be saved to %1: %2.\nChoose another folder or file name and save "
    "again."};
inline constexpr LocalizedText kProfileBlocksRefused = {
    "页面上的设置无法保存为配置文件（%1）。\n请修改该项设置后再保存。",
    "The settings on the pages cannot be kept in a profile (%1).\nChange that setting and save "
    "again."};
inline constexpr LocalizedText kProfileReadFailed = {
    "无法读取配置文件 %1：%2。\n请选择由本程序或 tarselctl 保存的配置文件。",
    "The profile %1 could not be read: %2.\nChoose a profile saved by this program or by "
    "tarselctl."};
inline constexpr LocalizedText kProfileFieldBad = {
    "配置文件 %1 "
    "未载入，其中的字段有误：%2。\n所有设置均未改变。请在文件中改正该字段，或选择其他配置文件。",
    "The profile %1 was not loaded because a field is wrong: %2.\nNo setting has changed. "
    "Correct that field in the file, or choose another profile."};
inline constexpr LocalizedText kProfileNotShown = {
    "配置文件 %1 未载入，参数设置页无法显示其中的字段：%2。\n所有设置均未改变。请用 tarselctl "
    "apply 发送此配置文件。",
    "The profile %1 was not loaded because the settings pages cannot show a field: %2.\nNo "
    "setting has changed. Send this profile with tarselctl apply instead."};

// The About entry (string 101) and the About box, which exist in Chinese only.
inline constexpr char kAboutEntry[] = "关于 Korvan...";
inline constexpr char kAboutCaption[] = "关于 Korvan Demo";
inline constexpr char kAboutOk[] = "确定";

}  // namespace tarsel::main_window_texts
