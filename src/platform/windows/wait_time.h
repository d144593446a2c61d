#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>

namespace tarsel::windows_wait {

// A time-out as the Wait functions take it: negative is no wait, and anything longer than the
// longest finite wait (about 49 days) is that wait, never INFINITE and never cut to a short one
// by a narrowing cast.
inline DWORD Milliseconds(std::chrono::milliseconds timeout) {
    if (timeout.count() <= 0) return 0;
    return static_cast<DWORD>(
        std::min<long long>(timeout.count(), static_cast<long long>(INFINITE) - 1));
}

}  // namespace tarsel::windows_wait
