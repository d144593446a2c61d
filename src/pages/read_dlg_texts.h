#pragma once

#include <array>

#include "app/controls.h"
#include "app/ui_language.h"

// The swipe test page's texts in both languages.
namespace tarsel::read_dlg_texts {

inline constexpr std::array<CaptionEntry, 34> kCaptions = {{
    {"1085", {"一轨道", "Track 1"}},
    {"1086", {"二轨道", "Track 2"}},
    {"1087", {"三轨道", "Track 3"}},
    // Counter captions, track 1, 2, 3.
    {"1089", {"正确:", "ReadOk:"}},
    {"1106", {"正确:", "ReadOk:"}},
    {"1123", {"正确:", "ReadOk:"}},
    {"1090", {"空白:", "Blank:"}},
    {"1107", {"空白:", "Blank:"}},
    {"1124", {"空白:", "Blank:"}},
    {"1091", {"S错误:", "S_Err:"}},
    {"1108", {"S错误:", "S_Err:"}},
    {"1125", {"S错误:", "S_Err:"}},
    {"1092", {"P错误:", "P_Err:"}},
    {"1109", {"P错误:", "P_Err:"}},
    {"1126", {"P错误:", "P_Err:"}},
    {"1093", {"E错误:", "E_Err:"}},
    {"1110", {"E错误:", "E_Err:"}},
    {"1127", {"E错误:", "E_Err:"}},
    {"1094", {"L错误:", "L_Err:"}},
    {"1111", {"L错误:", "L_Err:"}},
    {"1128", {"L错误:", "L_Err:"}},
    {"1095", {"长度为0:", "Len=0:"}},
    {"1112", {"长度为0:", "Len=0:"}},
    {"1129", {"长度为0:", "Len=0:"}},
    {"1103", {"一轨读卡:", "T1 Read:"}},
    {"1120", {"二轨读卡:", "T2 Read:"}},
    {"1137", {"三轨读卡:", "T3 Read:"}},
    {"1147", {"一轨长度", "T1 Len"}},
    {"1149", {"二轨长度", "T2 Len"}},
    {"1151", {"三轨长度", "T3 Len"}},
    // Buttons.
    {"1139", {"读卡", "Manual Read"}},
    {"1144", {"取消读卡", "Cancel Manual Read"}},
    {"1073", {"清除数据", "Clear read content"}},
    {"1141", {"清空统计信息", "Clear statistic"}},
}};

// Decode mark captions: the template's, the same in both languages.
inline constexpr std::array<const char*, 5> kDecodeCaptions = {
    "ISO decode", "AAMVA decode", "CADMV decode", "RAWDATA decode", "JIS_II decode"};

// The marks shown for a decode mode that was / was not applied.
inline constexpr char kDecodeApplied[] = "√";
inline constexpr char kDecodeNotApplied[] = "×";

// Data box texts of the error letters; the same in both languages.
inline constexpr char kBlankError[] = "Blank error";
inline constexpr char kSError[] = "S error";
inline constexpr char kPError[] = "P error";
inline constexpr char kEError[] = "E error";
inline constexpr char kLError[] = "L error";
inline constexpr char kLengthZero[] = "Lenght = 0";

// Status-line texts of the command-mode read; the blanks are part of them.
inline constexpr LocalizedText kReadCardSent = {
    "读卡命令发送成功，请刷卡....", "Read card Cmmand send ok, wait for swipe card.....!!"};
inline constexpr LocalizedText kReadCardFailed = {"命令读卡失败", "Read card Cmmand  failed!!"};
inline constexpr LocalizedText kCancelReadDone = {"取消命令读卡成功",
                                                  "Cancel reading card Cmmand  successfully"};
inline constexpr LocalizedText kCancelReadFailed = {"取消命令读卡失败",
                                                    "Cancel reading card manually  failed!!"};

inline constexpr LocalizedText kErrorCaption = {"错误", "Error"};

}  // namespace tarsel::read_dlg_texts
