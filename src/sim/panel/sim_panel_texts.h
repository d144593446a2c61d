#pragma once

// The Virtual reader window's captions and messages in English and Simplified Chinese, as UTF-8
// literals. The settings blocks' bytes and the main window's list items quoted in them ("Enter",
// "HID Custom", "hidCustom") read the same in both languages.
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
// Help on the device: how it treats a command frame whose reports stop coming.
inline constexpr Text kDeviceTip = {
    "Like the reader's firmware, the virtual reader drops a command frame it has begun to join "
    "when its next report does not come within 1 s: a mistaken raw send (01 00 announces 256 "
    "bytes) costs one failed command, not every later one.",
    "与读卡器固件一样，虚拟读卡器若在 1 秒内未收到命令帧的下一个报告，便丢弃已开始拼接的命令帧："
    "一次错误的原始发送（01 00 声明 256 个字节）最多使一条命令失败，而不会影响之后的命令。"};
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
// The iButton side has an interface setting of its own: a reader switched to HID custom on the
// MSR side still types iButton numbers, so these messages name the setting to change.
inline constexpr Text kTouchTyped = {
    "The iButton side is a keyboard: typed %1 characters. It has its own interface setting: to "
    "send iButton numbers to the application, choose \"hidCustom\" under \"Interface\" on the "
    "\"iButton param Setting\" tab and press \"Applicate Interface and Data\".",
    "iButton 为键盘模式：已输入 %1 个字符。iButton 有自己的接口设置：要把 iButton 号码发送给应用程序，"
    "请在“iButton参数设置”页的“接口”中选择“hidCustom”，然后按“设置接口和数据模式”。"};
inline constexpr Text kTouchSent = {"iButton number sent to the application.",
                                    "iButton 号码已发送给应用程序。"};
inline constexpr Text kRemovedTyped = {
    "iButton removed; the iButton side is a keyboard: typed %1 characters. It has its own "
    "interface setting: \"Interface\" on the \"iButton param Setting\" tab.",
    "iButton 已移开；iButton 为键盘模式：已输入 %1 个字符。iButton 有自己的接口设置：“iButton参数设置”页的“接口”。"};
inline constexpr Text kRemoved = {"iButton removed.", "iButton 已移开。"};
// A keyboard types into the field that has the focus; anywhere else its Enter would press a button.
inline constexpr Text kNoTextField = {
    "The reader is a keyboard, but the focus is not in a text field: nothing typed. Click into the "
    "\"Origin data\" field of the \"Keyboard mode test\" tab first, then try again.",
    "读卡器为键盘模式，但焦点不在文本框中：未输入任何字符。请先点击“键盘模式测试”页的“原始数据”框，"
    "然后再试一次。"};
inline constexpr Text kNoTextFieldIButton = {
    "The iButton side is a keyboard, but the focus is not in a text field: nothing typed. Click "
    "into the \"Origin data\" field of the \"Keyboard mode test\" tab first, then try again. The "
    "iButton side has its own interface setting: to send iButton numbers to the application, "
    "choose \"hidCustom\" under \"Interface\" on the \"iButton param Setting\" tab and press "
    "\"Applicate Interface and Data\".",
    "iButton 为键盘模式，但焦点不在文本框中：未输入任何字符。请先点击“键盘模式测试”页的“原始数据”框，"
    "然后再试一次。iButton 有自己的接口设置：要把 iButton 号码发送给应用程序，请在“iButton参数设置”页的"
    "“接口”中选择“hidCustom”，然后按“设置接口和数据模式”。"};

// What replaces an outcome once the state it described has changed: the reader's settings (sent
// by the application), a read command, or where the focus is.
inline constexpr Text kNowMsrKeyboard = {
    "The reader now works as a keyboard: a swipe is typed into the text field that has the focus.",
    "读卡器现为键盘模式：刷卡数据将输入到有焦点的文本框中。"};
inline constexpr Text kNowMsrApplication = {
    "The reader now sends swipes to the application (HID custom).",
    "读卡器现将刷卡数据发送给应用程序（HID Custom）。"};
inline constexpr Text kNowMsrWaits = {
    "The reader now waits for a read command (command read mode): swipes are ignored until then.",
    "读卡器现在等待读卡命令（命令模式）：在此之前刷卡将被忽略。"};
inline constexpr Text kNowMsrArmed = {
    "A read command arrived: the next swipe goes to the application.",
    "已收到读卡命令：下一次刷卡将发送给应用程序。"};
inline constexpr Text kNowIButtonKeyboard = {
    "The iButton side now works as a keyboard: a touch is typed into the text field that has the "
    "focus.",
    "iButton 现为键盘模式：触碰时将号码输入到有焦点的文本框中。"};
inline constexpr Text kNowIButtonApplication = {
    "The iButton side now sends iButton numbers to the application (HID custom).",
    "iButton 现将号码发送给应用程序（HID Custom）。"};
inline constexpr Text kNowFocusInTextField = {
    "The focus is now in a text field: a keyboard-mode reader types there.",
    "焦点现已在文本框中：键盘模式的读卡器将在此输入。"};

// The settings blocks as the window describes them. Field values in brackets are the main
// window's list items.
inline constexpr Text kMsrBlock = {"MSR block: %1", "MSR 设置块：%1"};
inline constexpr Text kMsrInterface = {"  interface %1, %2 data, %3 read",
                                       "  接口 %1，%2 数据，%3读卡"};
inline constexpr Text kHidKeyboard = {"HID keyboard", "HID Keyboard"};
inline constexpr Text kHidCustom = {"HID custom", "HID Custom"};
inline constexpr Text kMode2 = {"mode 2", "模式 2"};
inline constexpr Text kMode3 = {"mode 3", "模式 3"};
inline constexpr Text kAscii = {"ASCII", "ASCII"};
inline constexpr Text kBinary = {"binary", "二进制"};
inline constexpr Text kAutomatic = {"automatic", "自动"};
inline constexpr Text kCommand = {"command", "命令"};
inline constexpr Text kMsrSentinels = {"  sentinels %1, tracks out 0x%2, end char %3",
                                       "  起止符 %1，输出磁道 0x%2，包尾 %3"};
inline constexpr Text kMsrBeep = {"  beep 0x%1 freq %2, speed %3, decode 0x%4, filter %5, device ID %6",
                                  "  蜂鸣 0x%1 频率 %2，速度 %3，解码 0x%4，筛选 %5，设备 ID %6"};
inline constexpr Text kIButtonBlock = {"iButton block: %1", "iButton 设置块：%1"};
inline constexpr Text kIButtonMode = {"  %1, %2, enable 0x%3, end char %4, filter %5-%6",
                                      "  %1，%2，Enable 0x%3，包尾 %4，筛选 %5-%6"};
inline constexpr Text kKeyboard = {"keyboard", "键盘"};
inline constexpr Text kHex = {"hex", "十六进制"};
inline constexpr Text kDecimal = {"decimal", "十进制"};
inline constexpr Text kIButtonTexts = {"  withdraw \"%1\", prefix \"%2\", suffix \"%3\"",
                                       "  移开文字“%1”，前缀“%2”，后缀“%3”"};
inline constexpr Text kReadArmed = {"Command-mode read armed", "命令模式读卡已就绪"};
// The main window's button that shows this window again, and its name for screen readers.
inline constexpr Text kShowWindow = {"&Virtual reader", "虚拟读卡器(&V)"};
inline constexpr Text kShowWindowName = {"Show the Virtual reader window", "显示虚拟读卡器窗口"};
inline constexpr Text kShowWindowTip = {"Shows the Virtual reader window again (Alt+V)",
                                        "重新显示虚拟读卡器窗口（Alt+V）"};

}  // namespace tarsel::sim::panel_texts
