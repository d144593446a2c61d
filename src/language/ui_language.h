#pragma once

#include <cstddef>
#include <cstdint>

// The languages of the interface and the one type every text table is made of. Plain C++, so
// that the Virtual reader window and anything else below the application shell can share them.
namespace tarsel {

// The interface language of the main window. The values are the order of the columns of every
// text table (Simplified Chinese first, as the main window's flag has always had it: 0 Chinese,
// 1 English). Every run starts in English. Messages pick their form when they are shown.
enum class UiLanguage : std::uint8_t { Chinese = 0, English = 1 };
inline constexpr std::size_t kUiLanguageCount = 2;

// One text in every language, as UTF-8 literals, one column per UiLanguage in its order:
// {"中文", "English"}. A further language is one more column in each table.
struct LocalizedText {
    const char* forms[kUiLanguageCount];

    constexpr const char* In(UiLanguage language) const {
        return forms[static_cast<std::size_t>(language)];
    }
};

}  // namespace tarsel
