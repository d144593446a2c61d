#pragma once

#include "app/ui_language.h"

// The texts of connecting and disconnecting the reader, in both languages. The device selection
// dialog shares the outcome texts of opening a reader and the no-reader advice.
namespace tarsel::connection_texts {

// Both languages use the same captions for these two boxes.
inline constexpr char kAlreadyOpenCaption[] = "info";
inline constexpr char kNoReaderCaption[] = "Error";

inline constexpr LocalizedText kAlreadyOpen = {
    "Hid设备已经打开，请先关闭设备，然后才能打开对应的新设备",
    "device has been open, please close it at first\r\nthen you can reopen other device"};

// printf formats of one missing reader type: name, product ID, vendor ID (lower-case hex).
inline constexpr LocalizedText kTypeMissingFormat = {
    "设备名称: %s, productId=0x%04x venderId=0x%04x 连接失败\r\n\r\n",
    "deviceName: %s, productId=0x%04x venderId=0x%04x connected failed\r\n\r\n"};

inline constexpr LocalizedText kNoReaderAdvice = {
    "没有检测到设备\r\n[1] 请确认对应的设备，已经接好，并上电\r\n[2] 请确认对应的PID和VID是否正确",
    "No hid device found\r\n[1] make sure hid device connected ok and powered on\r\n[2] make "
    "sure productId and vendorId are corrected"};

// Added to the advice when a reader is present but this user may not open it, so that nobody
// checks cables over a permission problem. printf format of the node list (", " between nodes).
inline constexpr LocalizedText kAccessDeniedFormat = {
    "\r\n%s: 没有访问权限 — 请安装 udev 规则 packaging/70-tarsel-demo.rules（见 README）",
    "\r\n%s: permission denied — install the udev rule packaging/70-tarsel-demo.rules (see "
    "README)"};

// Added to the open failure when another program (tarselctl, or tarsel-demo started twice) has the
// reader; tarselctl says the same.
inline constexpr LocalizedText kInUse = {
    "读卡器正被另一个程序使用：请先在 tarsel-demo 中断开它",
    "in use by another program: disconnect it in tarsel-demo first"};

inline constexpr LocalizedText kOpenFailed = {"查找对应的读卡器失败!!",
                                              "Connect CardReader failed!!"};
inline constexpr LocalizedText kOpened = {"查找对应的读卡器成功!!",
                                          "Connect CardReader successfully!!"};
inline constexpr LocalizedText kReaderInfoFailed = {"检测读卡器版本失败",
                                                    "Detect Card Reader version failed!!"};
inline constexpr LocalizedText kDeviceIdFailed = {"获取设备ID失败", "get device id failed!!"};
inline constexpr LocalizedText kDisconnected = {"断开读卡器成功", "Disconnect CardReader Ok"};

// Caption of the open-failure box.
inline constexpr LocalizedText kErrorCaption = {"错误", "Error"};

// Titles after an open; unlike the start-up and language titles they carry no version text.
inline constexpr LocalizedText kTitleOpened = {"读卡器连接成功", "CardReader connect"};
inline constexpr LocalizedText kTitleOpenFailed = {"读卡器未连接", "CardReader disconnect"};

}  // namespace tarsel::connection_texts
