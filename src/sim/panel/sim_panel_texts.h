#pragma once

// The Virtual reader window's captions and messages in English and Simplified Chinese, as UTF-8
// literals. The decoded settings blocks stay in English: they are a byte dump with field names.
namespace tarsel::sim::panel_texts {

struct Text {
    const char* english;
    const char* chinese;
};

inline constexpr Text kWindowTitle = {"Virtual reader", "虚拟读卡器"};
inline constexpr Text kDevice = {"Device", "设备"};
inline constexpr Text kPlugged = {"Plugged in", "已插入"};
inline constexpr Text kReports9 = {"9-byte reports", "9 字节报告"};
inline constexpr Text kReports65 = {"65-byte reports", "65 字节报告"};
inline constexpr Text kReportSize = {"Report size", "报告长度"};
inline constexpr Text kSilent = {"Silent (never answers)", "静默（从不应答）"};
inline constexpr Text kRefuse = {"Refuse commands", "拒绝命令"};
inline constexpr Text kRefuseTip = {"Answers every command with status N, as a reader refusing it",
                                    "每条命令都以状态 N 应答，如同读卡器拒绝执行"};
inline constexpr Text kCard = {"Card swipe", "磁条卡"};
inline constexpr Text kTracks[] = {{"Track 1", "一轨"}, {"Track 2", "二轨"}, {"Track 3", "三轨"}};
inline constexpr Text kTrackStatus[] = {
    {"Track 1 status", "一轨状态"}, {"Track 2 status", "二轨状态"}, {"Track 3 status", "三轨状态"}};
inline constexpr Text kSwipe = {"Swipe card", "刷卡"};
inline constexpr Text kIButton = {"iButton", "iButton"};
inline constexpr Text kRomId = {"ROM ID", "ROM ID"};
inline constexpr Text kRomIdTip = {"ROM ID: family code, serial (low byte first), CRC",
                                   "ROM ID：家族码、序列号（低字节在前）、CRC"};
inline constexpr Text kTouch = {"Touch", "触碰"};
inline constexpr Text kRemove = {"Remove", "移开"};
inline constexpr Text kHolds = {"What the reader holds:", "读卡器中保存的设置："};

// Outcomes; %1 is a number of characters.
inline constexpr Text kPluggedIn = {"Plugged in.", "已插入。"};
inline constexpr Text kUnplugged = {"Unplugged.", "已拔出。"};
inline constexpr Text kSwipeSent = {"Swipe sent to the application.", "刷卡数据已发送给应用程序。"};
inline constexpr Text kSwipeTyped = {"The reader is a keyboard: typed %1 characters.",
                                     "读卡器为键盘模式：已输入 %1 个字符。"};
inline constexpr Text kSwipeIgnored = {"The reader waits for a read command: swipe ignored.",
                                       "读卡器正在等待读卡命令：本次刷卡被忽略。"};
inline constexpr Text kRomIdLength = {"The ROM ID needs 8 bytes (16 hexadecimal digits).",
                                      "ROM ID 需要 8 个字节（16 位十六进制数字）。"};
inline constexpr Text kTouchTyped = {"The iButton side is a keyboard: typed %1 characters.",
                                     "iButton 为键盘模式：已输入 %1 个字符。"};
inline constexpr Text kTouchSent = {"iButton number sent to the application.",
                                    "iButton 号码已发送给应用程序。"};
inline constexpr Text kRemovedTyped = {"iButton removed; typed %1 characters.",
                                       "iButton 已移开；已输入 %1 个字符。"};
inline constexpr Text kRemoved = {"iButton removed.", "iButton 已移开。"};
// A keyboard types into the field that has the focus; anywhere else its Enter would press a button.
inline constexpr Text kNoTextField = {
    "The reader is a keyboard, but the focus is not in a text field: nothing typed. Click into the "
    "\"Origin data\" field of the \"Keyboard mode test\" tab first, then try again.",
    "读卡器为键盘模式，但焦点不在文本框中：未输入任何字符。请先点击“键盘模式测试”页的“原始数据”框，"
    "然后再试一次。"};

}  // namespace tarsel::sim::panel_texts
