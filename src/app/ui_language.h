#pragma once

#include <QString>
#include <cstdint>

namespace tarsel {

// The interface language flag of the main window: 0 is Simplified Chinese, any other value is
// English. Every run starts in English. Messages pick their form by this flag when they are shown.
using UiLanguage = std::uint8_t;
inline constexpr UiLanguage kUiChinese = 0;
inline constexpr UiLanguage kUiEnglish = 1;

inline bool IsEnglish(UiLanguage language) {
    return language != kUiChinese;
}

// One text in both languages, as UTF-8 literals.
struct BilingualText {
    const char* chinese;
    const char* english;
};

inline QString Pick(const BilingualText& text, UiLanguage language) {
    return QString::fromUtf8(IsEnglish(language) ? text.english : text.chinese);
}

}  // namespace tarsel
