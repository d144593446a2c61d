#pragma once

// One hexadecimal digit's value, for every layer that reads hexadecimal text (device names,
// profile documents, the pages' entry fields). It stands on the ground floor so that all of them
// can share it; it is no operating-system matter.
namespace tarsel {

// 0 to 15 for 0-9, a-f and A-F; -1 for any other character.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace tarsel
