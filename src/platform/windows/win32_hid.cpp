/*
 * Holds the small helpers that the HID host and port code share: text conversion between UTF-8 and
 * UTF-16, the test for collections Windows reserves, and the translation of Win32 error codes. All
 * are stateless functions of their arguments.
 */
#include "platform/windows/win32_hid.h"

namespace tarsel::windows_hid {
namespace {

constexpr USAGE kGenericDesktopPage = 0x01;
constexpr USAGE kPointer = 0x01;
constexpr USAGE kMouse = 0x02;
constexpr USAGE kKeyboard = 0x06;
constexpr USAGE kKeypad = 0x07;

}  // namespace

std::wstring Widen(const std::string& utf8) {
    // The conversion call treats a zero length as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    // The first call only measures, the second fills. As the size is passed explicitly, no
    // terminator is counted: the two bytes of "é" give length 1.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          length);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                             nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                          length, nullptr, nullptr);
    return utf8;
}

bool IsHeldBySystem(USAGE usagePage, USAGE usage) {
    // A usage number has meaning only within its page, so 0x06 on another page is not taken for a
    // keyboard.
    return usagePage == kGenericDesktopPage &&
           (usage == kPointer || usage == kMouse || usage == kKeyboard || usage == kKeypad);
}

OpenError OpenErrorOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_BAD_DEVICE:
            return OpenError::NotFound;
        case ERROR_ACCESS_DENIED:
            return OpenError::AccessDenied;
        case ERROR_SHARING_VIOLATION:
            return OpenError::InUse;
        default:
            return OpenError::Other;
    }
}

}  // namespace tarsel::windows_hid
