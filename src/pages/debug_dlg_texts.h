#pragma once

#include <array>

#include "app/controls.h"
#include "app/ui_language.h"

// The command console's texts in both languages.
namespace tarsel::debug_texts {

inline constexpr std::array<CaptionEntry, 5> kCaptions = {{
    {"1074", {"发送数据(十六进制: 0A 0B AA)", "Send data(Hex: 0A 0B AA)"}},
    {"1070", {"发送命令", "Send data"}},
    {"1075", {"接收数据", "Recv data"}},
    {"1072", {"保存数据", "Save data"}},
    {"1073", {"清除数据", "Clear data"}},
}};

// The input field and the trace have no caption of their own; screen readers name them after
// their frames.
inline constexpr LocalizedText kInputName = {"发送数据", "Send data"};
inline constexpr LocalizedText kTraceName = {"接收数据", "Recv data"};

// The empty-input box is captioned "Error" in both languages.
inline constexpr char kNothingToSendCaption[] = "Error";
inline constexpr LocalizedText kNothingToSend = {"请输入对应的数据(hex)",
                                                 "Please input data(hex), you want to send"};

inline constexpr LocalizedText kSendFailed = {"发送Hid命令失败！！！", "send hid data failed!!!"};
inline constexpr LocalizedText kSent = {"发送HID成功！！！", "send hid data  successfully!!!"};
inline constexpr LocalizedText kReceiveFailed = {"接收Hid命令失败！！！",
                                                 "Recv hid data failed!!!"};
inline constexpr LocalizedText kReceived = {"接收HID成功！！！",
                                            "Receive hid data  successfully!!!"};

// %1 is the piece as typed.
inline constexpr LocalizedText kPieceNotAByte = {
    "“%1”不是一个字节：每个字节写一到两位十六进制数字，字节之间用空格分隔（例如 0A 0B "
    "AA）。未发送任何数据。",
    "\"%1\" is not a byte: write each byte as one or two hex digits and separate the bytes with "
    "spaces (such as 0A 0B AA). Nothing was sent."};
// A character typed or pasted into the input field that is no hexadecimal digit; %1 is it.
inline constexpr LocalizedText kNotAHexDigit = {
    "“%1”不是十六进制数字，未被接受：每个字节写一到两位 0-9、A-F，字节之间用空格分隔。",
    "\"%1\" is not a hexadecimal digit and was not taken: write each byte as one or two of 0-9 "
    "and A-F, with spaces between the bytes."};
// %1 is the number of bytes typed, %2 the most one send takes.
inline constexpr LocalizedText kTooManyBytes = {
    "输入了%1个字节，一次最多发送%2个字节。未发送任何数据，请分多次发送。",
    "%1 bytes were typed, but at most %2 bytes can be sent at once. Nothing was sent; send the "
    "data in several parts."};
// %1 is the number of bytes received. The receive stops when no more fits, and says so only
// when the reader was still sending then.
inline constexpr LocalizedText kReceivedStopped = {
    "接收HID数据：已接收%1个字节后停止，读卡器仍在发送；其后的数据未读取，留待下一次接收。",
    "Receive hid data: stopped after %1 bytes while the reader was still sending; what followed "
    "was not read and waits for the next receive."};
// Added after the failure text when bytes came before the error; %1 is their number.
inline constexpr LocalizedText kReceiveEndedByError = {
    "接收在收到%1个字节后因错误结束；已收到的数据在接收框中。",
    "The receive ended by an error after %1 bytes; they are in the trace."};
// Added after the success text, and put into the trace, when the reader answered nothing.
inline constexpr LocalizedText kNoReply = {"（无应答：读卡器1秒内未发送任何数据）",
                                           "(no reply: the reader sent nothing within 1 s)"};
// Stopping the worker handed over a swipe or touch, whose page is now in front: the send was
// dropped so that nothing goes out while the user looks at another page.
inline constexpr LocalizedText kSendDroppedForData = {
    "按下发送时读卡器送来了数据，已显示其页面；未发送任何数据。请回到命令控制台再次发送。",
    "Data from the reader arrived as Send was pressed and its page is shown; nothing was sent. "
    "Go back to the console and send again."};
// Announced before a send that takes longer than a moment; %1 reports, about %2 seconds.
inline constexpr LocalizedText kSendingLong = {"正在发送%1个报告，约需%2秒",
                                               "sending %1 reports, about %2 s"};
// Shown while a receive has gone on longer than a moment; %1 is the seconds so far.
inline constexpr LocalizedText kReceivingLong = {
    "正在接收，已用%1秒；读卡器静默1秒后结束",
    "receiving, %1 s so far; it ends when the reader is silent for 1 s"};
// %1 is the file, %2 the system's reason.
inline constexpr LocalizedText kSaveFailed = {
    "无法保存到文件 %1：%2。请选择其他文件夹或文件名后重试。",
    "The data could not be saved to %1: %2. Choose another folder or file name and save again."};

inline constexpr char kSaveFilter[] = "text File(*.txt)";
inline constexpr char kSaveSuffix[] = "txt";

}  // namespace tarsel::debug_texts
