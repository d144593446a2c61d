/*
 * Turns a localized text's UTF-8 bytes for one language into a QString.
 */
#pragma once

#include <QString>

#include "language/ui_language.h"

namespace tarsel {

inline QString Pick(const LocalizedText& text, UiLanguage language) {
    return QString::fromUtf8(text.In(language));
}

}  // namespace tarsel
