/*
 * Puts raw bytes into a form that JSON can hold and takes them out again. BytesToJsonText asks
 * IsUtf8 first and falls back to HexDigits only when a JSON string could not carry the bytes;
 * BytesFromHexDigits undoes the hexadecimal form. The functions share no state.
 */
#include "profile/json_text.h"

#include "platform/hex_digit.h"

namespace tarsel {
namespace {

bool IsContinuation(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

// The well-formed UTF-8 of RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF —
// exactly what a JSON parser accepts inside a string.
bool IsUtf8(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        std::size_t extra = 0;
        std::uint8_t min2 = 0x80;  // allowed range of the second byte
        std::uint8_t max2 = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0) min2 = 0xA0;  // overlong
            if (lead == 0xED) max2 = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0) min2 = 0x90;  // overlong
            if (lead == 0xF4) max2 = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        // Also keeps the reads below in range: a sequence takes extra + 1 bytes, so C3 as the last
        // byte, with 1 byte left and extra 1, is refused.
        if (bytes.size() - i <= extra) return false;
        if (bytes[i + 1] < min2 || bytes[i + 1] > max2) return false;
        for (std::size_t k = 2; k <= extra; ++k) {
            if (!IsContinuation(bytes[i + k])) return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string HexDigits(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0F]);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> BytesFromHexDigits(std::string_view digits) {
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigitValue(digits[i]);
        const int low = HexDigitValue(digits[i + 1]);
        // A negative value marks a character that is no digit, so it is tested before the shift.
        // "7F" gives 7 and 15, and 7 << 4 | 15 is 0x7F.
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

// Empty input counts as UTF-8 and gives "". In C4 E3 the lead byte C4 wants a continuation byte
// and E3 is none, so the hexadecimal form is used.
OrderedJson BytesToJsonText(std::span<const std::uint8_t> bytes) {
    if (IsUtf8(bytes)) return std::string(bytes.begin(), bytes.end());
    OrderedJson hex = OrderedJson::object();
    hex[kHexKey] = HexDigits(bytes);
    return hex;
}

}  // namespace tarsel
