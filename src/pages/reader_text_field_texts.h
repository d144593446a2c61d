#pragma once

#include "app/ui_language.h"

// The texts of a reader's text field beside the field itself, in both languages. "%1" is the
// field's caption, "%2" the encoding's name.
namespace tarsel::reader_text_field_texts {

// The encoding label's accessible name.
inline constexpr LocalizedText kEncodingName = {"%1编码：%2", "%1 encoding: %2"};

// What each encoding means for the field, as the tooltip and accessible description of the
// field and of its encoding label (or Clear button).
inline constexpr LocalizedText kSystemCodePage = {"以系统代码页 UTF-8 发送。",
                                                  "Sent in UTF-8, the system's code page."};
inline constexpr LocalizedText kGb18030 = {
    "读卡器中的这段文本是 GB18030（GBK）编码，如中文 Windows 系统所设：未修改时按读出的字节发送，"
    "修改后仍以 GB18030 发送。",
    "The reader holds this text in GB18030 (GBK), as a Chinese Windows system sets it: sent as "
    "the bytes read while unchanged, and in GB18030 when edited."};
inline constexpr LocalizedText kBytes = {
    "读卡器中的这些字节既不是 UTF-8 也不是 GB18030 文本，因此以转义形式显示（\\xFF 即字节 FF），"
    "不能修改，并原样发送。按旁边的“清除”可换成新文本。",
    "The reader's bytes are text in neither UTF-8 nor GB18030, so they are shown escaped (\\xFF "
    "is the byte FF), cannot be edited and are sent unchanged. Press Clear beside the field to "
    "replace them with a new text."};

// The button that empties a field of bytes so that a new text can be typed in.
inline constexpr LocalizedText kClear = {"清除", "Clear"};
inline constexpr LocalizedText kClearName = {"清除%1", "Clear %1"};
inline constexpr LocalizedText kClearDescription = {
    "清空这些无法显示为文本的字节，然后输入新文本（UTF-8）。在按设置按钮之前不会发送任何内容。",
    "Empties the field of the bytes that cannot be shown as text, to type a new text (UTF-8). "
    "Nothing is sent before you press a set button."};

}  // namespace tarsel::reader_text_field_texts
