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
// checks cables over a permission problem. %1 is the node list (", " between nodes), %2 the
// installed udev rule, %3 the command that has udev apply it.
inline constexpr LocalizedText kAccessDenied = {
    "\r\n%1: 没有访问权限 — udev 规则 %2 为本机用户授予访问权限（由软件包安装；无软件包时见 "
    "README）。使其生效：%3",
    "\r\n%1: permission denied — the udev rule %2 gives the user at this machine access (the "
    "package installs it; without the package see README). Apply it with: %3"};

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
