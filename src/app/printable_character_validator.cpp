#include "app/printable_character_validator.h"

namespace tarsel {
namespace {

constexpr char16_t kFirstPrintable = u' ';
constexpr char16_t kLastPrintable = u'~';

bool IsAcceptable(const QString& text) {
    if (text.isEmpty()) return true;
    if (text.size() != 1) return false;
    const char16_t c = text.front().unicode();
    return c >= kFirstPrintable && c <= kLastPrintable;
}

}  // namespace

QValidator::State PrintableCharacterValidator::validate(QString& input, int& /*position*/) const {
    // No text leads on to an acceptable one by adding characters: it is acceptable or not.
    return IsAcceptable(input) ? Acceptable : Invalid;
}

}  // namespace tarsel
