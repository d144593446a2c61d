#pragma once

#include <array>

#include "app/controls.h"
#include "app/ui_language.h"

// The device selection dialog's texts in both languages. Its "No hid device found" advice is the
// connection's (connection_texts).
namespace tarsel::hid_list_texts {

// The template's caption, replaced by kWindowTitle as soon as the dialog opens.
inline constexpr char kTemplateCaption[] = "设备操作";

// The labels left of 1197 and 1198; they never change.
inline constexpr char kProductIdLabel[] = "ProductId(HEX)";
inline constexpr char kVendorIdLabel[] = "VendorId(HEX)";

inline constexpr std::array<CaptionEntry, 3> kCaptions = {{
    {"1202", {"允许修改", "allow modified"}},
    {"1200", {"重新扫描", "rescan hid device"}},
    {"1201", {"打开选中设备", "open sel device"}},
}};

inline constexpr LocalizedText kWindowTitle = {"Hid设备操作", "Hid Device Operation"};

inline constexpr LocalizedText kProductIdLength = {
    "设备的product id 必须是的2个字节，例如(A1B2 or 0203)",
    "product Id of hid must be 2 bytes, such as (A1B2 or 0203)"};
inline constexpr LocalizedText kVendorIdLength = {
    "设备的vendor id 必须是的2个字节，例如(A1B2 or 0203)",
    "vendor Id of hid must be 2 bytes, such as (A1B2 or 0203)"};
inline constexpr LocalizedText kNoSelection = {"请先选择对应的Hid的设备路径",
                                               "Please select hid Path at first!!!"};

// The path list has no caption of its own.
inline constexpr LocalizedText kPathListName = {"Hid设备路径", "Hid device paths"};

// What each listed interface is, after its path. %1:%2 are the vendor and product IDs, %1 in
// kInterfaceNumber the USB interface number.
inline constexpr char kLineSeparator[] = "  —  ";
inline constexpr LocalizedText kPartSeparator = {"，", ", "};
inline constexpr LocalizedText kUsbIds = {"USB %1:%2", "USB %1:%2"};
inline constexpr LocalizedText kInterfaceNumber = {"接口 %1", "interface %1"};
inline constexpr LocalizedText kKeyboardInterface = {"键盘或鼠标接口",
                                                     "keyboard or mouse interface"};
inline constexpr LocalizedText kNotKeyboard = {"非键盘或鼠标接口",
                                               "not a keyboard or mouse interface"};

}  // namespace tarsel::hid_list_texts
