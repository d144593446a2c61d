#pragma once

#include <array>

#include "app/controls.h"
#include "app/ui_language.h"

// The keyboard-mode test page's texts in both languages.
namespace tarsel::hid_test_texts {

inline constexpr std::array<CaptionEntry, 29> kCaptions = {{
    {"1210", {"原始数据", "Origin data"}},
    {"1232", {"拷贝原始数据", "copy all data"}},
    {"1233", {"一轨道起始符", "Track1 SS"}},
    {"1234", {"一轨道结束符", "Track1 ES"}},
    {"1237", {"二轨道起始符", "Track2 SS"}},
    {"1238", {"二轨道结束符", "Track2 ES"}},
    {"1241", {"三轨道起始符", "Track3 SS"}},
    {"1242", {"三轨道结束符", "Track3 ES"}},
    {"1211", {"各轨道数据", "Track data"}},
    {"1212", {"一轨", "Track 1"}},
    {"1213", {"二轨", "Track 2"}},
    {"1214", {"三轨", "Track 3"}},
    {"1097", {"一轨道空白", "Trk1 blank"}},
    {"1114", {"二轨道空白", "Trk2 blank"}},
    {"1131", {"三轨道空白", "Trk3 blank"}},
    {"1216", {"次", "time"}},
    {"1221", {"次", "time"}},
    {"1226", {"次", "time"}},
    {"1215", {"一轨道空白率", "Trk1 blank rate"}},
    {"1220", {"二轨道空白率", "Trk2 blank rate"}},
    {"1225", {"三轨道空白率", "Trk3 blank rate"}},
    {"1230", {"一轨道字符数", "Trk1 chars"}},
    {"1248", {"二轨道字符数", "Trk2 chars"}},
    {"1250", {"三轨道字符数", "Trk3 chars"}},
    {"1252", {"刷卡次数", "swipe count"}},
    {"1073", {"计数清零", "clear count"}},
    {"1245", {"拷贝一轨数据", "copy track1 data"}},
    {"1246", {"拷贝二轨数据", "copy track2 data"}},
    {"1247", {"拷贝三轨数据", "copy track3 data"}},
}};

// Template texts that stay in both languages: the counters' and rates' starting values and the
// unit after each rate.
inline constexpr char kZeroCount[] = "0";
inline constexpr char kZeroRate[] = "0.00";
inline constexpr char kPercentUnit[] = "%";

// The clipboard would not take the text. The reader tool has these in English only, and the two
// differ in their spelling.
inline constexpr char kTrackClipboardFailed[] = "Open clipboard failed!";
inline constexpr char kRawClipboardFailed[] = "Open clipboard Failed";

// A paste or drop into the capture field is refused: pasted text arrives as one change, which
// the keystroke step would take for one keystroke (one all-blank swipe).
inline constexpr LocalizedText kPasteRefused = {
    "原始数据框不接受粘贴或拖放：只统计读卡器逐键输入的刷卡数据。",
    "The Origin data field takes no paste or drop: only swipes the reader types key by key are "
    "counted."};

}  // namespace tarsel::hid_test_texts
