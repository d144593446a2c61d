#pragma once

// The Virtual reader window's captions and messages in Simplified Chinese and English, as UTF-8
// literals. The settings blocks' bytes and the main window's list items quoted in them ("Enter",
// "HID Custom", "hidCustom") read the same in both languages.
#include "language/ui_language.h"

namespace tarsel::sim::panel_texts {

inline constexpr LocalizedText kWindowTitle = {"虚拟读卡器", "Virtual reader"};
inline constexpr LocalizedText kDevice = {"设备", "Device"};
inline constexpr LocalizedText kPlugged = {"已插入", "Plugged in"};
inline constexpr LocalizedText kReports9 = {"9 字节报告", "9-byte reports"};
inline constexpr LocalizedText kReports65 = {"65 字节报告", "65-byte reports"};
inline constexpr LocalizedText kReportSize = {"报告长度", "Report size"};
inline constexpr LocalizedText kSilent = {"静默（从不应答）", "Silent (never answers)"};
inline constexpr LocalizedText kRefuse = {"拒绝命令", "Refuse commands"};
inline constexpr LocalizedText kRefuseTip = {
    "每条命令都以状态 N 应答，如同读卡器拒绝执行",
    "Answers every command with status N, as a reader refusing it"};
// Help on the device: how it treats a command frame whose reports stop coming.
inline constexpr LocalizedText kDeviceTip = {
    "与读卡器固件一样，虚拟读卡器若在 1 秒内未收到命令帧的下一个报告，便丢弃已开始拼接的命令帧："
    "一次错误的原始发送（01 00 声明 256 个字节）最多使一条命令失败，而不会影响之后的命令。",
    "Like the reader's firmware, the virtual reader drops a command frame it has begun to join "
    "when its next report does not come within 1 s: a mistaken raw send (01 00 announces 256 "
    "bytes) costs one failed command, not every later one."};
inline constexpr LocalizedText kCard = {"磁条卡", "Card swipe"};
inline constexpr LocalizedText kTracks[] = {
    {"一轨", "Track 1"}, {"二轨", "Track 2"}, {"三轨", "Track 3"}};
inline constexpr LocalizedText kTrackStatus[] = {
    {"一轨状态", "Track 1 status"}, {"二轨状态", "Track 2 status"}, {"三轨状态", "Track 3 status"}};
inline constexpr LocalizedText kSwipe = {"刷卡", "Swipe card"};
inline constexpr LocalizedText kIButton = {"iButton", "iButton"};
inline constexpr LocalizedText kRomId = {"ROM ID", "ROM ID"};
inline constexpr LocalizedText kRomIdTip = {"ROM ID：家族码、序列号（低字节在前）、CRC",
                                            "ROM ID: family code, serial (low byte first), CRC"};
inline constexpr LocalizedText kTouch = {"触碰", "Touch"};
inline constexpr LocalizedText kRemove = {"移开", "Remove"};
inline constexpr LocalizedText kHolds = {"读卡器中保存的设置：", "What the reader holds:"};

// Outcomes; %1 is a number of characters.
inline constexpr LocalizedText kPluggedIn = {"已插入。", "Plugged in."};
inline constexpr LocalizedText kUnplugged = {"已拔出。", "Unplugged."};
inline constexpr LocalizedText kNothingWhileUnplugged = {
    "读卡器已拔出：什么也没有发送。", "The reader is unplugged: nothing was sent."};
inline constexpr LocalizedText kSwipeSent = {"刷卡数据已发送给应用程序。",
                                             "Swipe sent to the application."};
inline constexpr LocalizedText kSwipeTyped = {"读卡器为键盘模式：已输入 %1 个字符。",
                                              "The reader is a keyboard: typed %1 characters."};
inline constexpr LocalizedText kSwipeIgnored = {
    "读卡器正在等待读卡命令：本次刷卡被忽略。",
    "The reader waits for a read command: swipe ignored."};
inline constexpr LocalizedText kRomIdLength = {"ROM ID 需要 8 个字节（16 位十六进制数字）。",
                                               "The ROM ID needs 8 bytes (16 hexadecimal digits)."};
// The iButton side has an interface setting of its own: a reader switched to HID custom on the
// MSR side still types iButton numbers, so these messages name the setting to change.
inline constexpr LocalizedText kTouchTyped = {
    "iButton 为键盘模式：已输入 %1 个字符。iButton 有自己的接口设置：要把 iButton "
    "号码发送给应用程序，"
    "请在“iButton参数设置”页的“接口”中选择“hidCustom”，然后按“设置接口和数据模式”。",
    "The iButton side is a keyboard: typed %1 characters. It has its own interface setting: to "
    "send iButton numbers to the application, choose \"hidCustom\" under \"Interface\" on the "
    "\"iButton param Setting\" tab and press \"Applicate Interface and Data\"."};
inline constexpr LocalizedText kTouchSent = {"iButton 号码已发送给应用程序。",
                                             "iButton number sent to the application."};
inline constexpr LocalizedText kRemovedTyped = {
    "iButton 已移开；iButton 为键盘模式：已输入 %1 个字符。iButton "
    "有自己的接口设置：“iButton参数设置”页的“接口”。",
    "iButton removed; the iButton side is a keyboard: typed %1 characters. It has its own "
    "interface setting: \"Interface\" on the \"iButton param Setting\" tab."};
inline constexpr LocalizedText kRemoved = {"iButton 已移开。", "iButton removed."};
// A keyboard types into the field that has the focus; anywhere else its Enter would press a button.
inline constexpr LocalizedText kNoTextField = {
    "读卡器为键盘模式，但焦点不在文本框中：未输入任何字符。请先点击“键盘模式测试”页的“原始数据”框，"
    "然后再试一次。",
    "The reader is a keyboard, but the focus is not in a text field: nothing typed. Click into the "
    "\"Origin data\" field of the \"Keyboard mode test\" tab first, then try again."};
inline constexpr LocalizedText kNoTextFieldIButton = {
    "iButton "
    "为键盘模式，但焦点不在文本框中：未输入任何字符。请先点击“键盘模式测试”页的“原始数据”框，"
    "然后再试一次。iButton 有自己的接口设置：要把 iButton "
    "号码发送给应用程序，请在“iButton参数设置”页的"
    "“接口”中选择“hidCustom”，然后按“设置接口和数据模式”。",
    "The iButton side is a keyboard, but the focus is not in a text field: nothing typed. Click "
    "into the \"Origin data\" field of the \"Keyboard mode test\" tab first, then try again. The "
    "iButton side has its own interface setting: to send iButton numbers to the application, "
    "choose \"hidCustom\" under \"Interface\" on the \"iButton param Setting\" tab and press "
    "\"Applicate Interface and Data\"."};

// What replaces an outcome once the state it described has changed: the reader's settings (sent
// by the application), a read command, or where the focus is.
inline constexpr LocalizedText kNowMsrKeyboard = {
    "读卡器现为键盘模式：刷卡数据将输入到有焦点的文本框中。",
    "The reader now works as a keyboard: a swipe is typed into the text field that has the focus."};
inline constexpr LocalizedText kNowMsrApplication = {
    "读卡器现将刷卡数据发送给应用程序（HID Custom）。",
    "The reader now sends swipes to the application (HID custom)."};
inline constexpr LocalizedText kNowMsrWaits = {
    "读卡器现在等待读卡命令（命令模式）：在此之前刷卡将被忽略。",
    "The reader now waits for a read command (command read mode): swipes are ignored until then."};
inline constexpr LocalizedText kNowMsrArmed = {
    "已收到读卡命令：下一次刷卡将发送给应用程序。",
    "A read command arrived: the next swipe goes to the application."};
inline constexpr LocalizedText kNowIButtonKeyboard = {
    "iButton 现为键盘模式：触碰时将号码输入到有焦点的文本框中。",
    "The iButton side now works as a keyboard: a touch is typed into the text field that has the "
    "focus."};
inline constexpr LocalizedText kNowIButtonApplication = {
    "iButton 现将号码发送给应用程序（HID Custom）。",
    "The iButton side now sends iButton numbers to the application (HID custom)."};
inline constexpr LocalizedText kNowFocusInTextField = {
    "焦点现已在文本框中：键盘模式的读卡器将在此输入。",
    "The focus is now in a text field: a keyboard-mode reader types there."};

// The settings blocks as the window describes them. Field values in brackets are the main
// window's list items.
inline constexpr LocalizedText kMsrBlock = {"MSR 设置块：%1", "MSR block: %1"};
inline constexpr LocalizedText kMsrInterface = {"  接口 %1，%2 数据，%3读卡",
                                                "  interface %1, %2 data, %3 read"};
inline constexpr LocalizedText kHidKeyboard = {"HID Keyboard", "HID keyboard"};
inline constexpr LocalizedText kHidCustom = {"HID Custom", "HID custom"};
inline constexpr LocalizedText kMode2 = {"模式 2", "mode 2"};
inline constexpr LocalizedText kMode3 = {"模式 3", "mode 3"};
inline constexpr LocalizedText kAscii = {"ASCII", "ASCII"};
inline constexpr LocalizedText kBinary = {"二进制", "binary"};
inline constexpr LocalizedText kAutomatic = {"自动", "automatic"};
inline constexpr LocalizedText kCommand = {"命令", "command"};
inline constexpr LocalizedText kMsrSentinels = {"  起止符 %1，输出磁道 0x%2，包尾 %3",
                                                "  sentinels %1, tracks out 0x%2, end char %3"};
inline constexpr LocalizedText kMsrBeep = {
    "  蜂鸣 0x%1 频率 %2，速度 %3，解码 0x%4，筛选 %5，设备 ID %6",
    "  beep 0x%1 freq %2, speed %3, decode 0x%4, filter %5, device ID %6"};
inline constexpr LocalizedText kIButtonBlock = {"iButton 设置块：%1", "iButton block: %1"};
inline constexpr LocalizedText kIButtonMode = {"  %1，%2，Enable 0x%3，包尾 %4，筛选 %5-%6",
                                               "  %1, %2, enable 0x%3, end char %4, filter %5-%6"};
inline constexpr LocalizedText kKeyboard = {"键盘", "keyboard"};
inline constexpr LocalizedText kHex = {"十六进制", "hex"};
inline constexpr LocalizedText kDecimal = {"十进制", "decimal"};
inline constexpr LocalizedText kIButtonTexts = {"  移开文字“%1”，前缀“%2”，后缀“%3”",
                                                "  withdraw \"%1\", prefix \"%2\", suffix \"%3\""};
// A setting the lines above do not name: its name and value as a settings profile writes them.
inline constexpr LocalizedText kOtherSetting = {"  %1：%2", "  %1: %2"};
inline constexpr LocalizedText kReadArmed = {"命令模式读卡已就绪", "Command-mode read armed"};
// The main window's button that shows this window again, and its name for screen readers.
inline constexpr LocalizedText kShowWindow = {"虚拟读卡器(&V)", "&Virtual reader"};
inline constexpr LocalizedText kShowWindowName = {"显示虚拟读卡器窗口",
                                                  "Show the Virtual reader window"};
inline constexpr LocalizedText kShowWindowTip = {"重新显示虚拟读卡器窗口（Alt+V）",
                                                 "Shows the Virtual reader window again (Alt+V)"};

}  // namespace tarsel::sim::panel_texts
