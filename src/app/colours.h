#pragma once

#include <QColor>
#include <cstdint>

namespace tarsel {

// Colour values as the reader tool stores them: red in the low byte, green in the second, blue in
// the third.
using ColourValue = std::uint32_t;

inline constexpr ColourValue kFailureColour = 200;       // red 200, green 0, blue 0
inline constexpr ColourValue kSuccessColour = 0xC80000;  // red 0, green 0, blue 200
inline constexpr ColourValue kBlackColour = 0;
inline constexpr ColourValue kPageBackground = 0xDCDCDC;  // red, green and blue 220

inline QColor ToQColor(ColourValue colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

inline ColourValue FromQColor(const QColor& colour) {
    return static_cast<ColourValue>(colour.red()) | static_cast<ColourValue>(colour.green()) << 8 |
           static_cast<ColourValue>(colour.blue()) << 16;
}

}  // namespace tarsel
