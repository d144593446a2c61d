#pragma once

#include <array>
#include <utility>

#include "app/controls.h"
#include "app/ui_language.h"

// The main window's texts in both languages. The pages keep their own tables.
namespace tarsel::main_window_texts {

inline constexpr char kVersionText[] = "iBtn_Ver1.06(20180831)";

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
inline constexpr std::array<BilingualText, 5> kTabTitles = {{
    {"MSR参数设置", "MSR Param Settting"},
    {"MS HIDCustom模式测试", "MSR HIDCustom test"},
    {"iButton参数设置", "iButton param Setting"},
    {"命令", "Commond"},
    {"键盘模式测试", "Keyboard mode test"},
}};

// Title prefixes, each followed by kVersionText. The blanks are part of the texts.
inline constexpr BilingualText kTitleAtStart = {"读卡器未连接    ",
                                                "CardReader device disconnect    "};
inline constexpr BilingualText kTitleConnected = {"读卡器已连接     ", "CardReader connect    "};
inline constexpr BilingualText kTitleNotConnected = {"读卡器未连接    ",
                                                     "CardReader not connected    "};

// Status texts of the listening worker; they leave the status line's colour as it is.
inline constexpr BilingualText kSwipeRead = {"读卡成功!!!", "read magcard successfully!!!"};
inline constexpr BilingualText kIButtonRemoved = {"iButton 已经取走!!",
                                                  "iButton has been detach!!"};

inline constexpr BilingualText kErrorCaption = {"错误", "Error"};

// The About entry (string 101) and the About box, which exist in Chinese only.
inline constexpr char kAboutEntry[] = "关于 Korvan...";
inline constexpr char kAboutCaption[] = "关于 Korvan Demo";
inline constexpr char kAboutOk[] = "确定";

}  // namespace tarsel::main_window_texts
